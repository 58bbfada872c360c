#pragma once

#include <Qt>

class QWidget;

// Presses and releases a key the way a keyboard or remote does: the event goes to the focused widget (or the
// window when nothing has focus) and travels up through the parents that leave it. With autoRepeat only the
// repeated press is sent, as while a key is held.
void pressKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false);
