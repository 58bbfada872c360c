#pragma once

#include <Qt>

// One key as the player's key handler reads it. The view makes it from the toolkit's event: a press is a
// key-down, a press marked auto-repeat a key-repeat, a release a key-up. The release that some platforms (X11)
// send before every repeated press is no key-up: the key is still held, and counting it would start the
// acceleration of a held arrow over at every repeat.
//
// Where the focus stood when the key came decides what the arrows do besides moving it: on the screen itself
// (the overlay hidden, or none of its controls focused) they follow the key table; on a control of the overlay
// Up and Down only walk between its rows, so that the top bar is reached from below; on the top bar every arrow
// only walks.
struct PlayerKeyEvent
{
    enum class Kind { down, repeat, up };
    enum class Focus { screen, overlay, topBar };

    Kind kind = Kind::down;
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    Focus focus = Focus::screen;
};
