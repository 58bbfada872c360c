/*
 * Checks how a watch history is cut down to one entry per show for continue watching. The table
 * feeds small histories to dedupeContinueWatching and compares the urls that remain, in order. A
 * last test installs a name rule and checks that it changes the key behind the grouping. Name
 * rules are shared by the whole process, so cleanup clears them after each test.
 */
#include "core/catalog/names/CatalogNameRules.h"
#include "shell/home/ContinueWatching.h"

#include <QTest>

namespace {

WatchHistoryEntry entry(const QString& title, const QString& url, qint64 seriesId = 0, bool completed = false)
{
    WatchHistoryEntry e;
    e.title = title;
    e.url = url;
    e.seriesId = seriesId;
    e.completed = completed;
    return e;
}

// Each entry in a history is told apart by its url, so this list shows both which entries were
// kept and their order.
QStringList urlsOf(const QList<WatchHistoryEntry>& entries)
{
    QStringList urls;
    for (const WatchHistoryEntry& e : entries)
        urls << e.url;
    return urls;
}

} // namespace

class TestContinueWatching : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { CatalogNameRules::clear(); }

    // Histories are newest first; the expected urls are the entries kept, in order.
    void keepsOneEntryPerShow_data()
    {
        QTest::addColumn<QList<WatchHistoryEntry>>("history");
        QTest::addColumn<QStringList>("kept");

        QTest::newRow("episodes of one show, newest kept")
            << QList { entry("Show - S01E02", "u2"), entry("Show - S01E01", "u1") } << QStringList { "u2" };
        QTest::newRow("season-episode without a dash, any case")
            << QList { entry("Show S02E10 Finale", "u2"), entry("show s01e01", "u1") } << QStringList { "u2" };
        QTest::newRow("episode word") << QList { entry("Show - Episode 4", "u4"), entry("Show - episode 3", "u3") }
                                      << QStringList { "u4" };
        // E05 and E04 have text after the number and group together, so u4 is dropped. "Show -
        // E03" ends at its number, is not read as an episode and stays.
        QTest::newRow("short episode form needs text after the number") << QList { entry("Show - E05 Part", "u5"),
            entry("Show - E04 Part", "u4"), entry("Show - E03", "u3") } << QStringList { "u5", "u3" };
        QTest::newRow("same series id, different titles") << QList { entry("Pilot", "a", 77), entry("Second", "b", 77),
            entry("Other", "c", 78) } << QStringList { "a", "c" };
        // Without a series id or an episode marker, an equal title is not enough to merge two
        // entries.
        QTest::newRow("films of one name stay apart by url")
            << QList { entry("Heat", "m1"), entry("Heat", "m2") } << QStringList { "m1", "m2" };
        QTest::newRow("the same url twice counts once")
            << QList { entry("Heat", "m1"), entry("Heat", "m1") } << QStringList { "m1" };
        // The completed b2 still stands for its show: it keeps first place and the unfinished b1
        // is dropped.
        QTest::newRow("completed entries stay, order of first appearance")
            << QList { entry("B - S01E02", "b2", 0, true), entry("A", "a"), entry("B - S01E01", "b1"), entry("C", "c") }
            << QStringList { "b2", "a", "c" };
        // Both titles name the same show, but only x has a series id, so the two do not match and
        // both stay.
        QTest::newRow("a series id wins over the title")
            << QList { entry("Show - S01E02", "x", 5), entry("Show - S01E01", "y") } << QStringList { "x", "y" };
    }
    void keepsOneEntryPerShow()
    {
        QFETCH(QList<WatchHistoryEntry>, history);
        QFETCH(QStringList, kept);
        QCOMPARE(urlsOf(dedupeContinueWatching(history)), kept);
    }

    void keysFollowTheNameRules()
    {
        // A rule that strips a provider tag makes two tagged episodes of one show share a key.
        CatalogNameRules::replace(
            { NameRule::compile(QStringLiteral("^\\[VIP\\]\\s*"), QStringLiteral("i"), QString()).value() });
        // The key is what remains once the rule has taken the tag and the episode marker is cut
        // off, in lower case.
        QCOMPARE(continueWatchingKey(entry("[VIP] Show - S01E02", "u2")), QStringLiteral("show"));
        // Only the first title has the tag, so u1 is dropped just because the rule applies before
        // the keys are compared.
        QCOMPARE(urlsOf(dedupeContinueWatching({ entry("[VIP] Show - S01E02", "u2"), entry("Show - S01E01", "u1") })),
            QStringList { "u2" });
    }
};

QTEST_GUILESS_MAIN(TestContinueWatching)
#include "tst_ContinueWatching.moc"
