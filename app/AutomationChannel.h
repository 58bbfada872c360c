#pragma once

#include <QLocalServer>
#include <QObject>

class QLocalSocket;

// Lets a test that starts this program drive it as a user would: keys go in through the window system's own path,
// and the program answers what has the focus and what the window shows. It listens on a local socket whose path
// the test names in KELVORA_AUTOMATION_SOCKET (a file in the test's own folder); without that variable nothing is
// made, and it never listens on the network.
//
// One command per line, one answer line each:
//   key <name>     presses and releases a key named as QKeySequence names it ("Return", "Down", "Escape")
//   type <text>    types the text into whatever has the focus
//   focus          the object names from the focused control up to its window, joined by '/'
//   shot <path>    saves a PNG of the active window
//   close          closes the active window, as its close button does
// The answer is "ok", the focus path, or "error <why>".
class AutomationChannel : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* socketVariable = "KELVORA_AUTOMATION_SOCKET";

    // A listening channel when the variable names a path, else none.
    static AutomationChannel* startFromEnvironment(QObject* parent);

private:
    explicit AutomationChannel(QObject* parent);
    void onConnection();
    void onLine(QLocalSocket* socket);
    QByteArray run(const QString& line);

    QLocalServer m_server;
};
