#pragma once

// Whether this platform draws through OpenGL.
namespace OpenGlSupport {

// Whether this platform puts windows on a screen, where OpenGL may draw (not the offscreen or minimal platforms of
// the tests and tools). Loads nothing.
bool platformMayDraw();

// True where an OpenGL context can be made current. Probed once, by making a context where the platform may draw:
// that loads the whole OpenGL stack (on a machine without a GPU the software renderer, tens of MiB), so ask only
// when something is about to be drawn through it.
bool available();

} // namespace OpenGlSupport
