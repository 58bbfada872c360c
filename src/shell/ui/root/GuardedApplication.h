#pragma once

#include <QApplication>

// The application object of the program. An exception that escapes an event handler or a slot would
// otherwise unwind through Qt's event loop (undefined behaviour); here it becomes a crash entry under
// "uncaught" and the program goes on running.
class GuardedApplication : public QApplication
{
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
