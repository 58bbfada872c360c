#pragma once

class QWidget;

// Whether this platform draws through OpenGL, and making a window ready for it.
namespace OpenGlSupport {

// True where an OpenGL context can be made current (not on the offscreen platform of the tests). Probed once.
bool available();

// Makes window's native window an OpenGL one from its creation, before it is shown: a window first made for
// plain drawing is replaced by Qt when an OpenGL widget (the player's picture) first appears in it, and the
// replacement loses the keyboard focus. Does nothing where OpenGL is not available.
void prepareWindow(QWidget* window);

} // namespace OpenGlSupport
