// The series reads of the library over a real catalog file: finding a series by a title's name, and one stored
// column of a series.

#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/CatalogTables.h"
#include "core/catalog/SeriesTable.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"

#include <QTest>

#include <optional>

namespace {

// Builds a series with just the fields these tests read. The category is the same for every one,
// and the cover stays empty unless given.
Series series(qint64 id, const QString& name, const QString& cover = {})
{
    Series item;
    item.seriesId = id;
    item.name = name;
    item.cover = cover;
    item.categoryId = QStringLiteral("3");
    return item;
}

} // namespace

// All tests read one catalog that is filled once, so they must not change it.
class SeriesTableTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the database, which lives in its support folder, so it is destroyed after
    // it.
    TempAppFolders m_temp;
    std::unique_ptr<CatalogDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<CatalogDatabase>(m_temp.folders().support);
        const SeriesList stored { series(
                                      1, QStringLiteral("Breaking Bad"), QStringLiteral("http://127.0.0.1:9/bb.jpg")),
            series(2, QStringLiteral("100 Days of Love")), series(3, QStringLiteral("50 50 Club")),
            series(4, QStringLiteral("Love, Death & Robots")), series(5, QStringLiteral("Spider-Man Unlimited")) };
        // Waits for the batch to finish, since the tests read the rows right away.
        waitForTask(m_database->runBatch(CatalogTables::seriesBatch(stored)));
    }
    void cleanupTestCase() { m_database.reset(); }

    void findsASeriesByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<qint64>("found"); // 0: none

        QTest::newRow("the whole name") << QStringLiteral("breaking bad") << QStringList() << qint64(1);
        QTest::newRow("part of a name") << QStringLiteral("breaking") << QStringList() << qint64(1);
        // The stored name is "Spider-Man Unlimited", so the hyphen has to match the blank.
        QTest::newRow("a hyphen read as a blank") << QStringLiteral("spider man") << QStringList() << qint64(5);
        // "love robots" is no unbroken part of "Love, Death & Robots"; only the separate words can
        // find series 4.
        QTest::newRow("every word, apart")
            << QStringLiteral("love robots") << QStringList { QStringLiteral("love"), QStringLiteral("robots") }
            << qint64(4);
        // Series 4 holds "robots", but a single word must not be enough once the name itself has
        // failed to match.
        QTest::newRow("one word is not enough")
            << QStringLiteral("robots love") << QStringList { QStringLiteral("robots") } << qint64(0);
        // As a LIKE wildcard, the percent sign would let "100% love" match "100 Days of Love",
        // which is stored as series 2.
        QTest::newRow("a percent sign is a letter")
            << QStringLiteral("100% love") << QStringList { QStringLiteral("100%"), QStringLiteral("love") }
            << qint64(0);
        // As a LIKE wildcard, the underscore would stand for the blank in "50 50 Club" and find
        // series 3.
        QTest::newRow("an underscore is a letter") << QStringLiteral("50_50") << QStringList() << qint64(0);
        QTest::newRow("nothing like it") << QStringLiteral("the wire") << QStringList { QStringLiteral("wire") }
                                         << qint64(0);
    }
    void findsASeriesByName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, words);
        QFETCH(qint64, found);
        const std::optional<qint64> id = waitForTask(SeriesTable::findIdByName(*m_database, name, words));
        // No result counts as 0, which cannot be mistaken for a hit because the stored ids start
        // at 1.
        QCOMPARE(id.value_or(0), found);
    }

    void readsOneColumn()
    {
        using Column = SeriesTable::Column;
        QCOMPARE(waitForTask(SeriesTable::columnOf(*m_database, Column::name, 1)), QStringLiteral("Breaking Bad"));
        QCOMPARE(waitForTask(SeriesTable::columnOf(*m_database, Column::cover, 1)),
            QStringLiteral("http://127.0.0.1:9/bb.jpg"));
        // An id that is not stored gives nullopt, which is distinct from an empty column.
        QCOMPARE(waitForTask(SeriesTable::columnOf(*m_database, Column::name, 42)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(SeriesTableTest)
#include "tst_SeriesTable.moc"
