/*
 * Runs the connection diagnosis against a scripted provider on the loopback address and compares
 * the outcome with the lines the report should show. A test fills a rig with answers, takes an
 * environment and a playlist configuration from it, and hands both to runDiagnostics, which blocks
 * until the run has ended. The answers have to be queued before that call, because the run starts
 * asking at once. The provider's port is known only when the rig exists, so expected lines carry a
 * placeholder that withPort fills in. The last tests call the text, date, port and report helpers
 * directly, without a run.
 */
#include "core/log/AppLog.h"
#include "settings/diagnostics/ConnectionDiagnostics.h"
#include "settings/diagnostics/DiagnosticsReport.h"
#include "support/DiagnosticsRig.h"
#include "support/TaskWait.h"

#include <QDir>
#include <QTest>

#include <ctime>

// Makes both types usable as columns of a test table, which hold their values by meta type. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ScriptedAnswer)
Q_DECLARE_METATYPE(LoopbackResolver::Mode)

namespace {

using std::chrono::milliseconds;

// The first line, with its line break, is exactly 8 bytes long. The row for a playlist that stalls
// after its first piece relies on that number, so a change here has to be matched there.
const QByteArray playlistBody = "#EXTM3U\n#EXTINF:-1 group-title=\"News\",News One\nhttp://127.0.0.1/live/1.ts\n";

// Starts the run and blocks for at most 30000 ms until its result is there. The callback gets the
// whole list of checks at each step and appends a copy to updates; with a null pointer the steps
// are dropped and just the final list counts. The wait has to happen in here, because the running
// task works on the local diagnostics object.
DiagnosticChecks runDiagnostics(
    const PlaylistConfig& config, DiagnosticsEnvironment environment, QList<DiagnosticChecks>* updates = nullptr)
{
    ConnectionDiagnostics diagnostics(config, std::move(environment));
    auto running = diagnostics.run([updates](const DiagnosticChecks& checks) {
        if (updates)
            updates->append(checks);
    });
    return waitForTask(std::move(running), 30000);
}

// Takes the line by value because replace() edits in place. A line without the placeholder comes
// back unchanged, and one that holds it twice gets the port in both places.
QString withPort(QString line, quint16 port)
{
    return line.replace(QStringLiteral("%port"), QString::number(port));
}

QStringList withPort(const QStringList& lines, quint16 port)
{
    QStringList result;
    for (const QString& line : lines)
        result << withPort(line, port);
    return result;
}

// Expected lines are compared with the output of checkLines, where Nms takes the place of the
// measured milliseconds, as those differ from run to run.
const QString internetPass = QStringLiteral("[PASS] Internet connection — Online (Nms)");
const QString addressPass = QStringLiteral("[PASS] Provider address (127.0.0.1) — 127.0.0.1 (Nms)");
// Holds the port placeholder, so a list with this line must go through withPort before it is
// compared.
const QString portPass = QStringLiteral("[PASS] Port %port reachable — Open (Nms)");
const QString serverPass = QStringLiteral("[PASS] Provider server responds — HTTP 200 (Nms)");
// A 404 still counts as a pass here: the check asks whether the server answers over HTTP, not
// whether the page exists.
const QString serverNotFound = QStringLiteral("[PASS] Provider server responds — HTTP 404 (Nms)");
const QString databasePass = QStringLiteral("[PASS] Local database — OK (Nms)");

} // namespace

// Each function ending in _data fills the table for the test of the same name, and Qt Test then
// runs that test once per row.
class TestConnectionDiagnostics : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Expiry dates are local dates; the expected ones are those of UTC.
        qputenv("TZ", "UTC");
        // Makes the C library take up the value just set. 1772841600 is midnight UTC at the start
        // of 2026-03-07, so in a zone west of UTC the expected date would come out as 2026-03-06.
        tzset();
    }

    // The answer is queued for the row's route and the base answer for "/". In the M3U rows the
    // server check asks the playlist address itself, not "/": the row with a 404 playlist
    // therefore expects 404 in the server line too, and its base answer plays no part in the
    // expected lines.
    void eachCheckReportsWhatTheProviderAnswers_data()
    {
        QTest::addColumn<bool>("m3u");
        QTest::addColumn<QString>("route");
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<ScriptedAnswer>("baseAnswer");
        QTest::addColumn<QStringList>("lines");

        const auto json = [](const char* body, int status = 200) { return ScriptedAnswer::json(body, status); };
        const ScriptedAnswer notFound = ScriptedAnswer::withStatus(404);
        const QString account = QStringLiteral("/player_api.php");
        const QString playlist = QStringLiteral("/get.php");
        // In these rows just the server line and the account line differ; the other four are
        // fixed. The order is the order in which the checks run.
        const auto xtream = [](const QString& baseLine, const QString& accountLine) {
            return QStringList { internetPass, addressPass, portPass, baseLine, accountLine, databasePass };
        };

        QTest::newRow("M3U playlist that loads")
            << true << playlist << ScriptedAnswer::text(playlistBody, "audio/x-mpegurl") << ScriptedAnswer {}
            << QStringList { internetPass, addressPass, portPass, serverPass,
                   QStringLiteral("[PASS] Playlist download — Playlist loads (Nms)"), databasePass };
        // The web page comes with status 200, so the server check passes while the download check
        // rejects the same answer for its content.
        QTest::newRow("M3U address answering a web page")
            << true << playlist << ScriptedAnswer::text("<html>Welcome</html>", "text/html") << ScriptedAnswer {}
            << QStringList { internetPass, addressPass, portPass, serverPass,
                   QStringLiteral("[FAIL] Playlist download — Playlist did not return M3U data."), databasePass };
        // The body is a valid playlist, which shows that the download check looks at the status as
        // well as at the content.
        QTest::newRow("M3U playlist behind a 404")
            << true << playlist << ScriptedAnswer::withStatus(404, playlistBody) << ScriptedAnswer {}
            << QStringList { internetPass, addressPass, portPass, serverNotFound,
                   QStringLiteral("[FAIL] Playlist download — Playlist did not return M3U data."), databasePass };

        // Numbers arrive both as text and as JSON numbers: "1" and 2 have to give 1/2, and the
        // expiry is a text of seconds.
        QTest::newRow("active account")
            << false << account
            << json(
                   R"({"user_info":{"status":"Active","active_cons":"1","max_connections":2,"exp_date":"1772841600"}})")
            << notFound
            << xtream(serverNotFound,
                   QStringLiteral(
                       "[PASS] Account / login — Active — 1/2 connections in use, expires 2026-03-07 (Nms)"));
        // The status is matched without regard to case and shown as "Active". Missing counts
        // become question marks, while a missing expiry leaves out the whole "expires" part.
        QTest::newRow("active in lower case with a status alone")
            << false << account << json(R"({"user_info":{"status":"active"}})") << notFound
            << xtream(serverNotFound, QStringLiteral("[PASS] Account / login — Active — ?/? connections in use (Nms)"));
        // The fields may also stand at the top level of the answer. An expiry that is present but
        // 0 shows as "expires ?", unlike a missing one, and a count of 0 is shown as 0 rather than
        // as unknown.
        QTest::newRow("active without user_info, expiry 0")
            << false << account << json(R"({"status":"ACTIVE","active_cons":0,"exp_date":0})") << notFound
            << xtream(serverNotFound,
                   QStringLiteral("[PASS] Account / login — Active — 0/? connections in use, expires ? (Nms)"));
        // The failure text quotes the status as the provider wrote it, and the expiry date is left
        // out of it.
        QTest::newRow("expired account")
            << false << account << json(R"({"user_info":{"status":"Expired","exp_date":"1600000000"}})") << notFound
            << xtream(serverNotFound,
                   QStringLiteral("[FAIL] Account / login — Account status: \"Expired\" (expired or suspended)."));
        // An answer without a status is a warning, not a failure: the server did talk to the
        // account check, so just the credentials are in doubt.
        QTest::newRow("no account status")
            << false << account << json(R"({"user_info":{"auth":0}})") << notFound
            << xtream(serverNotFound,
                   QStringLiteral("[WARN] Account / login — Server answered but no account status. Credentials may "
                                  "be wrong."));
        QTest::newRow("403 from the account")
            << false << account << json(R"({"error":"forbidden"})", 403) << notFound
            << xtream(serverNotFound,
                   QStringLiteral("[FAIL] Account / login — Provider blocked the request (they filter unknown "
                                  "players / too many connections). HTTP 403"));
        // Gives the same text as 403, with its own code at the end. The body is plain text here,
        // so the status has to be judged before the body is read as JSON.
        QTest::newRow("885 from the account")
            << false << account << ScriptedAnswer::withStatus(885, "blocked") << notFound
            << xtream(serverNotFound,
                   QStringLiteral("[FAIL] Account / login — Provider blocked the request (they filter unknown "
                                  "players / too many connections). HTTP 885"));
        QTest::newRow("account answering a web page")
            << false << account << ScriptedAnswer::text("<html>Login</html>", "text/html") << notFound
            << xtream(serverNotFound,
                   QStringLiteral("[FAIL] Account / login — Login failed — wrong URL or credentials, or provider "
                                  "down. The answer is not a JSON object"));
        // The status alone would pass, but an expiry that no date can hold turns the whole account
        // check into a failure instead of being shown as a question mark.
        QTest::newRow("expiry beyond any calendar")
            << false << account << json(R"({"user_info":{"status":"Active","exp_date":"99999999999999"}})") << notFound
            << xtream(serverNotFound,
                   QStringLiteral("[FAIL] Account / login — Login failed — wrong URL or credentials, or provider "
                                  "down. Expiry time 99999999999999 is out of range"));
        // A 5xx answer on the base address lowers that check to a warning, and the account check
        // after it still runs and passes on its own answer.
        QTest::newRow("server error on the base address is a warning")
            << false << account << json(R"({"user_info":{"status":"Active"}})")
            << ScriptedAnswer::withStatus(503, "busy")
            << xtream(QStringLiteral("[WARN] Provider server responds — HTTP 503 (Nms)"),
                   QStringLiteral("[PASS] Account / login — Active — ?/? connections in use (Nms)"));
    }

    // Runs one row and checks three things: the final lines, the sequence of updates that led to
    // them, and what the provider was asked.
    void eachCheckReportsWhatTheProviderAnswers()
    {
        QFETCH(bool, m3u);
        QFETCH(QString, route);
        QFETCH(ScriptedAnswer, answer);
        QFETCH(ScriptedAnswer, baseAnswer);
        QFETCH(QStringList, lines);
        DiagnosticsRig rig;
        rig.provider.enqueue(route, answer);
        rig.provider.enqueue(QStringLiteral("/"), baseAnswer);
        const PlaylistConfig config = m3u ? rig.m3u() : rig.xtream();

        QList<DiagnosticChecks> updates;
        const DiagnosticChecks checks = runDiagnostics(config, rig.environment(), &updates);
        QCOMPARE(checkLines(checks), withPort(lines, rig.provider.port()));
        // Each check was shown running before it was settled, and every settled one carries its time.
        QCOMPARE(updates.size(), 2 * checks.size());
        // Updates come in pairs, so check i is announced in update 2 * i, as the entry at index i
        // of that list. For the fourth check, i = 3, that is update 6, and six checks make 12
        // updates. While a check is running it must have neither text nor time.
        for (qsizetype i = 0; i < checks.size(); ++i) {
            const DiagnosticCheck& announced = updates.at(2 * i).at(i);
            QCOMPARE(announced.state, CheckState::running);
            QVERIFY(announced.detail.isEmpty());
            QVERIFY(!announced.elapsedMs);
            QVERIFY(checks.at(i).elapsedMs.has_value());
        }
        // The provider saw the player's User-Agent and the account its credentials.
        for (const RecordedRequest& request : rig.provider.requests())
            QCOMPARE(request.userAgent(), QByteArray("TiviMate/5.0.0 (Linux;Android 13) ExoPlayerLib/2.18.1"));
        // An M3U playlist has no login of its own, so the credentials are looked for just in the
        // account rows. Exactly one login is expected: a silent second try would count as another
        // connection to the provider.
        if (!m3u) {
            const QList<RecordedRequest> logins = rig.provider.requests(route);
            QCOMPARE(logins.size(), 1);
            QCOMPARE(logins.first().query.queryItemValue(QStringLiteral("username")), QStringLiteral("alice"));
            QCOMPARE(logins.first().query.queryItemValue(QStringLiteral("password")), QStringLiteral("s3cret"));
        }
    }

    // The rows end at the failed check: without internet there is one line, without an address
    // two. An empty server text means that the rig's own address is kept.
    void aDeadInternetOrNameEndsTheRun_data()
    {
        QTest::addColumn<bool>("internetUp");
        QTest::addColumn<LoopbackResolver::Mode>("resolver");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QStringList>("lines");

        using Mode = LoopbackResolver::Mode;
        QTest::newRow("no internet") << false << Mode::loopback << QString()
                                     << QStringList { QStringLiteral(
                                            "[FAIL] Internet connection — No internet — check Wi-Fi/Ethernet. "
                                            "Connection refused") };
        // A lookup that succeeds with an empty list has its own text, different from the row
        // below, where the lookup itself fails and its error is appended.
        QTest::newRow("host without an address")
            << true << Mode::noAddress << QString()
            << QStringList { internetPass,
                   QStringLiteral("[FAIL] Provider address (127.0.0.1) — Host did not resolve — check the URL "
                                  "spelling.") };
        QTest::newRow("host that does not resolve")
            << true << Mode::failure << QString()
            << QStringList { internetPass,
                   QStringLiteral("[FAIL] Provider address (127.0.0.1) — Cannot resolve \"127.0.0.1\". Provider "
                                  "down, wrong URL, or DNS blocked by ISP. Host not found") };
        // The 300 ms must agree with the lookup limit in the rig's default environment; changing
        // that limit changes this text.
        QTest::newRow("resolver that never answers")
            << true << Mode::silence << QString()
            << QStringList { internetPass,
                   QStringLiteral("[FAIL] Provider address (127.0.0.1) — Cannot resolve \"127.0.0.1\". Provider "
                                  "down, wrong URL, or DNS blocked by ISP. Timed out after 300 ms") };
        // A file path has no host, so the name of the check is left with empty parentheses and the
        // run stops before a lookup can be made.
        QTest::newRow("server text that is no web address")
            << true << Mode::loopback << QStringLiteral("/home/alice/channels.m3u")
            << QStringList { internetPass,
                   QStringLiteral("[FAIL] Provider address () — The server address is not a web address — check the "
                                  "URL spelling.") };
    }

    void aDeadInternetOrNameEndsTheRun()
    {
        QFETCH(bool, internetUp);
        QFETCH(LoopbackResolver::Mode, resolver);
        QFETCH(QString, server);
        QFETCH(QStringList, lines);
        DiagnosticsRig rig;
        rig.resolver->mode = resolver;
        DiagnosticsEnvironment environment = rig.environment();
        // Points the internet check at a port that refuses connections, which gives the
        // "Connection refused" at the end of the expected line.
        if (!internetUp)
            environment.internetPort = refusedPort();
        PlaylistConfig config = rig.xtream();
        if (!server.isEmpty())
            config.server = server;

        const DiagnosticChecks checks = runDiagnostics(config, environment);
        // No withPort here: the run ends before the port check, so none of these lines holds the
        // placeholder.
        QCOMPARE(checkLines(checks), lines);
        // Nothing further was asked of the provider, and no name of a failed internet was looked up.
        QCOMPARE(rig.provider.requestCount(), 0);
        if (!internetUp)
            QVERIFY(rig.resolver->asked.isEmpty());
    }

    // The kind selects the setup branch in the test below, so a new kind needs a branch there as
    // well. Each row lists six lines, because once the address is known a failed check no longer
    // stops the ones after it.
    void unreachableProvidersFailWithTheirOwnTextAndTheRunGoesOn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("refused port")
            << "refused"
            << QStringList { internetPass, addressPass,
                   QStringLiteral("[FAIL] Port %port reachable — Port %port blocked. Likely a firewall (Windows "
                                  "Defender / antivirus), the ISP blocking IPTV, or the provider is offline. Try a "
                                  "VPN. Connection refused"),
                   QStringLiteral("[FAIL] Provider server responds — Server not answering on HTTP. Firewall or "
                                  "provider issue. Connection refused"),
                   QStringLiteral("[FAIL] Account / login — Login failed — wrong URL or credentials, or provider "
                                  "down. Connection refused"),
                   databasePass };
        // The connection is accepted, so the port check passes; the checks that wait for an HTTP
        // answer are the ones that run into their limit.
        QTest::newRow("accepts and never answers")
            << "silent"
            << QStringList { internetPass, addressPass, portPass,
                   QStringLiteral("[FAIL] Provider server responds — Server not answering on HTTP. Firewall or "
                                  "provider issue. No answer: Timed out after 300 ms"),
                   QStringLiteral("[FAIL] Account / login — Login failed — wrong URL or credentials, or provider "
                                  "down. No answer: Timed out after 300 ms"),
                   databasePass };
        // Here the headers do arrive, so the text gives the status before it says that the rest
        // stopped coming.
        QTest::newRow("stalled body")
            << "stalled"
            << QStringList { internetPass, addressPass, portPass,
                   QStringLiteral("[FAIL] Provider server responds — Server not answering on HTTP. Firewall or "
                                  "provider issue. HTTP 200, but the answer stopped coming: Timed out after 300 ms"),
                   QStringLiteral("[FAIL] Account / login — Login failed — wrong URL or credentials, or provider "
                                  "down. HTTP 200, but the answer stopped coming: Timed out after 300 ms"),
                   databasePass };
        // The server check passes on the first answer, which is complete; the download check gets
        // the second one, with headers but no body.
        QTest::newRow("M3U playlist whose body never begins")
            << "m3u-silent-body"
            << QStringList { internetPass, addressPass, portPass, serverPass,
                   QStringLiteral("[FAIL] Playlist download — Playlist did not return M3U data."), databasePass };
        // The 8 bytes that arrive are the playlist's header line. They are enough for a pass, so
        // the download check does not need the whole playlist.
        QTest::newRow("M3U playlist that stalls after its first piece")
            << "m3u-stalled"
            << QStringList { internetPass, addressPass, portPass, serverPass,
                   QStringLiteral("[PASS] Playlist download — Playlist loads (Nms)"), databasePass };
        // The %sqlite marker stands for the message that SQLite adds, whose wording the test
        // leaves open. The 404 in the server line is what the provider gives for "/", as this kind
        // scripts just the account route.
        QTest::newRow("catalog database that cannot open")
            << "database"
            << QStringList { internetPass, addressPass, portPass, serverNotFound,
                   QStringLiteral("[PASS] Account / login — Active — ?/? connections in use (Nms)"),
                   QStringLiteral("[FAIL] Local database — Database failed to open — the app cannot store the "
                                  "catalog. %sqlite") };
    }

    void unreachableProvidersFailWithTheirOwnTextAndTheRunGoesOn()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, lines);
        DiagnosticsRig rig;
        PlaylistConfig config = rig.xtream();
        quint16 port = rig.provider.port();
        if (kind == QLatin1String("refused")) {
            // The local port is replaced too, so that withPort puts the refused port into the
            // expected lines and not the one the rig's provider listens on.
            port = refusedPort();
            config.server = QStringLiteral("http://127.0.0.1:%1/").arg(port);
        } else if (kind == QLatin1String("silent")) {
            // The delay of 60000 ms is far beyond the 300 ms limits, so the answer cannot come in
            // time even on a slow machine.
            rig.provider.setDefaultAnswer(ScriptedAnswer { .headerDelayMs = 60000 });
        } else if (kind == QLatin1String("stalled")) {
            // Sends 16 of 4096 bytes and then stops. The client has a status and a started body,
            // which is a different failure from no answer at all.
            rig.provider.setDefaultAnswer(ScriptedAnswer { .status = 200,
                .body = QByteArray(4096, '{'),
                .contentType = "application/json",
                .stallAfterBytes = 16 });
        } else if (kind.startsWith(QLatin1String("m3u"))) {
            // The base address is the playlist's own: its check takes the first answer, the download the second.
            config = rig.m3u();
            // With 0 the body stops before its first byte, with 8 right after the header line;
            // that is the only difference between the two M3U kinds.
            const qint64 stallAfter = kind == QLatin1String("m3u-stalled") ? 8 : 0;
            rig.provider.enqueue(QStringLiteral("/get.php"),
                QList<ScriptedAnswer> { ScriptedAnswer::text(playlistBody),
                    ScriptedAnswer { .status = 200, .body = playlistBody, .stallAfterBytes = stallAfter } });
        } else if (kind == QLatin1String("database")) {
            rig.provider.enqueue(QStringLiteral("/player_api.php"), ScriptedAnswer::json(R"({"status":"Active"})"));
            // A folder where the database file should be: SQLite cannot open it.
            QDir(rig.temp.folders().support).mkpath(CatalogDatabase::fileName);
        }

        const DiagnosticChecks checks = runDiagnostics(config, rig.environment());
        QStringList expected = withPort(lines, port);
        QStringList shown = checkLines(checks);
        if (kind == QLatin1String("database")) {
            // SQLite's own words follow the fixed text.
            QVERIFY(shown.last().startsWith(expected.last().remove(QStringLiteral("%sqlite"))));
            // The remove() above edited the expected line in place, so the marker is gone and this
            // compares with the fixed text alone: at least one more character has to follow it.
            QVERIFY(shown.last().size() > expected.last().size());
            // The last line has been checked by its beginning, so it is taken off both lists and
            // the other five are compared exactly.
            shown.removeLast();
            expected.removeLast();
        }
        QCOMPARE(shown, expected);
    }

    void theWholeRunEndsWithinItsBound()
    {
        // Every probe may wait a minute, but the run has two seconds: the probes still waiting when it is over fail
        // as timed out, and the run ends.
        DiagnosticsRig rig;
        // The answer would take 120 seconds, longer than the 60 seconds each single limit allows,
        // so just the limit for the whole run can end the wait early. runDiagnostics gives up
        // after 30 seconds, which makes a run without that limit fail the test.
        rig.provider.setDefaultAnswer(ScriptedAnswer { .headerDelayMs = 120000 });
        rig.resolver->mode = LoopbackResolver::Mode::loopback;
        DiagnosticsLimits limits;
        limits.run = milliseconds(2000);
        for (milliseconds* limit : { &limits.serverConnect, &limits.serverAnswer, &limits.accountConnect,
                 &limits.accountAnswer, &limits.port, &limits.lookup, &limits.internet })
            *limit = milliseconds(60000);

        const DiagnosticChecks checks = runDiagnostics(rig.xtream(), rig.environment(limits));
        const QStringList lines = checkLines(checks);
        // All six checks are still listed: running out of time makes the waiting checks fail but
        // does not cut the list short.
        QCOMPARE(lines.size(), 6);
        QVERIFY2(lines.at(3).startsWith(QStringLiteral("[FAIL] Provider server responds — Server not answering on "
                                                       "HTTP. Firewall or provider issue. No answer: Timed out")),
            qPrintable(lines.at(3)));
        QVERIFY2(
            lines.at(4).startsWith(QStringLiteral("[FAIL] Account / login — Login failed")), qPrintable(lines.at(4)));
        // The account check follows the server check, which has already used up the two seconds.
        // Its text is therefore tested just for the time-out, not for how far the request got.
        QVERIFY2(lines.at(4).contains(QStringLiteral("Timed out")), qPrintable(lines.at(4)));
        // The local database needs no network, and its check still passes after the time for the
        // run is over.
        QCOMPARE(lines.at(5), databasePass);
    }

    // Each row brings the secrets close to a different text: a status that is quoted, an error
    // body, a body cut off after 5 bytes, and playlist addresses that hold a token.
    void noPasswordTokenOrAddressReachesTheReportOrTheLog_data()
    {
        QTest::addColumn<bool>("m3u");
        QTest::addColumn<ScriptedAnswer>("answer");

        // A provider that echoes the address it was asked in its status, and one whose errors carry it.
        const QByteArray echo
            = R"({"user_info":{"status":"Banned at http://127.0.0.1/player_api.php?username=alice&password=Hunter2-pass"}})";
        QTest::newRow("status echoing the address") << false << ScriptedAnswer::json(echo);
        QTest::newRow("account refused") << false << ScriptedAnswer::withStatus(403, echo);
        QTest::newRow("account stalled") << false << ScriptedAnswer { .body = echo, .stallAfterBytes = 5 };
        QTest::newRow("playlist with a token") << true << ScriptedAnswer::text(playlistBody);
        QTest::newRow("playlist refused") << true << ScriptedAnswer::withStatus(403, "denied");
    }

    void noPasswordTokenOrAddressReachesTheReportOrTheLog()
    {
        QFETCH(bool, m3u);
        QFETCH(ScriptedAnswer, answer);
        DiagnosticsRig rig;
        // A default answer serves any route, so the base address and the account or playlist get
        // the same content.
        rig.provider.setDefaultAnswer(answer);
        const QString token = QStringLiteral("Tk9xA7Token");
        // The M3U address carries a token in its path and a password in its query, since hiding
        // query values alone would still show the token. The other kind of playlist has just the
        // password.
        const PlaylistConfig config = m3u ? rig.m3u(QStringLiteral("/playlist/") + token
                                          + QStringLiteral("/m3u?username=alice&password=Hunter2-pass"))
                                          : rig.xtream(QStringLiteral("Hunter2-pass"));

        const DiagnosticChecks checks = runDiagnostics(config, rig.environment());
        const QString report
            = buildDiagnosticsReport(checks, config, DiagnosticsReportHeader::forThisComputer(QStringLiteral("v")));
        // Makes sure the run went through to the end; a run that stopped early would leave out the
        // very lines that could show a secret.
        QCOMPARE(checks.size(), 6);
        // The host alone may be shown. It is the part of the address that support needs.
        QVERIFY(report.contains(QStringLiteral("Provider: 127.0.0.1\n")));
        for (const QString& text : { report, AppLog::memoryText() }) {
            // Looks for the first part of the password, so that a copy cut short in the middle is
            // found as well.
            QVERIFY2(!text.contains(QStringLiteral("Hunter2")), qPrintable(text));
            QVERIFY2(!text.contains(token), qPrintable(text));
            QVERIFY2(!text.contains(config.server), qPrintable(text));
            QVERIFY2(!text.contains(config.apiUrl()), qPrintable(text));
        }
    }

    // The helpers are called while the table is being filled, so a row already holds the finished
    // result and the test below just compares two texts.
    void helpersShortenErrorsAndReadExpiryDates_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");

        const QString longText = QString(200, QLatin1Char('x'));
        QTest::newRow("error prefix removed everywhere")
            << shortErrorText(QStringLiteral("Exception: outer Exception: inner")) << QStringLiteral("outer inner");
        // 200 characters are cut to 160 and an ellipsis is added, so the result has 161. The next
        // row fixes the border: exactly 160 stay as they are, without the ellipsis.
        QTest::newRow("error of 200 characters") << shortErrorText(longText) << QString(160, QLatin1Char('x')) + u'…';
        QTest::newRow("error of 160 characters kept")
            << shortErrorText(QString(160, QLatin1Char('y'))) << QString(160, QLatin1Char('y'));
        // The value counts seconds since 1970: 20519 days of 86400 seconds each, which is the
        // start of 2026-03-07 in UTC.
        QTest::newRow("expiry as text") << formatExpiryDate(Json("1772841600")) << QStringLiteral("2026-03-07");
        QTest::newRow("expiry as a number") << formatExpiryDate(Json(1772841600)) << QStringLiteral("2026-03-07");
        QTest::newRow("expiry 0") << formatExpiryDate(Json(0)) << QStringLiteral("?");
        QTest::newRow("expiry below 1") << formatExpiryDate(Json("-5")) << QStringLiteral("?");
        QTest::newRow("expiry not a number") << formatExpiryDate(Json("never")) << QStringLiteral("?");
        // The same value written as a floating-point number is not accepted: an expiry has to be
        // an integer or a text.
        QTest::newRow("expiry as a double") << formatExpiryDate(Json(1772841600.0)) << QStringLiteral("?");
    }

    void helpersShortenErrorsAndReadExpiryDates()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    // Without a port in the address the scheme decides, 443 for https and 80 for http. A port that
    // is written out wins over the scheme, as in the https row with 8080.
    void theProbedPortFollowsTheAddress_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port");
        QTest::newRow("https without a port") << "https://tv.example.test/" << 443;
        QTest::newRow("http without a port") << "http://tv.example.test" << 80;
        QTest::newRow("explicit port") << "https://tv.example.test:8080/" << 8080;
    }

    void theProbedPortFollowsTheAddress()
    {
        QFETCH(QString, server);
        QFETCH(int, port);
        // Needs no environment or rig, because providerPort() is worked out from the address and
        // no run is started.
        const ConnectionDiagnostics diagnostics(
            PlaylistConfig { QStringLiteral("p"), server, QStringLiteral("u"), QStringLiteral("p") });
        QCOMPARE(diagnostics.providerPort(), port);
    }

    void theReportListsEveryCheckUnderItsHeader()
    {
        DiagnosticChecks checks(3);
        checks[0] = { QStringLiteral("Internet connection"), CheckState::pass, QStringLiteral("Online (23ms)"), 23 };
        // The 5 ms must not show up in the expected report: a time is printed just where the
        // detail text already contains it, as in the check above.
        checks[1]
            = { QStringLiteral("Provider address (tv.example.test)"), CheckState::warn, QStringLiteral("odd"), 5 };
        // A check that is still running has no detail and no time. Its report line keeps the dash
        // and ends in a space, so a report copied in the middle of a run stays readable.
        checks[2] = { QStringLiteral("Port 8080 reachable"), CheckState::running, QString(), std::nullopt };
        const PlaylistConfig config { QStringLiteral("Home"), QStringLiteral("http://tv.example.test:8080/"),
            QStringLiteral("alice"), QStringLiteral("s3cret") };
        const DiagnosticsReportHeader header { QStringLiteral("Kelvora v1.4.0 (build 11) — faster start"),
            QStringLiteral("linux"), QStringLiteral("Debian GNU/Linux 12 (bookworm)") };
        // The whole text is compared, line breaks included. The address is reduced to its host,
        // without scheme or port, and the user name and password of the configuration do not
        // appear.
        QCOMPARE(buildDiagnosticsReport(checks, config, header),
            QStringLiteral("Kelvora diagnostics\n"
                           "Kelvora v1.4.0 (build 11) — faster start\n"
                           "Platform: linux Debian GNU/Linux 12 (bookworm)\n"
                           "Provider: tv.example.test\n"
                           "\n"
                           "[PASS] Internet connection — Online (23ms)\n"
                           "[WARN] Provider address (tv.example.test) — odd\n"
                           "[…] Port 8080 reachable — \n"));
        // This build names its own platform.
        QCOMPARE(DiagnosticsReportHeader::forThisComputer(QString()).platformName, QStringLiteral("linux"));
    }
};

// An application object without a GUI is enough: no widgets are made here, but sockets and timers
// need an event loop.
QTEST_GUILESS_MAIN(TestConnectionDiagnostics)
#include "tst_ConnectionDiagnostics.moc"
