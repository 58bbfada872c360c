#pragma once

#include <QIcon>

// The app's icon, drawn at any size from one vector image: the window's, the task bar's and the notification
// area's (the desktop shows no notification-area entry without one).
QIcon appIcon();
// Makes appIcon the icon of every window of the application. Needs the application object.
void installAppIcon();
