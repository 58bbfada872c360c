/*
 * Turns lines of text arriving on a local socket into key events, focus queries, screenshots and
 * window closes inside the running program. The start function makes the channel and listens; each
 * connection's complete lines go through run(), whose returned bytes are written back to the same
 * socket with a newline. Key and text commands share press(), which chooses its target window anew
 * for every key. Everything works through the event loop of the thread that owns the channel.
 */
#include "AutomationChannel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLocalSocket>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <QWindow>

// What QtTest itself uses to inject keys: the event arrives as from the platform, so shortcuts, focus moves and
// the window's own key handling all see it.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
    const QString& text, bool autoRepeat, ushort count);

namespace {

QWindow* keyWindow()
{
    // Focus decides first, then the active widget's window, then the first visible top-level
    // widget that already has a native window. A null result reaches the client as "error no
    // window".
    if (QWindow* window = QGuiApplication::focusWindow())
        return window;
    if (QWidget* widget = QApplication::activeWindow())
        return widget->windowHandle();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        if (widget->isVisible() && widget->windowHandle())
            return widget->windowHandle();
    }
    return nullptr;
}

QString keyText(int key)
{
    // A synthetic event carries only the text given to it, so keys that produce a control
    // character get it here. Others, such as Down, go without text.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    default:
        return {};
    }
}

bool press(int key, const QString& text)
{
    QWindow* window = keyWindow();
    if (!window)
        return false;
    qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, text, false, 1);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, text, false, 1);
    return true;
}

} // namespace

AutomationChannel* AutomationChannel::startFromEnvironment(QObject* parent)
{
    const QString path = qEnvironmentVariable(socketVariable);
    if (path.isEmpty())
        return nullptr;
    auto* channel = new AutomationChannel(parent);
    // Only the user who started the program may drive it.
    channel->m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a run that crashed would make listen() fail on the same path.
    QLocalServer::removeServer(path);
    if (!channel->m_server.listen(path)) {
        qWarning("automation channel: cannot listen on its socket");
        delete channel;
        return nullptr;
    }
    return channel;
}

AutomationChannel::AutomationChannel(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, &AutomationChannel::onConnection);
}

void AutomationChannel::onConnection()
{
    // Several connections may be waiting by the time this slot runs, so the queue is emptied.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onLine(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void AutomationChannel::onLine(QLocalSocket* socket)
{
    // An incomplete line stays in the socket's buffer until its newline arrives; several commands
    // in one packet are answered in order.
    while (socket->canReadLine()) {
        const QString line = QString::fromUtf8(socket->readLine()).chopped(1);
        socket->write(run(line) + '\n');
        socket->flush();
    }
}

QByteArray AutomationChannel::run(const QString& line)
{
    // Only the first space separates, so "type a b" types "a b".
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    const QString command = space < 0 ? line : line.left(space);
    const QString argument = space < 0 ? QString() : line.mid(space + 1);
    if (command == QLatin1String("key")) {
        const QKeySequence sequence = QKeySequence::fromString(argument, QKeySequence::PortableText);
        // "Ctrl+S" parses but is refused, since press() sends no modifiers.
        if (sequence.isEmpty() || sequence[0].keyboardModifiers() != Qt::NoModifier)
            return "error unknown key";
        const int key = sequence[0].key();
        return press(key, keyText(key)) ? "ok" : "error no window";
    }
    if (command == QLatin1String("type")) {
        // The text alone identifies each character, as the key code is unknown. An empty argument
        // answers "ok" without needing a window.
        for (const QChar character : argument) {
            if (!press(Qt::Key_unknown, QString(character)))
                return "error no window";
        }
        return "ok";
    }
    if (command == QLatin1String("focus")) {
        QStringList names;
        // A widget without an object name leaves an empty part between slashes; with no focus the
        // answer is an empty line.
        for (const QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
            names << widget->objectName();
        return names.join(QLatin1Char('/')).toUtf8();
    }
    if (command == QLatin1String("close")) {
        QWidget* window = QApplication::activeWindow();
        if (!window)
            return "error no window";
        // After this answer has gone out, as the window's close button would.
        QTimer::singleShot(0, window, &QWidget::close);
        return "ok";
    }
    if (command == QLatin1String("shot")) {
        QWidget* window = QApplication::activeWindow();
        const QWidgetList windows = QApplication::topLevelWidgets();
        // Runs only when no window is active, and stops at the first visible one.
        for (qsizetype i = 0; !window && i < windows.size(); ++i) {
            if (windows.at(i)->isVisible())
                window = windows.at(i);
        }
        if (!window)
            return "error no window";
        return window->grab().save(argument, "PNG") ? "ok" : "error cannot save";
    }
    return "error unknown command";
}
