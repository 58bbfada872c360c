/*
 * Drives the add-playlist controller through its three ways of entry: a pasted address, Xtream
 * fields and a picked M3U file. The tests fill in the fields and call connectPlaylist, which
 * builds a PlaylistConfig, has the account check answer for it and hands it to the callback for
 * added playlists. Refused input stops before the check and a failed check stops before the
 * callback; both leave a message and a controller that is no longer busy. A pairing link takes
 * another path and goes to the remote opener.
 */
#include "core/input/AddPlaylistController.h"
#include "platform/AppException.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Tab = AddPlaylistController::Tab;
using Messages = AddPlaylistController::Messages;

// Lets Tab be stored in a QVariant, as a test data column needs. It has to stand at global scope.
Q_DECLARE_METATYPE(Tab)

namespace {

// A provider stand-in: answers a fixed status or fails with a fixed message, and records what it was asked.
struct FakeProvider
{
    QString status = QStringLiteral("Active");
    // Empty means the check succeeds and answers with the status.
    QString failure;
    QList<PlaylistConfig> checked;

    // The returned check keeps a pointer to this object, so the provider must stay in place and
    // outlive whatever holds the check.
    AddPlaylistController::AccountCheck check()
    {
        // The configuration is taken by value, so the coroutine owns its copy even if it outlasts
        // the caller's.
        return [this](PlaylistConfig config) -> QCoro::Task<QString> {
            // Recorded before the failure is thrown, so a failed check still shows up as asked.
            checked << config;
            if (!failure.isEmpty())
                throw AppException(failure);
            co_return QString(status);
        };
    }
};

// A controller wired to a fake provider and to a list of the playlists it added. The order of the
// members matters: the controller's initialiser uses the provider, and both the provider and the
// list must still exist when the controller is destroyed. Its callbacks point into this object, so
// it must not be copied or moved.
struct Fixture
{
    FakeProvider provider;
    QList<PlaylistConfig> added;
    AddPlaylistController controller { provider.check(), [this](const PlaylistConfig& c) { added << c; } };

    // Blocks until the whole connect has finished, so a test can check the outcome on the next
    // line.
    void run() { QCoro::waitFor(controller.connectPlaylist()); }
};

// Writes a playlist file and returns its path. A failed open ends the program, because the QVERIFY
// macros return nothing and so cannot be used in a function with a result. The file is closed on
// return, which puts the content on disk before the controller reads it.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write fixture");
    file.write(content);
    return path;
}

// Pasted into the pairing links as it stands, so it has to be escaped already for use in a query.
const QString validSecret = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhM%3D");

} // namespace

class TestAddPlaylistController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void urlTabBuildsTheConfiguration_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        // The blanks around the address are dropped, the host becomes the name, and the server
        // keeps the scheme, host and port without the path.
        QTest::newRow("get.php keeps its port") << " http://prov.tv:8080/get.php?username=u&password=p&type=m3u_plus "
                                                << "prov.tv"
                                                << "http://prov.tv:8080"
                                                << "u"
                                                << "p";
        // Port 80 is the default for http, so it disappears from the server.
        QTest::newRow("get.php on port 80") << "http://prov.tv:80/get.php?username=u&password=p"
                                            << "prov.tv"
                                            << "http://prov.tv"
                                            << "u"
                                            << "p";
        // Without credentials the whole address is kept as the server, and the user name "__m3u__"
        // marks the entry as a plain playlist.
        QTest::newRow("m3u link without credentials") << "http://lists.example/my.m3u"
                                                      << "lists.example"
                                                      << "http://lists.example/my.m3u"
                                                      << "__m3u__"
                                                      << "";
        // The two path parts after "live" are read as user name and password, and the server is
        // cut back to scheme and host.
        QTest::newRow("credentials in the path") << "https://cdn.example/live/alice/s3cret/77.ts"
                                                 << "cdn.example"
                                                 << "https://cdn.example"
                                                 << "alice"
                                                 << "s3cret";
        // The path part is matched by case, so "Live" is no sign of credentials and the address is
        // kept whole.
        QTest::newRow("capital Live stays M3U") << "https://cdn.example/Live/alice/s3cret/77.ts"
                                                << "cdn.example"
                                                << "https://cdn.example/Live/alice/s3cret/77.ts"
                                                << "__m3u__"
                                                << "";
    }
    void urlTabBuildsTheConfiguration()
    {
        QFETCH(QString, url);
        Fixture f;
        f.controller.setUrlText(url);
        f.run();
        // A failed QCOMPARE leaves the test here, so the reads of the first entry below never
        // touch an empty list.
        QCOMPARE(f.added.size(), 1);
        QTEST(f.added[0].name, "name");
        QTEST(f.added[0].server, "server");
        QTEST(f.added[0].username, "username");
        QTEST(f.added[0].password, "password");
        // What was checked is exactly what is added: one check, with the same configuration.
        QCOMPARE(f.provider.checked, f.added);
        // Success leaves the screen busy: its owner replaces or closes it.
        QVERIFY(f.controller.busy());
        QCOMPARE(f.controller.errorText(), std::nullopt);
    }

    void inputThatIsRefusedShowsItsMessage_data()
    {
        QTest::addColumn<Tab>("tab");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("xtream");
        QTest::addColumn<QString>("message");
        // Complete Xtream fields for the rows of the other tabs, which shows that only the
        // selected tab's fields count.
        const QStringList full = { "h", "u", "p" };
        // Blanks alone count as no address at all, so the user is asked to paste one.
        QTest::newRow("empty url") << Tab::url << "   " << full << Messages::pasteUrl();
        // The pasted text holds a usable address in its third line, but the field takes an
        // address, not the content of a playlist.
        QTest::newRow("pasted m3u text") << Tab::url << "#EXTM3U\n#EXTINF:-1,A\nhttp://x/1.ts" << full
                                         << Messages::couldNotParse();
        QTest::newRow("three letters") << Tab::url << "abc" << full << Messages::couldNotParse();
        // The secret is a valid one, so the version is what gets this link refused.
        QTest::newRow("pairing link of a newer screen")
            << Tab::url << QStringLiteral("kelvora://pair?v=2&h=a&p=1&s=") + validSecret << full
            << Messages::newerPairingVersion();
        QTest::newRow("pairing link with short secret")
            << Tab::url << QStringLiteral("kelvora://pair?v=1&h=a&p=1&s=AAECAwQFBgcICQoLDA0O") << full
            << Messages::damagedPairingCode();
        QTest::newRow("xtream without server")
            << Tab::xtream << "" << QStringList { "", "u", "p" } << Messages::xtreamRequired();
        QTest::newRow("xtream without password")
            << Tab::xtream << "" << QStringList { "h", "u", "" } << Messages::xtreamRequired();
        QTest::newRow("file not picked") << Tab::file << "" << full << Messages::selectFile();
    }
    void inputThatIsRefusedShowsItsMessage()
    {
        QFETCH(Tab, tab);
        QFETCH(QString, url);
        QFETCH(QStringList, xtream);
        Fixture f;
        f.controller.setTab(tab);
        f.controller.setUrlText(url);
        f.controller.setServerText(xtream[0]);
        f.controller.setUsernameText(xtream[1]);
        f.controller.setPasswordText(xtream[2]);
        f.run();
        QTEST(f.controller.errorText().value_or(QString()), "message");
        QVERIFY(!f.controller.busy());
        // Refusal comes before any request: the provider is not asked.
        QVERIFY(f.provider.checked.isEmpty());
        QVERIFY(f.added.isEmpty());
    }

    void xtreamTabTrimsAndAddsTheScheme_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expectedServer");
        QTest::addColumn<QString>("expectedPassword");
        QTest::newRow("no scheme") << " prov.tv:8080 "
                                   << "pw"
                                   << "http://prov.tv:8080"
                                   << "pw";
        QTest::newRow("https kept") << "https://prov.tv"
                                    << "pw"
                                    << "https://prov.tv"
                                    << "pw";
        // The required check looks at the password as typed, and trimming comes afterwards. Three
        // blanks therefore pass and are stored as "", while a field left empty is refused.
        QTest::newRow("blank password passes and goes empty") << "prov.tv"
                                                              << "   "
                                                              << "http://prov.tv"
                                                              << "";
    }
    void xtreamTabTrimsAndAddsTheScheme()
    {
        Fixture f;
        f.controller.setTab(Tab::xtream);
        QFETCH(QString, server);
        QFETCH(QString, password);
        f.controller.setServerText(server);
        f.controller.setUsernameText(QStringLiteral(" bob "));
        f.controller.setPasswordText(password);
        f.run();
        QCOMPARE(f.added.size(), 1);
        // This tab has a fixed name for the playlist, where the address tab uses the host.
        QCOMPARE(f.added[0].name, QStringLiteral("My IPTV"));
        QTEST(f.added[0].server, "expectedServer");
        QCOMPARE(f.added[0].username, QStringLiteral("bob"));
        QTEST(f.added[0].password, "expectedPassword");
    }

    void fileTabReadsThePlaylist_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("message");
        // An account address inside the file turns it into an account: the playlist gets the
        // server and user from that line, not the file's path.
        QTest::newRow("get.php in the first lines")
            << "list.m3u" << QByteArray("#EXTM3U\n  http://prov.tv:8080/get.php?username=u&password=p \n")
            << "http://prov.tv:8080"
            << "u"
            << "";
        // There is no get.php line here; user and server come from the stream address, where
        // "/movie/u2/p2/5.mkv" gives u2.
        QTest::newRow("credentials in stream addresses")
            << "list.m3u" << QByteArray("#EXTM3U\n#EXTINF:-1,A\n  http://prov.tv/movie/u2/p2/5.mkv\n")
            << "http://prov.tv"
            << "u2"
            << "";
        // A byte order mark, an empty line and leading blanks before the header must not stop the
        // file from being recognised. The server column is empty because the path is only known
        // when the test runs.
        QTest::newRow("plain playlist is a local M3U")
            << "my list.m3u8" << QByteArray("\xEF\xBB\xBF\n  #EXTM3U\n#EXTINF:-1,A\nhttp://cdn.tv/a.ts\n") << ""
            << "__m3u__"
            << "";
        QTest::newRow("not a playlist") << "notes.txt" << QByteArray("hello\n") << ""
                                        << "" << Messages::invalidM3uFile();
        // The bytes FF and FE never occur in UTF-8, so decoding has to fail even though the header
        // is right.
        QTest::newRow("not UTF-8") << "bad.m3u" << QByteArray("#EXTM3U\n\xFF\xFE\n") << ""
                                   << ""
                                   << "Error: The file is not UTF-8 text.";
    }
    void fileTabReadsThePlaylist()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, server);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = writeFile(dir, fileName, content);
        Fixture f;
        f.controller.setTab(Tab::file);
        // The lambda holds the path, and its coroutine reads it from there. Waiting within the
        // same statement keeps the lambda alive until the coroutine is done.
        QCoro::waitFor(f.controller.pickM3uFile([path]() -> QCoro::Task<std::optional<QString>> { co_return path; }));
        QCOMPARE(f.controller.pickedFile(), path);
        f.run();
        // Rows with a message expect a refusal and end here, since there is no added playlist to
        // look at.
        if (!message.isEmpty()) {
            QCOMPARE(f.controller.errorText(), message);
            QVERIFY(f.added.isEmpty());
            return;
        }
        QCOMPARE(f.added.size(), 1);
        QTEST(f.added[0].username, "username");
        // A local playlist keeps the file's path as its server and the file name as its name; an
        // account found in the file has the server from the row.
        if (f.added[0].isM3u()) {
            QCOMPARE(f.added[0].server, path);
            QCOMPARE(f.added[0].name, fileName);
        } else {
            QCOMPARE(f.added[0].server, server);
        }
    }

    void aPickedFileThatVanishedIsNotFound()
    {
        Fixture f;
        f.controller.setTab(Tab::file);
        // Picking does not look at the file, so a missing one is noticed only when connecting.
        QCoro::waitFor(f.controller.pickM3uFile(
            []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("/nonexistent/x.m3u"); }));
        f.run();
        QCOMPARE(f.controller.errorText(), Messages::fileNotFound());
    }

    // Runs one controller through a chain of picks. Each step starts from the message the step
    // before left behind, so their order matters.
    void pickerOutcomes()
    {
        Fixture f;
        f.controller.setTab(Tab::file);
        // Connecting without a pick sets the message that the cancelled pick must then leave
        // alone.
        f.run();
        QCOMPARE(f.controller.errorText(), Messages::selectFile());
        // Cancelling changes nothing.
        QCoro::waitFor(
            f.controller.pickM3uFile([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }));
        QCOMPARE(f.controller.errorText(), Messages::selectFile());
        QCOMPARE(f.controller.pickedFile(), std::nullopt);
        QCoro::waitFor(f.controller.pickM3uFile([]() -> QCoro::Task<std::optional<QString>> {
            // The co_return after it is never reached but makes the lambda a coroutine. Without
            // it, the exception would leave the call itself instead of coming out when the task is
            // awaited.
            throw AppException(QStringLiteral("no portal"));
            co_return std::nullopt;
        }));
        QCOMPARE(f.controller.errorText(), QStringLiteral("Failed to pick file: no portal"));
        // A pick clears the message.
        QCoro::waitFor(f.controller.pickM3uFile(
            []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("C:\\x"); }));
        QCOMPARE(f.controller.errorText(), std::nullopt);
    }

    void providerOutcomesShowTheirMessage_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("expired") << "Expired"
                                 << "" << Messages::notActive();
        // The status is compared by case: "active" is not "Active" and counts as not active.
        QTest::newRow("active in lower case") << "active"
                                              << "" << Messages::notActive();
        // A failure with no special message is shown in full behind "Connection failed: ". The
        // status is empty because the check throws before it would answer.
        QTest::newRow("401") << ""
                             << "HTTP 401 from provider: Unauthorized"
                             << "Connection failed: HTTP 401 from provider: Unauthorized";
        // A web page in place of an answer is taken as a block, even with HTTP status 200.
        QTest::newRow("HTML page") << ""
                                   << "HTTP 200 from provider: <!DOCTYPE HTML><html>blocked</html>"
                                   << Messages::restricted();
        QTest::newRow("geo block") << ""
                                   << "geo restricted" << Messages::restricted();
        QTest::newRow("refused") << ""
                                 << "Connection refused" << Messages::cannotConnect();
        // Shares its message with a refused connection, so the technical text does not reach the
        // user.
        QTest::newRow("socket") << ""
                                << "SocketException (errno 111)" << Messages::cannotConnect();
        // The timeout is recognised inside a longer text, with a prefix before it and a duration
        // after it.
        QTest::newRow("timeout") << ""
                                 << "Exception: TimeoutException after 0:01:30" << Messages::timedOut();
        // This text already explains itself, so it is passed on and not replaced by the general
        // message for failed connections.
        QTest::newRow("unreachable") << ""
                                     << "Network unreachable — could not contact provider."
                                     << "Connection failed: Network unreachable — could not contact provider.";
    }
    void providerOutcomesShowTheirMessage()
    {
        Fixture f;
        QFETCH(QString, status);
        QFETCH(QString, failure);
        f.provider.status = status;
        f.provider.failure = failure;
        // A valid account address, so the outcome depends on the provider's answer alone.
        f.controller.setUrlText(QStringLiteral("http://prov.tv/get.php?username=u&password=p"));
        f.run();
        QTEST(f.controller.errorText().value_or(QString()), "message");
        QVERIFY(!f.controller.busy());
        QVERIFY(f.added.isEmpty());
    }

    void aValidPairingLinkOpensTheRemoteAndClearsTheField()
    {
        Fixture f;
        std::optional<PairingOffer> opened;
        // Copies the offer out, so the test can look at it after the controller has finished.
        f.controller.setRemoteOpener([&](std::optional<PairingOffer> offer) -> QCoro::Task<> {
            opened = offer;
            co_return;
        });
        f.controller.setUrlText(QStringLiteral("kelvora://pair?v=1&h=10.0.0.9&p=47654&s=") + validSecret);
        f.run();
        QVERIFY(opened);
        QCOMPARE(opened->host, QStringLiteral("10.0.0.9"));
        QCOMPARE(f.controller.urlText(), QString());
        // Unlike an added playlist, an opened remote leaves the screen usable again, with the
        // field emptied.
        QVERIFY(!f.controller.busy());
        QCOMPARE(f.controller.errorText(), std::nullopt);
        QVERIFY(f.provider.checked.isEmpty());
    }

    // Builds its own controller because the fixture's provider answers at once, and this test
    // needs a check that is still running when the second connect comes.
    void aSecondConnectWhileBusyDoesNothing()
    {
        FakeProvider provider;
        int checks = 0;
        QList<PlaylistConfig> added;
        // Holds the unfinished first connect, so that its task outlives the second call and can be
        // awaited at the end.
        std::optional<QCoro::Task<>> first;
        // A check that only finishes when the test lets it.
        bool release = false;
        AddPlaylistController controller(
            [&](PlaylistConfig) -> QCoro::Task<QString> {
                ++checks;
                // Awaiting a 1 ms timer in each round gives control back to the event loop; a
                // plain loop would block the test for good.
                while (!release) {
                    QTimer tick;
                    tick.setSingleShot(true);
                    tick.start(1);
                    co_await tick;
                }
                co_return QStringLiteral("Active");
            },
            [&](const PlaylistConfig& c) { added << c; });
        controller.setUrlText(QStringLiteral("http://prov.tv/a.m3u"));
        // A QCoro task starts running when it is called and goes on to its first suspension. The
        // controller is therefore already busy on the next line, before anything is awaited.
        first.emplace(controller.connectPlaylist());
        QVERIFY(controller.busy());
        // Must return by itself: the check is not released yet, so waiting for the first connect
        // here would never end.
        QCoro::waitFor(controller.connectPlaylist());
        QCOMPARE(checks, 1);
        // Has to come before the wait below, or the first connect would go on polling forever.
        release = true;
        QCoro::waitFor(std::move(*first));
        // The first connect still completes as usual, and the ignored one adds no second playlist.
        QCOMPARE(added.size(), 1);
    }

    void failureMappingRemovesEveryPrefix()
    {
        // The prefix is stripped as often as it occurs: two times "Exception: " go, and
        // "Connection failed: " is put before the rest.
        QCOMPARE(AddPlaylistController::connectFailureMessage(
                     QStringLiteral("Exception: Exception: HTTP 404 from provider")),
            QStringLiteral("Connection failed: HTTP 404 from provider"));
    }
};

QTEST_GUILESS_MAIN(TestAddPlaylistController)
#include "tst_AddPlaylistController.moc"
