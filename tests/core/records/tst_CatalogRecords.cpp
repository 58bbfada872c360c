#include "core/records/AccountInfo.h"
#include "core/records/Category.h"
#include "core/records/EpgProgram.h"
#include "core/records/Episode.h"
#include "core/records/LiveChannel.h"
#include "core/records/Movie.h"
#include "core/records/Series.h"
#include "core/records/fields/CountryPrefix.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

namespace {

Json parse(const char* text)
{
    return Json::parse(text);
}

qint64 localSecs(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 14), QTime(hour, minute)).toSecsSinceEpoch();
}

// Up to shorterThan - 1 characters drawn from alphabet.
QString randomText(QRandomGenerator& random, const QString& alphabet, int shorterThan)
{
    QString text;
    const int length = random.bounded(shorterThan);
    for (int i = 0; i < length; ++i)
        text += alphabet[random.bounded(alphabet.size())];
    return text;
}

} // namespace

class TestCatalogRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitsCountryPrefixes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("categoryCountry");
        QTest::addColumn<QString>("categoryDisplay");
        QTest::addColumn<QString>("channelCountry");
        QTest::addColumn<QString>("channelDisplay");
        QTest::newRow("pipes") << "|FR| Sport"
                               << "FR"
                               << "Sport"
                               << "FR"
                               << "Sport";
        QTest::newRow("brackets split only as a channel") << "[UK] News One"
                                                          << ""
                                                          << "[UK] News One"
                                                          << "UK"
                                                          << "News One";
        QTest::newRow("mixed pairing") << "[DE| Kino"
                                       << ""
                                       << "[DE| Kino"
                                       << "DE"
                                       << "Kino";
        QTest::newRow("anywhere, star dropped") << "Sport |AR| ★ Extra"
                                                << "AR"
                                                << "Extra"
                                                << "AR"
                                                << "Extra";
        QTest::newRow("other stars") << "|IT|✪Rai"
                                     << "IT"
                                     << "Rai"
                                     << "IT"
                                     << "Rai";
        QTest::newRow("only one star dropped") << "|IT| ★★ Rai"
                                               << "IT"
                                               << "★ Rai"
                                               << "IT"
                                               << "★ Rai";
        QTest::newRow("no code") << "  Plain name "
                                 << ""
                                 << "Plain name"
                                 << ""
                                 << "Plain name";
        QTest::newRow("empty code") << "|| Sport"
                                    << ""
                                    << "|| Sport"
                                    << ""
                                    << "|| Sport";
        QTest::newRow("non-ASCII code is no code") << "|É| Sport"
                                                   << ""
                                                   << "|É| Sport"
                                                   << ""
                                                   << "|É| Sport";
        QTest::newRow("first match wins") << "|A| x |B| y"
                                          << "A"
                                          << "x |B| y"
                                          << "A"
                                          << "x |B| y";
        QTest::newRow("code with nothing after") << "|FR|"
                                                 << ""
                                                 << "|FR|"
                                                 << ""
                                                 << "|FR|";
        QTest::newRow("code with blanks after") << "|FR|  "
                                                << "FR"
                                                << ""
                                                << "FR"
                                                << "";
    }

    void splitsCountryPrefixes()
    {
        QFETCH(QString, name);
        const CountryPrefix category = CountryPrefix::ofCategoryName(name);
        QTEST(category.country, "categoryCountry");
        QTEST(category.displayName, "categoryDisplay");
        const CountryPrefix channel = CountryPrefix::ofChannelName(name);
        QTEST(channel.country, "channelCountry");
        QTEST(channel.displayName, "channelDisplay");
    }

    // The split is a plain scan; it must find what the two patterns find, on names with every tricky part.
    void splitsLikeThePatterns()
    {
        const QRegularExpression category(QStringLiteral("\\|(\\w+)\\|\\s*[✪☆★✯]?\\s*(.+)"));
        const QRegularExpression channel(QStringLiteral("[\\|\\[](\\w+)[\\|\\]]\\s*[✪☆★✯]?\\s*(.+)"));
        const QString alphabet = QStringLiteral("||[]FR_9 \t\n\r★☆éx");
        QRandomGenerator random(1234);
        for (int round = 0; round < 20000; ++round) {
            const QString name = randomText(random, alphabet, 12);
            for (const bool asChannel : { false, true }) {
                const QRegularExpressionMatch match = (asChannel ? channel : category).match(name);
                const CountryPrefix expected = match.hasMatch()
                    ? CountryPrefix { match.captured(1), match.captured(2).trimmed() }
                    : CountryPrefix { QString(), name.trimmed() };
                const CountryPrefix actual
                    = asChannel ? CountryPrefix::ofChannelName(name) : CountryPrefix::ofCategoryName(name);
                if (actual.country != expected.country || actual.displayName != expected.displayName)
                    QFAIL(qPrintable(QStringLiteral("%1 form of \"%2\": got %3/%4, pattern gives %5/%6")
                                         .arg(asChannel ? "channel" : "category", name, actual.country,
                                             actual.displayName, expected.country, expected.displayName)));
                // The shown part alone, as lists of channels take it: the name part of a match, else nothing.
                if (asChannel
                    && CountryPrefix::shownPartOfChannelName(name)
                        != (match.hasMatch() ? expected.displayName : QString()))
                    QFAIL(qPrintable(QStringLiteral("shown part of \"%1\"").arg(name)));
            }
        }
    }

    void readsCategories()
    {
        const Category category
            = Category::fromJson(parse(R"({"category_id":12,"category_name":"|FR| Sport","parent_id":3})"));
        QCOMPARE(category, (Category { "12", "|FR| Sport", 3, "FR", "Sport" }));
        const Category empty = Category::fromJson(parse("{}"));
        QCOMPARE(empty, (Category { "", "", 0, "", "" }));
        const Category textId = Category::fromJson(parse(R"({"category_id":"7","parent_id":null})"));
        QCOMPARE(textId.id, QStringLiteral("7"));
        // Providers quote numbers and name categories by numbers.
        const Category quoted
            = Category::fromJson(parse(R"({"category_id":"8","category_name":2024,"parent_id":"3"})"));
        QCOMPARE(quoted, (Category { "8", "2024", 3, "", "2024" }));
    }

    void rejectsMalformedRecords_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("json");
        QTest::newRow("category parent_id of letters") << "category"
                                                       << R"({"parent_id":"3a"})";
        QTest::newRow("category parent_id as double") << "category"
                                                      << R"({"parent_id":3.5})";
        // An item without an id above 0 is malformed (quoted digits read as the number: see tst_PlaylistClient).
        QTest::newRow("channel without stream_id") << "channel"
                                                   << R"({"name":"x"})";
        QTest::newRow("channel stream_id as double") << "channel"
                                                     << R"({"stream_id":5.0})";
        QTest::newRow("channel stream_id 0") << "channel"
                                             << R"({"stream_id":0})";
        QTest::newRow("channel icon as boolean") << "channel"
                                                 << R"({"stream_id":1,"stream_icon":false})";
        QTest::newRow("movie stream_id of other text") << "movie"
                                                       << R"({"stream_id":"5a"})";
        QTest::newRow("movie extension as list") << "movie"
                                                 << R"({"stream_id":1,"container_extension":[4]})";
        QTest::newRow("series with a negative id") << "series"
                                                   << R"({"series_id":-9})";
        QTest::newRow("series backdrop with a number") << "series"
                                                       << R"({"series_id":1,"backdrop_path":["a",1]})";
        QTest::newRow("series backdrop as text") << "series"
                                                 << R"({"series_id":1,"backdrop_path":"a"})";
        QTest::newRow("series release_date as object") << "series"
                                                       << R"({"series_id":1,"release_date":{"y":2001}})";
        QTest::newRow("episode info as text") << "episode"
                                              << R"({"info":"x"})";
        QTest::newRow("episode num of letters") << "episode"
                                                << R"({"episode_num":"three"})";
        QTest::newRow("episode info as a list with items") << "episode"
                                                           << R"({"info":[{"plot":"p"}]})";
        QTest::newRow("episode plot as list") << "episode"
                                              << R"({"info":{"plot":[1]}})";
        QTest::newRow("account status as number") << "account"
                                                  << R"({"user_info":{"status":1}})";
        QTest::newRow("account user_info as text") << "account"
                                                   << R"({"user_info":"x"})";
    }

    void rejectsMalformedRecords()
    {
        QFETCH(QString, kind);
        QFETCH(QString, json);
        const Json value = Json::parse(json.toStdString());
        if (kind == u"category")
            QVERIFY_THROWS_EXCEPTION(JsonReadError, Category::fromJson(value));
        else if (kind == u"channel")
            QVERIFY_THROWS_EXCEPTION(JsonReadError, LiveChannel::fromJson(value));
        else if (kind == u"movie")
            QVERIFY_THROWS_EXCEPTION(JsonReadError, Movie::fromJson(value));
        else if (kind == u"series")
            QVERIFY_THROWS_EXCEPTION(JsonReadError, Series::fromJson(value));
        else if (kind == u"episode")
            QVERIFY_THROWS_EXCEPTION(JsonReadError, Episode::fromJson(value));
        else
            QVERIFY_THROWS_EXCEPTION(JsonReadError, AccountInfo::fromJson(value));
    }

    void readsLiveChannels_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("isAdult");
        QTest::addColumn<bool>("hasArchive");
        QTest::addColumn<qint64>("archiveDays");
        QTest::newRow("numbers") << R"({"is_adult":1,"tv_archive":1,"tv_archive_duration":7})" << true << true
                                 << qint64(7);
        QTest::newRow("strings") << R"({"is_adult":"1","tv_archive":"1","tv_archive_duration":"7"})" << false << false
                                 << qint64(7);
        QTest::newRow("letters") << R"({"tv_archive_duration":"seven"})" << false << false << qint64(0);
        QTest::newRow("booleans are not the number 1")
            << R"({"is_adult":true,"tv_archive":2})" << false << false << qint64(0);
        QTest::newRow("double is not a whole number text")
            << R"({"tv_archive_duration":7.5})" << false << false << qint64(0);
        QTest::newRow("nulls") << R"({"is_adult":null,"tv_archive":null,"tv_archive_duration":null})" << false << false
                               << qint64(0);
    }

    void readsLiveChannels()
    {
        QFETCH(QString, json);
        Json item = Json::parse(json.toStdString());
        item["stream_id"] = 1;
        const LiveChannel channel = LiveChannel::fromJson(item);
        QTEST(channel.isAdult, "isAdult");
        QTEST(channel.hasArchive, "hasArchive");
        QTEST(channel.archiveDays, "archiveDays");
    }

    void readsAWholeChannel()
    {
        const char* json = R"({"num":1,"name":"[UK] BBC One","stream_type":"live","stream_id":101,)"
                           R"("stream_icon":"http://i/1.png","epg_channel_id":"bbc1.uk","category_id":"4"})";
        const LiveChannel channel = LiveChannel::fromJson(parse(json));
        QCOMPARE(channel,
            (LiveChannel { 101, "[UK] BBC One", "http://i/1.png", "bbc1.uk", "4", false, false, 0, "UK", "BBC One" }));
        QCOMPARE(channel.shownName(), QStringLiteral("BBC One"));
    }

    void readsMovies()
    {
        const Movie movie = Movie::fromJson(
            parse(R"({"stream_id":5,"name":"Subway Stories MULTI","rating":7.5,"category_id":3,"tmdb":603})"));
        QCOMPARE(movie.containerExtension, QStringLiteral("mp4"));
        QCOMPARE(movie.rating, QStringLiteral("7.5"));
        QCOMPARE(movie.categoryId, QStringLiteral("3"));
        QCOMPARE(movie.tmdbId, std::optional<QString>(QStringLiteral("603")));
        QCOMPARE(movie.trailer, std::nullopt);
        QVERIFY(movie.multiAudio);
        QVERIFY(movie.hasSubtitles);

        const Movie plain = Movie::fromJson(
            parse(R"({"stream_id":6,"name":"film vostfr","trailer":null,"tmdb":"","container_extension":"mkv"})"));
        QCOMPARE(plain.containerExtension, QStringLiteral("mkv"));
        QCOMPARE(plain.tmdbId, std::optional<QString>(QString()));
        QVERIFY(!plain.multiAudio);
        QVERIFY(plain.hasSubtitles);
        const Movie dual = Movie::fromJson(parse(R"({"stream_id":7,"name":"Dual truefrench"})"));
        QVERIFY(dual.multiAudio);
    }

    // The tags are looked for without upper-casing the name into a new string; the answers must be those of the
    // upper-cased name, also for every character whose upper case brings ASCII letters ("ſub" is "SUB", "ßUB" is
    // "SSUB") and for names that merely come close.
    void suggestsTracksLikeTheUpperCasedName()
    {
        const QStringList multiAudio { "MULTI", "DUAL", "TRUEFRENCH" };
        const QStringList subtitles { "VOST", "SUB" };
        const auto expected = [](const QString& name, const QStringList& words) {
            const QString upper = name.toUpper();
            return std::any_of(words.begin(), words.end(), [&](const QString& word) { return upper.contains(word); });
        };
        const auto differs = [&](const QString& name) {
            return Movie::nameSuggestsMultiAudio(name) != expected(name, multiAudio)
                || Movie::nameSuggestsSubtitles(name) != expected(name, subtitles);
        };
        const auto failure = [](const QString& name) {
            return QStringLiteral("\"%1\" read differently from its upper case").arg(name).toUtf8();
        };
        // Each character whose upper case holds ASCII, put into every word at every place, standing for none, one
        // or all of the letters its upper case gives.
        for (char32_t point = 0x80; point <= 0x10FFFF; ++point) {
            if (point >= 0xD800 && point <= 0xDFFF)
                continue;
            const QString character = QString::fromUcs4(&point, 1);
            const QString upper = character.toUpper();
            if (std::none_of(upper.begin(), upper.end(), [](QChar c) { return c.unicode() < 0x80; }))
                continue;
            for (const QString& word : multiAudio + subtitles) {
                for (qsizetype at = 0; at <= word.size(); ++at) {
                    for (qsizetype replaced = 0; replaced <= upper.size() && at + replaced <= word.size(); ++replaced) {
                        const QString name = word.left(at) + character + word.mid(at + replaced);
                        for (const QString& variant : { name, name.toLower(), u'x' + name + u'x' }) {
                            if (differs(variant))
                                QFAIL(failure(variant).constData());
                        }
                    }
                }
            }
        }
        const QString alphabet = QStringLiteral("MULTIDAVOSBmultidavosb éÉıſßﬅ-");
        QRandomGenerator random(99);
        for (int round = 0; round < 20000; ++round) {
            const QString name = randomText(random, alphabet, 10);
            if (differs(name))
                QFAIL(failure(name).constData());
        }
    }

    void readsSeries()
    {
        const Series onlyCamel = Series::fromJson(
            parse(R"({"series_id":9,"releaseDate":"2020-01-01","backdrop_path":["a","b"],"youtube_trailer":"xyz"})"));
        QCOMPARE(onlyCamel.releaseDate, QStringLiteral("2020-01-01"));
        QCOMPARE(onlyCamel.backdropPaths, (QStringList { "a", "b" }));
        QCOMPARE(onlyCamel.youtubeTrailer, std::optional<QString>(QStringLiteral("xyz")));
        const Series both = Series::fromJson(parse(R"({"series_id":"10","release_date":"1999","releaseDate":"2020"})"));
        QCOMPARE(both.releaseDate, QStringLiteral("1999"));
        QCOMPARE(both.seriesId, 10); // a quoted id reads as the number
        const Series nullFirst
            = Series::fromJson(parse(R"({"series_id":11,"release_date":null,"releaseDate":"2020"})"));
        QCOMPARE(nullFirst.releaseDate, QStringLiteral("2020"));
    }

    void readsEpisodes()
    {
        QCOMPARE(Episode::fromJson(parse("5")), std::nullopt);
        QCOMPARE(Episode::fromJson(parse("null")), std::nullopt);
        const auto episode = Episode::fromJson(
            parse(R"({"id":"1201","episode_num":3,"title":"Pilot","info":{"plot":"p","duration":"00:42:00"}})"));
        QVERIFY(episode);
        QCOMPARE(*episode, (Episode { "1201", 3, "Pilot", "mp4", "p", "00:42:00" }));
        const auto bare = Episode::fromJson(parse(R"({"id":77,"info":null})"));
        QCOMPARE(bare->id, QStringLiteral("77"));
        QCOMPARE(bare->plot, QString());
        // Quoted numbers, numeric titles and PHP's empty map for the details.
        const auto quoted = Episode::fromJson(parse(R"({"id":"5","episode_num":"12","title":1984,"info":[]})"));
        QCOMPARE(*quoted, (Episode { "5", 12, "1984", "mp4", "", "" }));
    }

    void decodesEpgText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("base64") << "TmV3cw=="
                                << "News";
        QTest::newRow("plain word that is not base64 of UTF-8") << "News"
                                                                << "News";
        QTest::newRow("plain word that is base64 of UTF-8") << "Kids" << QString::fromUtf8("*'l");
        QTest::newRow("base64 of non-UTF-8 bytes") << "/w=="
                                                   << "/w==";
        QTest::newRow("accented UTF-8") << "w4l0w6k=" << QString::fromUtf8("Été");
        QTest::newRow("blanks are not base64") << "Le journal"
                                               << "Le journal";
        QTest::newRow("unpadded") << "TmV3cw"
                                  << "TmV3cw";
        QTest::newRow("non-Latin-1 text") << QString::fromUtf8("新闻新闻") << QString::fromUtf8("新闻新闻");
        QTest::newRow("empty") << ""
                               << "";
    }

    void decodesEpgText()
    {
        QFETCH(QString, text);
        QTEST(decodeEpgText(text), "shown");
    }

    void readsProgrammes()
    {
        const Json json = { { "id", 4711 }, { "epg_id", "x" }, { "title", "TmV3cw==" }, { "lang", "en" },
            { "start_timestamp", std::to_string(localSecs(10, 0)) }, { "stop_timestamp", localSecs(11, 0) } };
        const EpgProgram program = EpgProgram::fromJson(json);
        QCOMPARE(program.id, QStringLiteral("4711"));
        QCOMPARE(program.title, QStringLiteral("News"));
        QCOMPARE(program.description, QString());
        QCOMPARE(program.timeRangeLabel(), QStringLiteral("10:00 - 11:00"));
        QCOMPARE(program.duration(), std::chrono::hours(1));
        const QDateTime at1015 = QDateTime::fromSecsSinceEpoch(localSecs(10, 15));
        QVERIFY(program.isAiring(at1015));
        QCOMPARE(program.progress(at1015), 0.25);
        for (const QDateTime& edge : { program.start, program.end }) {
            QVERIFY(!program.isAiring(edge));
            QCOMPARE(program.progress(edge), 0.0);
        }

        const EpgProgram morning { {}, {}, {}, QDateTime::fromSecsSinceEpoch(localSecs(9, 5)),
            QDateTime::fromSecsSinceEpoch(localSecs(9, 30)) };
        QCOMPARE(morning.timeRangeLabel(), QStringLiteral("09:05 - 09:30"));
        const EpgProgram empty { {}, {}, {}, morning.start, morning.start };
        QVERIFY(!empty.isAiring(morning.start));
        QCOMPARE(empty.progress(morning.start.addSecs(1)), 0.0);

        const EpgProgram unknown = EpgProgram::fromJson(parse(R"({"start_timestamp":"soon"})"));
        QCOMPARE(unknown.start.toSecsSinceEpoch(), 0);
    }

    void readsAccounts()
    {
        const AccountInfo wrapped = AccountInfo::fromJson(parse(
            R"({"user_info":{"username":"u","status":"Active","exp_date":"1767225600","max_connections":"2","active_cons":1,"allowed_output_formats":["m3u8","ts"]},"server_info":{}})"));
        QCOMPARE(wrapped.status, QStringLiteral("Active"));
        QCOMPARE(wrapped.expiresAt, std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(1767225600)));
        QCOMPARE(wrapped.maxConnections, 2);
        QCOMPARE(wrapped.activeConnections, 1);

        const AccountInfo bare = AccountInfo::fromJson(parse(R"({"status":"Expired","exp_date":null})"));
        QCOMPARE(bare.status, QStringLiteral("Expired"));
        QCOMPARE(bare.expiresAt, std::nullopt);
        QCOMPARE(bare.maxConnections, 1);
        const AccountInfo zero = AccountInfo::fromJson(parse(R"({"exp_date":"0"})"));
        QCOMPARE(zero.expiresAt, std::nullopt);
        // Fields it does not keep may come in any shape.
        const AccountInfo loose = AccountInfo::fromJson(
            parse(R"({"user_info":{"username":12345,"status":"Active","allowed_output_formats":"ts"}})"));
        QCOMPARE(loose.status, QStringLiteral("Active"));
    }
};

QTEST_GUILESS_MAIN(TestCatalogRecords)
#include "tst_CatalogRecords.moc"
