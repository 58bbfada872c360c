#pragma once

#include <QString>

// What the phone's commands do to the window: the steps that need its widgets. The shell installs the window's
// implementation; every step runs on the event loop, never throws, and does nothing when the window has nothing
// to act on (apart from the log lines it names).
class RemoteScreen
{
public:
    enum class Arrow { up, down, left, right };

    virtual ~RemoteScreen() = default;

    // As the arrow key: from the focused control in that direction; with nothing focused the first control of
    // the top page or overlay takes the focus and the direction is not applied.
    virtual void moveFocus(Arrow arrow) = 0;
    // Presses the focused control (a button is clicked; other controls get Enter, then Select). With nothing
    // focused the first control takes the focus and is pressed once that has happened. A control that takes
    // neither is logged.
    virtual void activateFocused() = 0;
    // Closes the top overlay or page; at the base page only logs.
    virtual void back() = 0;
    // Closes everything above the base page.
    virtual void home() = 0;
    // A snackbar for 4 seconds.
    virtual void showMessage(const QString& text) = 0;
};
