/*
 * Passes each event to Qt inside a catch-all; an escaping exception goes to onUncaughtError and
 * the event counts as not handled.
 */
#include "shell/ui/root/GuardedApplication.h"

#include "shell/root/StartApp.h"

GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        onUncaughtError(std::current_exception());
        return false;
    }
}
