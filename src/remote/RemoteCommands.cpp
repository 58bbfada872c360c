/*
 * Carries a phone's message from the host to a step on the installed screen, the search receiver
 * or the playlist receiver. dispatch queues whichever handler is current; after install that is
 * handleCommand, which picks the step by the message's type. Steps that need the screen are
 * dropped while none is installed.
 */
#include "remote/RemoteCommands.h"

#include "core/log/AppLog.h"
#include "platform/Spawn.h"
#include "remote/RemoteScreen.h"

#include <exception>

namespace {

const QString logTag = QStringLiteral("remote");

} // namespace

RemoteCommands::RemoteCommands(RemoteServices& services)
    : m_services(services)
{
}

void RemoteCommands::setScreen(std::unique_ptr<RemoteScreen> screen)
{
    m_screen = std::move(screen);
}

void RemoteCommands::dispatch(const RemoteMessage& message)
{
    if (!m_handler)
        return;
    // The handler and the message are copied into the call. A handler set later does not affect
    // commands already queued, and the caller's message need not outlive this method.
    QMetaObject::invokeMethod(
        &m_queue,
        [handler = m_handler, message] {
            // Qt does not support exceptions passing through its event loop, so they have to end
            // here.
            try {
                handler(message);
            } catch (const std::exception& error) {
                AppLog::log(logTag, QStringLiteral("command handler threw: ") + QString::fromUtf8(error.what()));
            } catch (...) {
                AppLog::log(logTag, QStringLiteral("command handler threw: unknown error"));
            }
        },
        Qt::QueuedConnection);
}

void RemoteCommands::handleCommand(const RemoteMessage& message)
{
    const QString& type = message.type;
    // Empty for a type that is not an arrow, which sends the message on to the other branches.
    const auto arrow = [&]() -> std::optional<RemoteScreen::Arrow> {
        if (type == QLatin1String("up"))
            return RemoteScreen::Arrow::up;
        if (type == QLatin1String("down"))
            return RemoteScreen::Arrow::down;
        if (type == QLatin1String("left"))
            return RemoteScreen::Arrow::left;
        if (type == QLatin1String("right"))
            return RemoteScreen::Arrow::right;
        return std::nullopt;
    }();
    if (arrow) {
        if (m_screen)
            m_screen->moveFocus(*arrow);
    } else if (type == QLatin1String("ok") || type == QLatin1String("play_pause")) {
        // With no player on screen, play/pause presses the focused control.
        if (m_screen)
            m_screen->activateFocused();
    } else if (type == QLatin1String("back")) {
        if (m_screen)
            m_screen->back();
    } else if (type == QLatin1String("home")) {
        if (m_screen)
            m_screen->home();
    } else if (type == QLatin1String("text")) {
        typeText(message.text("text").value_or(QString()));
    } else if (type == QLatin1String("playlist")) {
        receivePlaylist(message);
    } else {
        AppLog::log(logTag, QStringLiteral("ignoring ") + type + QStringLiteral(" — no player on screen"));
    }
}

QString RemoteCommands::cutText(const QString& text)
{
    if (text.size() <= maxTextLength)
        return text;
    // Lengths count UTF-16 units. If unit 511 is the first half of a pair, its second half at 512
    // would be cut off, so 511 units are kept instead of 512.
    qsizetype length = maxTextLength;
    // Never half a character: a surrogate pair stays whole or goes.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

QString RemoteCommands::openSearchFirstMessage(const QString& text)
{
    return QStringLiteral("Open Search first, then send \"") + text + QLatin1Char('"');
}

QString RemoteCommands::playlistArrivedMessage()
{
    return QStringLiteral("A playlist arrived from your phone");
}

void RemoteCommands::typeText(const QString& text)
{
    if (text.isEmpty())
        return;
    // Cut before the branch, so the limit holds for the search receiver and for the snackbar
    // alike.
    const QString cut = cutText(text);
    if (const auto receiver = m_services.searchReceiver()) {
        receiver(cut);
        return;
    }
    showMessage(openSearchFirstMessage(cut));
}

void RemoteCommands::receivePlaylist(const RemoteMessage& message)
{
    // An address that is missing or only spaces ends up empty, and the message is dropped without
    // a snackbar.
    const QString url = message.text("url").value_or(QString()).trimmed();
    if (url.isEmpty())
        return;
    const auto& receiver = m_services.playlistReceiver();
    if (!receiver) {
        showMessage(playlistArrivedMessage());
        return;
    }
    std::optional<QString> username = message.text("username");
    // A missing username stays missing and does not become an empty one. Only the username is
    // trimmed; the password is passed on with any spaces it has.
    if (username)
        username = username->trimmed();
    spawn(receiver(url, username, message.text("password")), logTag);
}

void RemoteCommands::showMessage(const QString& text)
{
    if (m_screen)
        m_screen->showMessage(text);
}
