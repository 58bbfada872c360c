// What a provider receives for the addresses built from an account: the credentials arrive whole, whatever
// characters the password holds, through the HTTP client (API calls, downloads) and through libmpv (playback).
#include "core/records/playlists/PlaylistConfig.h"
#include "platform/http/HttpClient.h"
#include "playback/player/MpvPlayer.h"
#include "playback/player/PlayerOptions.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskWait.h"

#include <QtTest>

namespace {

// The request target's path, split at "/" and each segment decoded, as a provider reads it.
QStringList pathSegments(const QByteArray& target)
{
    // The query is cut off first, and the split comes before the decoding, so an encoded slash
    // stays inside its segment: "/live/alice/a%2Fb/17.ts" gives live, alice, a/b, 17.ts. Decoding
    // first would turn the password a/b into two segments.
    QByteArray path = target;
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    QStringList segments;
    for (const QByteArray& segment : path.split('/')) {
        // The slash that opens the target leaves an empty piece, which would shift the comparison
        // with the expected segments.
        if (!segment.isEmpty())
            segments.append(QUrl::fromPercentEncoding(segment));
    }
    return segments;
}

// Asks for the address; the answer does not matter, only what the provider saw.
void fetch(HttpClient& http, const QString& address)
{
    try {
        waitForTask(http.get(QUrl(address)));
    } catch (const std::exception&) {
    }
}

QList<MpvOption> silentOptions()
{
    // mpv's null outputs let playback run without a window or a sound device.
    QList<MpvOption> options = PlayerOptions::screenOptions(false, 2);
    options.append({ QStringLiteral("vo"), QStringLiteral("null") });
    options.append({ QStringLiteral("ao"), QStringLiteral("null") });
    return options;
}

} // namespace

class StreamAddressDeliveryTest : public QObject
{
    Q_OBJECT

private slots:
    void theProviderReceivesTheCredentialsWhole_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        // Left bare, the "#" would start a fragment, which is never sent, and the "&" would end
        // the value in a query: the provider would see s3cr&t in the path and s3cr in the query.
        QTest::newRow("a fragment mark") << "alice"
                                         << "s3cr&t#pw";
        QTest::newRow("a query mark") << "alice"
                                      << "what?now";
        QTest::newRow("a slash") << "alice"
                                 << "a/b";
        QTest::newRow("a percent sign") << "alice"
                                        << "100%sure";
        QTest::newRow("blanks") << "alice"
                                << "two words\tand a tab";
        QTest::newRow("a control character") << "alice" << QStringLiteral("bell\u0007");
        // A path may carry these bare, but in a query a bare "&" would cut the password to p, and
        // the "+" must come back as a plus, not as a blank.
        QTest::newRow("marks that stay as typed") << "al+ce"
                                                  << "p&q=r+s:@!$;,~'()*";
        QTest::newRow("letters beyond ASCII") << QStringLiteral("bénédicte") << QStringLiteral("пароль");
        QTest::newRow("a user name with a fragment mark") << "al#ce"
                                                          << "pw";
    }
    void theProviderReceivesTheCredentialsWhole()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        ScriptedHttpServer server;
        // With 404 for an answer nothing is ever played, and the player's attempt ends in the
        // error awaited at the end.
        server.setDefaultAnswer(ScriptedAnswer::withStatus(404));
        const PlaylistConfig config { QStringLiteral("n"), server.url(QStringLiteral("/")).toString(), username,
            password };
        HttpClient http;

        const QStringList movie { QStringLiteral("movie"), username, password, QStringLiteral("5.mkv") };
        fetch(http, config.movieStreamUrl(5, QStringLiteral("mkv")));
        QCOMPARE(pathSegments(server.requests().last().target), movie);
        fetch(http, config.liveStreamUrl(17));
        QCOMPARE(pathSegments(server.requests().last().target),
            QStringList({ QStringLiteral("live"), username, password, QStringLiteral("17.ts") }));
        fetch(http, config.episodeStreamUrl(9, QStringLiteral("mp4")));
        QCOMPARE(pathSegments(server.requests().last().target),
            QStringList({ QStringLiteral("series"), username, password, QStringLiteral("9.mp4") }));

        for (const QString& address : { config.apiUrl(), config.getPhpUrl() }) {
            fetch(http, address);
            const QUrlQuery query = server.requests().last().query;
            QCOMPARE(query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded), username);
            QCOMPARE(query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded), password);
        }

        // The player opens the address as it is built.
        const int before = server.requestCount();
        MpvPlayer player(silentOptions(), QStringLiteral("error"));
        // The spy is connected before the open, so an error raised early is still counted.
        QSignalSpy failed(&player, &PlayerBackend::errorOccurred);
        waitForTask(player.open(config.movieStreamUrl(5, QStringLiteral("mkv"))));
        QTRY_VERIFY_WITH_TIMEOUT(server.requestCount() > before, 10000);
        // The player may ask more than once; index "before" is its first request, since the count
        // was taken after the last fetch.
        QCOMPARE(pathSegments(server.requests().at(before).target), movie);
        // Waiting for the error shows that the refusal reached the player, and keeps player and
        // server alive until then.
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 10000);
    }
};

QTEST_GUILESS_MAIN(StreamAddressDeliveryTest)
#include "tst_StreamAddressDelivery.moc"
