/*
 * Checks how text typed or pasted as a playlist source is understood. detectPlaylistInput()
 * decides what kind of source it is, playlistTypeText() names that kind, and
 * parsePlaylistCredentials() pulls server, user name and password out of a link, or returns
 * nothing. Most of the rows pin down precedence, letter case and port handling, where a small
 * change in matching would alter the result.
 */
#include "core/input/PlaylistInput.h"

#include <QTest>

// Needed so that the enum can be stored in a test table column and fetched again.
Q_DECLARE_METATYPE(PlaylistType)

class TestPlaylistInput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void detectsWhatALineIs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<PlaylistType>("type");
        // The link also contains "type=m3u", so the get.php check has to win over the one for
        // playlist links. String literals are stored as QString, matching the column.
        QTest::newRow("get.php link") << "http://h:8080/get.php?username=a&password=b&type=m3u_plus"
                                      << PlaylistType::xtreamUrl;
        QTest::newRow("player api wins over m3u suffix")
            << "http://h/player_api.php?x=list.m3u" << PlaylistType::xtreamUrl;
        QTest::newRow("xmltv") << "http://h/xmltv.php" << PlaylistType::xtreamUrl;
        // Leading blanks are skipped before the header is looked for, and the stream link inside
        // the text must not turn it into a link.
        QTest::newRow("pasted m3u text") << "  #EXTM3U\n#EXTINF:-1,A\nhttp://x/1.ts" << PlaylistType::m3uContent;
        QTest::newRow("lower-case header is no m3u text") << "#extm3u" << PlaylistType::unknown;
        // The suffix is enough by itself: this row has a scheme other than http, and the next has
        // none.
        QTest::newRow(".m3u") << "ftp://h/list.m3u" << PlaylistType::m3uUrl;
        QTest::newRow(".m3u8") << "list.m3u8" << PlaylistType::m3uUrl;
        QTest::newRow("type=m3u") << "host/x?type=m3u_plus" << PlaylistType::m3uUrl;
        // Suffix matching is case-sensitive, and with no http or https scheme there is nothing
        // else to match.
        QTest::newRow("upper-case suffix") << "x/LIST.M3U" << PlaylistType::unknown;
        // An http(s) link with no other mark falls back to a playlist link.
        QTest::newRow("plain https") << "https://h/playlist" << PlaylistType::m3uUrl;
        QTest::newRow("three letters") << "abc" << PlaylistType::unknown;
        QTest::newRow("empty") << "   " << PlaylistType::unknown;
    }
    void detectsWhatALineIs()
    {
        QFETCH(QString, text);
        QFETCH(PlaylistType, type);
        QCOMPARE(detectPlaylistInput(text), type);
    }

    void typeTextNamesTheValue()
    {
        QCOMPARE(playlistTypeText(PlaylistType::m3uContent), QStringLiteral("PlaylistType.m3uContent"));
        QCOMPARE(playlistTypeText(PlaylistType::unknown), QStringLiteral("PlaylistType.unknown"));
    }

    void readsCredentials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        // The host is lower-cased in both name and server. The port stays in the server but is
        // left out of the name.
        QTest::newRow("query keeps a named port")
            << "http://Prov.Example:8080/get.php?username=u&password=p" << true << "prov.example"
            << "http://prov.example:8080"
            << "u"
            << "p";
        QTest::newRow("port 80 dropped") << "http://h:80/get.php?username=u&password=p" << true << "h"
                                         << "http://h"
                                         << "u"
                                         << "p";
        QTest::newRow("https default dropped") << "https://h/get.php?password=p&username=u" << true << "h"
                                               << "https://h"
                                               << "u"
                                               << "p";
        // 443 is not the default port for http, yet it is removed here too, so the rule does not
        // look at the scheme.
        QTest::newRow("443 dropped for any scheme") << "http://h:443/x?username=u&password=p" << true << "h"
                                                    << "http://h"
                                                    << "u"
                                                    << "p";
        // Values are decoded after the query is split: %26 becomes "&" without ending the user
        // name, %2B becomes "+", and a bare "+" becomes a blank.
        QTest::newRow("encoded values") << "http://h/get.php?username=a%26b&password=c%2Bd+e" << true << "h"
                                        << "http://h"
                                        << "a&b"
                                        << "c+d e";
        // In a path the two segments after "live" are the user name and the password; what follows
        // them is ignored.
        QTest::newRow("live path") << "https://h:2096/live/user1/pass1/123.ts" << true << "h"
                                   << "https://h:2096"
                                   << "user1"
                                   << "pass1";
        // Nothing has to follow the password, so three segments are enough.
        QTest::newRow("series path") << "http://h/series/u/p" << true << "h"
                                     << "http://h"
                                     << "u"
                                     << "p";
        // The leading segment is case-sensitive. The empty strings in rows without a result only
        // fill the columns and are not compared.
        QTest::newRow("Live with capital L") << "https://h/Live/u/p/1.ts" << false << ""
                                             << ""
                                             << ""
                                             << "";
        QTest::newRow("too few segments") << "http://h/live/u" << false << ""
                                          << ""
                                          << ""
                                          << "";
        QTest::newRow("only username") << "http://h/get.php?username=u" << false << ""
                                       << ""
                                       << ""
                                       << "";
        QTest::newRow("no link") << "abc" << false << ""
                                 << ""
                                 << ""
                                 << "";
        // Both credentials are present, but a port above 65535 makes the whole link invalid.
        QTest::newRow("broken link") << "http://h:99999999/get.php?username=u&password=p" << false << ""
                                     << ""
                                     << ""
                                     << "";
    }
    void readsCredentials()
    {
        QFETCH(QString, text);
        QFETCH(bool, found);
        const auto config = parsePlaylistCredentials(text);
        QCOMPARE(config.has_value(), found);
        // An empty optional must not be dereferenced, so rows without a result end here.
        if (!found)
            return;
        // QTEST fetches the named column itself and compares it, so these four columns need no
        // QFETCH.
        QTEST(config->name, "name");
        QTEST(config->server, "server");
        QTEST(config->username, "username");
        QTEST(config->password, "password");
    }
};

QTEST_GUILESS_MAIN(TestPlaylistInput)
#include "tst_PlaylistInput.moc"
