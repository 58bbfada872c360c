#pragma once

// Whether this platform draws through OpenGL.
namespace OpenGlSupport {

// True where an OpenGL context can be made current (not on the offscreen platform of the tests). Probed once, by
// making a context: that loads the whole OpenGL stack (on a machine without a GPU the software renderer, tens of
// MiB), so ask only when something is about to be drawn through it.
bool available();

} // namespace OpenGlSupport
