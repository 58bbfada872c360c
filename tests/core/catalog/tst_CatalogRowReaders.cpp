/*
 * Checks how catalog rows, given as pairs of column name and value, turn into movies, series,
 * channels and categories. One test feeds null columns and expects an empty or default value in
 * their place. The other feeds a value of the wrong type and expects an exception, not a silent
 * conversion.
 */
#include "core/catalog/CatalogRowReaders.h"

#include <QTest>

class TestCatalogRowReaders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nullColumnsTakeEmptyValues()
    {
        CatalogRow movieRow { { "stream_id", qint64(11) }, { "name", "Film" }, { "container_ext", QVariant() },
            { "tmdb_id", QVariant() }, { "icon", QVariant() } };
        const Movie movie = movieFromRow(movieRow);
        QCOMPARE(movie.streamId, 11);
        // A null container_ext is the one null column here that takes a real default, mp4; the
        // null icon just becomes an empty string.
        QCOMPARE(movie.containerExtension, QStringLiteral("mp4"));
        QVERIFY(!movie.tmdbId);
        QCOMPARE(movie.icon, QString());

        // A series written without a tmdb id holds "" and reads back with an empty one, not none.
        const Series series = seriesFromRow(
            { { "series_id", qint64(20) }, { "name", "Show" }, { "cast_info", "A, B" }, { "tmdb_id", QString("") } });
        QCOMPARE(series.tmdbId, QString(""));
        QCOMPARE(series.cast, QStringLiteral("A, B"));

        const LiveChannel channel
            = liveChannelFromRow({ { "stream_id", QVariant() }, { "name", "News" }, { "epg_id", "bbc" } });
        QCOMPARE(channel.streamId, 0);
        QCOMPARE(channel.epgChannelId, QStringLiteral("bbc"));

        const Category category
            = categoryFromRow({ { "id", "ag1:5" }, { "name", "News" }, { "parent_id", QVariant() } });
        QCOMPARE(category.id, QStringLiteral("ag1:5"));
        QCOMPARE(category.parentId, 0);
    }

    void aValueOfAnotherTypeFailsTheRead()
    {
        QVERIFY_THROWS_EXCEPTION(AppException, movieFromRow({ { "stream_id", "ten" } }));
        QVERIFY_THROWS_EXCEPTION(AppException, seriesFromRow({ { "name", qint64(3) } }));
        // Text that would parse as a number must still fail: the read goes by the type of the
        // value, not by what it could convert to.
        QVERIFY_THROWS_EXCEPTION(AppException, categoryFromRow({ { "parent_id", "0" } }));
    }
};

QTEST_GUILESS_MAIN(TestCatalogRowReaders)
#include "tst_CatalogRowReaders.moc"
