#pragma once

#include <Qt>

// One key as the player's key handler reads it. The view makes it from the toolkit's event: a press is a
// key-down, a press marked auto-repeat a key-repeat, a release a key-up. The release that some platforms (X11)
// send before every repeated press is no key-up: the key is still held, and counting it would start the
// acceleration of a held arrow over at every repeat.
struct PlayerKeyEvent
{
    enum class Kind { down, repeat, up };

    Kind kind = Kind::down;
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
