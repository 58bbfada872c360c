/*
 * Checks what a phone's messages make the screen do. Each test starts with fresh services and
 * commands whose RemoteScreen only writes down the calls it gets, so the result of a command is a
 * list of strings. handleCommand acts at once and dispatch goes through the event loop; both end
 * at the installed handler's behaviour or the default one. Text and playlists go to a receiver
 * registered with the services, or to an on-screen message while there is none.
 */
#include "core/log/AppLog.h"
#include "remote/RemoteCommands.h"
#include "remote/RemoteScreen.h"

#include <QCoreApplication>
#include <QTest>

#include <stdexcept>

namespace {

// Records what the commands ask of the window.
class RecordingScreen : public RemoteScreen
{
public:
    // Keeps a reference to the caller's list, so the list must outlive the screen and the commands
    // that own it.
    explicit RecordingScreen(QStringList& steps)
        : m_steps(steps)
    {
    }
    // Writes the arrow as its enum number: "move 0" is up and "move 3" is right in the rows below.
    void moveFocus(Arrow arrow) override { m_steps << QStringLiteral("move %1").arg(int(arrow)); }
    void activateFocused() override { m_steps << QStringLiteral("activate"); }
    void back() override { m_steps << QStringLiteral("back"); }
    void home() override { m_steps << QStringLiteral("home"); }
    void showMessage(const QString& text) override { m_steps << QStringLiteral("message ") + text; }

private:
    QStringList& m_steps;
};

// Without a payload the message carries an empty JSON object, not null, like a command that has
// only a type.
RemoteMessage command(const QString& type, nlohmann::ordered_json payload = nlohmann::ordered_json::object())
{
    RemoteMessage message;
    message.type = type;
    message.payload = std::move(payload);
    return message;
}

} // namespace

class TestRemoteCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<RemoteServices> m_services;
    // Declared before m_commands, so it is destroyed after the recording screen that refers to it.
    QStringList m_steps;
    std::unique_ptr<RemoteCommands> m_commands;

private Q_SLOTS:
    void init()
    {
        // The log text is compared below, so lines from an earlier row must not remain in it.
        AppLog::reset();
        m_steps.clear();
        // The old commands refer to the old services, so they go before the services are replaced.
        m_commands.reset();
        m_services = std::make_unique<RemoteServices>();
        m_commands = std::make_unique<RemoteCommands>(*m_services);
        m_commands->setScreen(std::make_unique<RecordingScreen>(m_steps));
        m_commands->install();
    }

    // An empty step means that nothing reaches the screen and the log says the command was
    // ignored. Without a player play_pause falls back to activating the focused item, while
    // volume_up has no such fallback.
    void eachCommandTypeHasItsStep_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("step");
        QTest::newRow("up") << "up"
                            << "move 0";
        QTest::newRow("right") << "right"
                               << "move 3";
        QTest::newRow("ok") << "ok"
                            << "activate";
        QTest::newRow("play_pause without a player") << "play_pause"
                                                     << "activate";
        QTest::newRow("back") << "back"
                              << "back";
        QTest::newRow("home") << "home"
                              << "home";
        QTest::newRow("volume_up without a player") << "volume_up"
                                                    << "";
        QTest::newRow("a type nobody names") << "dance"
                                             << "";
    }

    void eachCommandTypeHasItsStep()
    {
        QFETCH(QString, type);
        QFETCH(QString, step);
        m_commands->handleCommand(command(type));
        QCOMPARE(m_steps, step.isEmpty() ? QStringList() : QStringList { step });
        // Compares both ways: the log line must be there when no step is expected and must be
        // missing when one is.
        QCOMPARE(AppLog::memoryText().contains(
                     QStringLiteral("[remote] ignoring ") + type + QStringLiteral(" — no player on screen")),
            step.isEmpty());
    }

    // dispatch only queues, so seen is still empty after the loop and fills once QTRY_COMPARE runs
    // the event loop.
    void commandsRunQueuedInOrderAndAThrowingHandlerStopsNothing()
    {
        QStringList seen;
        // The type is noted before the throw, so "boom" appears in the list; "down" after it shows
        // that the exception did not stop the queue.
        m_commands->setHandler([&seen](const RemoteMessage& message) {
            seen << message.type;
            if (message.type == QLatin1String("boom"))
                throw std::runtime_error("bad state");
        });
        for (const char* type : { "up", "boom", "down" })
            m_commands->dispatch(command(QString::fromLatin1(type)));
        // Never inside the host's own frame handling.
        QVERIFY(seen.isEmpty());
        QTRY_COMPARE(seen, QStringList({ QStringLiteral("up"), QStringLiteral("boom"), QStringLiteral("down") }));
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("[remote] command handler threw: bad state")));
        // The default comes back.
        m_commands->restoreDefault();
        m_commands->dispatch(command(QStringLiteral("home")));
        // Only "home" is recorded: the custom handler took the three earlier commands in place of
        // the default, so none of them moved the screen.
        QTRY_COMPARE(m_steps, QStringList { QStringLiteral("home") });
    }

    void typedTextGoesToTheOpenSearchOrSaysWhereToGo()
    {
        // An empty text and a missing one are both dropped without a message on screen.
        m_commands->handleCommand(command(QStringLiteral("text"), { { "text", "" } }));
        m_commands->handleCommand(command(QStringLiteral("text")));
        QVERIFY(m_steps.isEmpty());
        m_commands->handleCommand(command(QStringLiteral("text"), { { "text", "Zulu" } }));
        QCOMPARE(m_steps, QStringList { QStringLiteral("message Open Search first, then send \"Zulu\"") });

        QStringList typed;
        // Stands for the search screen; the receiver is tied to this object's lifetime.
        auto owner = std::make_unique<QObject>();
        m_services->setSearchReceiver(owner.get(), [&typed](const QString& text) { typed << text; });
        // A phone may send any length; the search takes a bounded text, never half a character.
        const QString longText = QString(511, QLatin1Char('a')) + QString::fromUtf8("😀") + QStringLiteral("tail");
        // The emoji takes two UTF-16 units, at indexes 511 and 512. A plain cut at 512 would keep
        // only its first half, so the text ends after the 511 letters.
        m_commands->handleCommand(command(QStringLiteral("text"), { { "text", longText.toStdString() } }));
        m_commands->handleCommand(command(QStringLiteral("text"), { { "text", "héllo" } }));
        QCOMPARE(typed, QStringList({ QString(511, QLatin1Char('a')), QStringLiteral("héllo") }));
        // Once the search screen is gone, text is not handed to it.
        owner.reset();
        m_commands->handleCommand(command(QStringLiteral("text"), { { "text", "again" } }));
        QCOMPARE(typed.size(), 2);
        QCOMPARE(m_steps.last(), QStringLiteral("message Open Search first, then send \"again\""));
    }

    void playlistsGoToTheReceiverAsSent()
    {
        m_commands->handleCommand(command(QStringLiteral("playlist"), { { "url", "http://a.tv/list.m3u" } }));
        QCOMPARE(m_steps, QStringList { QStringLiteral("message A playlist arrived from your phone") });

        struct Received
        {
            QString url;
            std::optional<QString> username;
            std::optional<QString> password;
        };
        QList<Received> received;
        // The receiver is a coroutine and takes its arguments by value, so they belong to it for
        // as long as it runs.
        m_services->setPlaylistReceiver([&received](QString url, std::optional<QString> username,
                                            std::optional<QString> password) -> QCoro::Task<> {
            received.append({ url, username, password });
            co_return;
        });
        // A blank address is dropped. Had it been passed on, it would be received[0] and the
        // checks below would fail.
        m_commands->handleCommand(command(QStringLiteral("playlist"), { { "url", "   " } }));
        m_commands->handleCommand(command(QStringLiteral("playlist"),
            { { "url", " http://a.tv " }, { "username", " bob " }, { "password", " pw " } }));
        m_commands->handleCommand(
            command(QStringLiteral("playlist"), { { "url", "http://b.tv" }, { "username", "bob" } }));
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(received[0].url, QStringLiteral("http://a.tv"));
        QCOMPARE(received[0].username, QStringLiteral("bob"));
        // The address and user name lose their outer spaces, but the password keeps them, since
        // spaces can be part of it.
        QCOMPARE(received[0].password, QStringLiteral(" pw "));
        QCOMPARE(received[1].username, QStringLiteral("bob"));
        // A field the phone left out arrives as nullopt, not as an empty text.
        QCOMPARE(received[1].password, std::nullopt);
    }
};

// The queued commands need an event loop but no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestRemoteCommands)
#include "tst_RemoteCommands.moc"
