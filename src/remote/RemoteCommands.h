#pragma once

#include "remote/RemoteServices.h"

#include <QObject>

// Turns the commands of paired phones into actions on the screen: arrows move the focus as the arrow keys
// would, OK presses the focused control, Back and Home navigate, typed text goes to the open search screen and a
// sent playlist to the playlist receiver. Each command runs in its own queued call, in the order they arrived,
// never inside the host's frame handling; a handler that throws is logged and later commands still run.
class RemoteCommands
{
public:
    // Typed text beyond this is cut: nothing a phone sends is taken without bound.
    static constexpr qsizetype maxTextLength = 512;

    explicit RemoteCommands(RemoteServices& services);

    void install()
    {
        m_handler = [this](const RemoteMessage& message) { handleCommand(message); };
    }
    void setHandler(RemoteServices::CommandHandler handler) { m_handler = std::move(handler); }
    void restoreDefault() { install(); }
    void setScreen(std::unique_ptr<RemoteScreen> screen);

    // Queues the handler current now with the message; nothing when none is current.
    void dispatch(const RemoteMessage& message);
    void handleCommand(const RemoteMessage& message);

    static QString cutText(const QString& text);

    // The snackbars of the commands.
    static QString openSearchFirstMessage(const QString& text);
    static QString playlistArrivedMessage();

private:
    void typeText(const QString& text);
    void receivePlaylist(const RemoteMessage& message);
    void showMessage(const QString& text);

    RemoteServices& m_services;
    // Queued commands die with it: none runs against a RemoteCommands that is gone.
    QObject m_queue;
    RemoteServices::CommandHandler m_handler;
    std::unique_ptr<RemoteScreen> m_screen;
};
