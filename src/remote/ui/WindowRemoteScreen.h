#pragma once

#include "remote/RemoteScreen.h"

#include <QPointer>

class AppWindow;
class QWidget;

// The phone's commands on the app's window: arrows arrive as the arrow keys would, OK presses the focused control
// of the top page or overlay, Back and Home work the window's navigator and messages show in its snackbar.
// Does nothing once the window is gone.
class WindowRemoteScreen : public RemoteScreen
{
public:
    explicit WindowRemoteScreen(AppWindow& window);

    void moveFocus(Arrow arrow) override;
    void activateFocused() override;
    void back() override;
    void home() override;
    void showMessage(const QString& text) override;

private:
    // The focused control inside the window's top entry, or null.
    QWidget* focusedControl() const;
    void press(QWidget* control);

    QPointer<AppWindow> m_window;
};
