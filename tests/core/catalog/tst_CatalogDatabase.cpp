/*
 * Tests CatalogDatabase on real SQLite files, each test in a temporary folder of its own: creating
 * and upgrading the schema, queries and bound values, batches, streamed batches, and what happens
 * when the database or the whole process goes away in the middle of work. Calls on the database
 * return tasks, which the tests either wait for at once or hold while they issue more, to check
 * the order of execution. RawDb opens the same file beside the class, to prepare old files and
 * inspect results. The program has a second mode, a batch writer that the last test starts as a
 * child process and kills.
 */
#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/sqlite/SqliteStatement.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <cstring>
#include <memory>

namespace {

// Listed in the order of creation, because the first-run test compares them with sqlite_master
// sorted by rowid.
const QStringList kTables = { QStringLiteral("series"), QStringLiteral("movies"), QStringLiteral("live"),
    QStringLiteral("categories"), QStringLiteral("epg") };
// Also in creation order; the upgrade test sorts a copy, as it reads the names alphabetically.
const QStringList kIndexes
    = { QStringLiteral("idx_series_clean"), QStringLiteral("idx_movies_clean"), QStringLiteral("idx_live_clean"),
          QStringLiteral("idx_series_cat"), QStringLiteral("idx_movies_cat"), QStringLiteral("idx_live_cat"),
          QStringLiteral("idx_categories_type"), QStringLiteral("idx_epg_channel"), QStringLiteral("idx_epg_time") };

// A raw connection for building fixture files of older versions and for looking at what the app wrote.
class RawDb
{
public:
    // sqlite3_open takes a UTF-8 path and creates the file if there is none, which is how the
    // fixtures come into being.
    explicit RawDb(const QString& path) { sqlite3_open(path.toUtf8().constData(), &m_db); }
    // SQLite refuses to close a connection that still has unfinalised statements, so scalar and
    // column keep theirs as locals that end before the connection does.
    ~RawDb() { sqlite3_close(m_db); }
    sqlite3* handle() const { return m_db; }
    void exec(const QString& sql) { SqliteStatement::exec(m_db, sql); }
    // Gives the first column of the first row, or an invalid QVariant when the query has no rows.
    QVariant scalar(const QString& sql)
    {
        SqliteStatement statement(m_db, sql);
        return statement.step() ? statement.value(0) : QVariant();
    }
    QStringList column(const QString& sql)
    {
        SqliteStatement statement(m_db, sql);
        QStringList values;
        while (statement.step())
            values.append(statement.value(0).toString());
        return values;
    }

private:
    sqlite3* m_db = nullptr;
};

// Must name the file CatalogDatabase itself uses inside the support folder, or the fixtures and
// the class would work on different files.
QString dbPath(const TempAppFolders& temp)
{
    return QDir(temp.folders().support).filePath(QStringLiteral("iptv.db"));
}

// Replaces the whole movies table: the DELETE comes first, then count inserts with rising ids.
// With "old-" and 5 the rows are old-0 to old-4 with ids 1 to 5. The prefix tells later which
// batch a row came from.
CatalogBatch movieBatch(const QString& prefix, int count, qint64 firstId = 1)
{
    CatalogBatch batch;
    batch.add(QStringLiteral("DELETE FROM movies"));
    const QString insert = QStringLiteral("INSERT OR REPLACE INTO movies (stream_id, name, clean_name, icon, rating, "
                                          "category_id, container_ext, tmdb_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < count; ++i) {
        const QString name = prefix + QString::number(i);
        // The null QStrings for icon and tmdb_id are stored as empty texts; a column gets NULL
        // from an empty QVariant.
        batch.add(insert,
            { firstId + i, name, name.toLower(), QString(), QStringLiteral("7.1"), QStringLiteral("3"),
                QStringLiteral("mkv"), QString() });
    }
    return batch;
}

// The same replacement for live, with ids from 1. The old rows are deleted in place, unlike in
// movieRefill.
CatalogBatch liveBatch(const QString& prefix, int count)
{
    CatalogBatch batch;
    batch.add(QStringLiteral("DELETE FROM live"));
    const QString insert = QStringLiteral("INSERT OR REPLACE INTO live (stream_id, name, clean_name, icon, "
                                          "category_id, epg_id) VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < count; ++i) {
        const QString name = prefix + QString::number(i);
        batch.add(insert, { i + 1, name, name.toLower(), QString(), QStringLiteral("1"), QString() });
    }
    return batch;
}

// A batch that refills movies whole as the sync does: the rows go into a new table, which then takes the old
// one's place.
CatalogBatch movieRefill(const QString& prefix, int count)
{
    CatalogBatch batch;
    for (const QString& sql : CatalogDatabase::beginRefillStatements(QStringLiteral("movies")))
        batch.add(sql);
    // The inserts must name the refill table. The statements before the loop prepare it and those
    // after the loop put it in place of movies, so the order of the three parts matters.
    const QString insert = QStringLiteral("INSERT OR REPLACE INTO %1 (stream_id, name, clean_name) VALUES (?, ?, ?)")
                               .arg(CatalogDatabase::refillTableName(QStringLiteral("movies")));
    for (int i = 0; i < count; ++i) {
        const QString name = prefix + QString::number(i);
        batch.add(insert, { i + 1, name, name.toLower() });
    }
    for (const QString& sql : CatalogDatabase::endRefillStatements(QStringLiteral("movies")))
        batch.add(sql);
    return batch;
}

// Child mode: replaces the movies table (refilled as the sync does) and the live table (deleted, then filled)
// with large "new" batches, then reports "done".
int runBatchWriter(int argc, char** argv)
{
    // The waits below need an application object, and main has already checked that argv[2], the
    // support folder, is there.
    QCoreApplication app(argc, argv);
    CatalogDatabase db(QString::fromLocal8Bit(argv[2]));
    waitForTask(db.open());
    std::fputs("writing\n", stdout);
    // Output to a pipe is buffered, so without the flush the parent would not see the line in time
    // to act on it.
    std::fflush(stdout);
    // Both batches are issued before either is waited for, so the channels follow the movies
    // without a pause. Each is a transaction of its own, which allows the movies to be new while
    // the channels are still old.
    auto movies = db.runBatch(movieRefill(QStringLiteral("new-"), 80000));
    auto live = db.runBatch(liveBatch(QStringLiteral("new-"), 30000));
    waitForTask(std::move(movies));
    // Printed once the movies batch has ended, so the parent can tell that from here on only the
    // channels are at stake.
    std::fputs("movies\n", stdout);
    std::fflush(stdout);
    waitForTask(std::move(live));
    std::fputs("done\n", stdout);
    std::fflush(stdout);
    // Keeps the process alive with the database open, so that it ends by the parent's kill and not
    // by an orderly close.
    QThread::sleep(60);
    return 0;
}

} // namespace

class TestCatalogDatabase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstRunCreatesEmptySchema()
    {
        TempAppFolders temp;
        CatalogDatabase db(temp.folders().support);
        // Nothing opens the database explicitly: the first call does it and creates the file.
        // False means that there are no catalog rows.
        QCOMPARE(waitForTask(db.countRows()), false);
        QVERIFY(QFile::exists(dbPath(temp)));

        // Sorting sqlite_master by rowid gives the tables in the order they were created.
        const CatalogRows tables = waitForTask(
            db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid")));
        QStringList tableNames;
        for (const CatalogRow& row : tables)
            tableNames.append(row.value(QStringLiteral("name")).toString());
        QCOMPARE(tableNames, kTables);

        // Indexes that SQLite makes by itself for key constraints have no SQL text, so the
        // condition leaves just those created by a statement.
        const CatalogRows indexes = waitForTask(db.query(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid")));
        QStringList indexNames;
        for (const CatalogRow& row : indexes)
            indexNames.append(row.value(QStringLiteral("name")).toString());
        QCOMPARE(indexNames, kIndexes);

        for (const QString& table : kTables) {
            const CatalogRows count = waitForTask(db.query(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table));
            QCOMPARE(count.first().value(QStringLiteral("n")).toLongLong(), 0);
        }
        const CatalogRows version = waitForTask(db.query(QStringLiteral("PRAGMA user_version")));
        // A new file is stamped with the current schema version at once, so the next open has no
        // upgrade to run.
        QCOMPARE(version.first().value(QStringLiteral("user_version")).toInt(), 4);

        // The columns in the order the readers and writers expect.
        const CatalogRows columns = waitForTask(db.query(QStringLiteral("PRAGMA table_info(series)")));
        QStringList names;
        for (const CatalogRow& row : columns)
            names.append(row.value(QStringLiteral("name")).toString());
        QCOMPARE(names,
            QStringList({ "series_id", "name", "clean_name", "cover", "plot", "cast_info", "genre", "rating",
                "category_id", "tmdb_id" }));
    }

    // Versions 1 and 2 lose their rows because their tables lack columns such as clean_name; from
    // version 3 on the rows survive.
    void upgradesOlderFiles_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("rowsKept");
        QTest::newRow("version 1 starts empty") << 1 << false;
        QTest::newRow("version 2 starts empty") << 2 << false;
        QTest::newRow("version 3 keeps its catalog and gains the guide") << 3 << true;
        // Its rows and tables stay, but the version number is set back to 4, as the check after
        // the upgrade shows.
        QTest::newRow("a newer file is used as it is") << 5 << true;
    }

    void upgradesOlderFiles()
    {
        QFETCH(int, version);
        QFETCH(bool, rowsKept);
        TempAppFolders temp;
        {
            // The block closes this connection before CatalogDatabase opens the file, so the two
            // never hold it together.
            RawDb raw(dbPath(temp));
            if (version <= 2) {
                // The early shape: no clean names, categories keyed by id alone.
                raw.exec("CREATE TABLE series (series_id INTEGER PRIMARY KEY, name TEXT NOT NULL, cover TEXT)");
                raw.exec("CREATE TABLE movies (stream_id INTEGER PRIMARY KEY, name TEXT NOT NULL, icon TEXT)");
                raw.exec("CREATE TABLE live (stream_id INTEGER PRIMARY KEY, name TEXT NOT NULL, icon TEXT)");
                raw.exec("CREATE TABLE categories (id TEXT PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL)");
                raw.exec("INSERT INTO movies VALUES (7, 'Old movie', NULL)");
                raw.exec("INSERT INTO live VALUES (8, 'Old channel', NULL)");
            } else {
                // Version 3 is today's catalog without the guide; a newer file has everything.
                CatalogDatabase::onCreate(raw.handle());
                // Dropping a table drops its indexes too, so the upgrade has to bring back both
                // the guide table and its indexes.
                if (version == 3)
                    raw.exec("DROP TABLE epg");
                raw.exec("INSERT INTO movies (stream_id, name, clean_name) VALUES (7, 'Old movie', 'old movie')");
                raw.exec("INSERT INTO live (stream_id, name, clean_name) VALUES (8, 'Old channel', 'old channel')");
            }
            raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        }

        {
            CatalogDatabase db(temp.folders().support);
            // This call opens the file and so runs the upgrade. It returns true if the old movie
            // and channel are still there.
            QCOMPARE(waitForTask(db.countRows()), rowsKept);
        }
        {
            RawDb raw(dbPath(temp));
            // The expected end state is the same for all four starting versions: version 4, five
            // tables and the full set of indexes. Only the row count differs.
            QCOMPARE(raw.scalar("PRAGMA user_version").toInt(), 4);
            QCOMPARE(raw.column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
                QStringList({ "categories", "epg", "live", "movies", "series" }));
            QCOMPARE(
                raw.column("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"),
                [] {
                    // The copy is sorted because kIndexes is constant and in creation order, while
                    // the query sorts by name.
                    QStringList sorted = kIndexes;
                    sorted.sort();
                    return sorted;
                }());
            QCOMPARE(raw.scalar("SELECT COUNT(*) FROM movies").toInt(), rowsKept ? 1 : 0);
            // Whatever the file held before, today's writers fit it.
            raw.exec("INSERT INTO categories (id, name, clean_name, type) VALUES ('1', 'News', 'news', 'live')");
            raw.exec("INSERT INTO epg (id, epg_id, title, start, end) VALUES ('a', 'bbc', 'News', 1, 2)");
        }
    }

    void anInterruptedUpgradeRunsAgain()
    {
        // A version 1 file whose upgrade cannot finish (a view blocks re-creating a table) stays at version 1.
        TempAppFolders temp;
        {
            RawDb raw(dbPath(temp));
            raw.exec("CREATE TABLE movies (stream_id INTEGER PRIMARY KEY, name TEXT NOT NULL)");
            // This one-column epg table is what the upgrade fails on, so open ends with a
            // SqliteError.
            raw.exec("CREATE TABLE epg (x)");
            raw.exec("PRAGMA user_version = 1");
        }
        {
            CatalogDatabase db(temp.folders().support);
            // The task carries the exception, so it is thrown where the task is waited for.
            QVERIFY_THROWS_EXCEPTION(SqliteError, waitForTask(db.open()));
            // No connection is kept after a failed open: the next call tries again and fails the same way.
            QVERIFY_THROWS_EXCEPTION(SqliteError, waitForTask(db.countRows()));
        }
        // The file still has version 1 and exactly the two tables it began with. An upgrade
        // therefore takes effect as a whole or not at all, and a later open starts again from the
        // same state.
        RawDb raw(dbPath(temp));
        QCOMPARE(raw.scalar("PRAGMA user_version").toInt(), 1);
        QCOMPARE(raw.column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
            QStringList({ "epg", "movies" }));
    }

    void openFailsWithoutSupportFolderAndRecovers()
    {
        TempAppFolders temp;
        // SQLite creates a missing file but not a missing folder, so opening fails until mkpath
        // has run.
        const QString folder = QDir(temp.root()).filePath(QStringLiteral("later"));
        CatalogDatabase db(folder);
        QVERIFY_THROWS_EXCEPTION(SqliteError, waitForTask(db.open()));
        QVERIFY(QDir().mkpath(folder));
        // The same object is used again: a failed open must not stop later calls from trying once
        // more.
        QCOMPARE(waitForTask(db.countRows()), false);
    }

    // Fills movies, categories and the guide with one call each, so that clearing can be checked
    // table by table.
    void clearCatalogKeepsTheGuide()
    {
        TempAppFolders temp;
        CatalogDatabase db(temp.folders().support);
        waitForTask(db.runBatch(movieBatch(QStringLiteral("m"), 3)));
        waitForTask(db.execute(QStringLiteral("INSERT INTO epg (id, epg_id, title, start, end) VALUES (?, ?, ?, ?, ?)"),
            { QStringLiteral("p1"), QStringLiteral("bbc.uk"), QStringLiteral("News"), 100, 200 }));
        waitForTask(
            db.execute(QStringLiteral("INSERT INTO categories (id, name, clean_name, type) VALUES (?, ?, ?, ?)"),
                { QStringLiteral("5"), QStringLiteral("News"), QStringLiteral("news"), QStringLiteral("live") }));
        QCOMPARE(waitForTask(db.countRows()), true);

        waitForTask(db.clearCatalog());
        QCOMPARE(waitForTask(db.countRows()), false);
        // Categories need a query of their own, because countRows does not look at them and would
        // return false even if they were left behind.
        QCOMPARE(waitForTask(db.query(QStringLiteral("SELECT * FROM categories"))).size(), 0);
        const CatalogRows guide = waitForTask(db.query(QStringLiteral("SELECT * FROM epg")));
        // The guide entry is matched to channels by epg_id and is not part of what clearCatalog
        // removes.
        QCOMPARE(guide.size(), 1);
        QCOMPARE(guide.first().value(QStringLiteral("title")).toString(), QStringLiteral("News"));
    }

    void countRowsIgnoresCategories_data()
    {
        QTest::addColumn<QString>("insert");
        QTest::addColumn<bool>("hasRows");
        // Categories without any item do not count as a catalog, so the answer here is false; one
        // row in any of the three item tables makes it true.
        QTest::newRow("categories only")
            << "INSERT INTO categories (id, name, clean_name, type) VALUES ('1', 'a', 'a', 'vod')" << false;
        QTest::newRow("one series") << "INSERT INTO series (series_id, name, clean_name) VALUES (1, 'a', 'a')" << true;
        QTest::newRow("one movie") << "INSERT INTO movies (stream_id, name, clean_name) VALUES (1, 'a', 'a')" << true;
        QTest::newRow("one channel") << "INSERT INTO live (stream_id, name, clean_name) VALUES (1, 'a', 'a')" << true;
    }

    void countRowsIgnoresCategories()
    {
        QFETCH(QString, insert);
        QFETCH(bool, hasRows);
        TempAppFolders temp;
        CatalogDatabase db(temp.folders().support);
        waitForTask(db.execute(insert));
        QCOMPARE(waitForTask(db.countRows()), hasRows);
    }

    // Providers number categories separately for each type, so the key is id and type together. Id
    // 12 may exist once as live and once as vod.
    void oneCategoryIdPerType()
    {
        TempAppFolders temp;
        CatalogDatabase db(temp.folders().support);
        const QString insert = QStringLiteral(
            "INSERT OR REPLACE INTO categories (id, name, clean_name, type, parent_id) VALUES (?, ?, ?, ?, ?)");
        CatalogBatch batch;
        batch.add(insert,
            { QStringLiteral("12"), QStringLiteral("News"), QStringLiteral("news"), QStringLiteral("live"), 0 });
        batch.add(insert,
            { QStringLiteral("12"), QStringLiteral("Drama"), QStringLiteral("drama"), QStringLiteral("vod"), 0 });
        // Same id and type as Drama, so INSERT OR REPLACE overwrites that row and leaves News
        // alone.
        batch.add(insert,
            { QStringLiteral("12"), QStringLiteral("Dramas"), QStringLiteral("dramas"), QStringLiteral("vod"), 0 });
        waitForTask(db.runBatch(std::move(batch)));
        const CatalogRows rows
            = waitForTask(db.query(QStringLiteral("SELECT name, type FROM categories ORDER BY type")));
        // Three inserts leave two rows. Sorted by type, live comes before vod, so News is first
        // and Dramas second.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value(QStringLiteral("name")).toString(), QStringLiteral("News"));
        QCOMPARE(rows.at(1).value(QStringLiteral("name")).toString(), QStringLiteral("Dramas"));
    }

    void valuesRoundTripThroughBoundParameters()
    {
        TempAppFolders temp;
        CatalogDatabase db(temp.folders().support);
        // The quote and the DROP TABLE would end the statement early if the text were pasted into
        // the SQL; as a bound value it is only data.
        const QString hostile = QStringLiteral("Bobby'); DROP TABLE movies; -- ☆ é");
        waitForTask(db.execute(
            QStringLiteral(
                "INSERT INTO movies (stream_id, name, clean_name, icon, container_ext) VALUES (?, ?, ?, ?, ?)"),
            { qint64(4'900'000'123LL), hostile, QString(), QVariant(), QStringLiteral("mkv") }));
        // The text is bound in the condition as well, so the row is found only if it was stored
        // unchanged.
        const CatalogRows rows
            = waitForTask(db.query(QStringLiteral("SELECT * FROM movies WHERE name = ?"), { hostile }));
        QCOMPARE(rows.size(), 1);
        const CatalogRow& row = rows.first();
        // The id is above 4'294'967'295, so a path that cut it to 32 bits would return 605'032'827
        // instead.
        QCOMPARE(row.value(QStringLiteral("stream_id")).toLongLong(), 4'900'000'123LL);
        QCOMPARE(row.value(QStringLiteral("name")).toString(), hostile);
        // A null QString is an empty text, so NOT NULL columns accept records with empty names.
        QCOMPARE(row.value(QStringLiteral("clean_name")).typeId(), QMetaType::QString);
        // An empty QVariant, in contrast to a null QString, is stored as NULL.
        QVERIFY(row.value(QStringLiteral("icon")).isNull());
    }

    // Rows encoded before they reach the database store every text byte for byte as binding it as a QString
    // does: plain, accented, three-byte and four-byte characters, empty and null texts, a NUL inside, and broken
    // surrogates (left to SQLite's own conversion).
    void encodedRowsStoreTextsAsBoundTextsDo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QStringLiteral("News 24 [HD]");
        QTest::newRow("accents and scripts") << QStringLiteral("Chaîne Généraliste · قناة الأخبار · 新闻频道");
        // This character is the pair d83c dfac in UTF-16 and four bytes in UTF-8. The rows with
        // broken surrogates below use the same two halves.
        QTest::newRow("a pair of surrogates") << QStringLiteral("Film 🎬 2019");
        QTest::newRow("empty") << QStringLiteral("");
        QTest::newRow("null") << QString();
        // The length has to be passed along with such a text, since a reader that stops at the
        // first NUL would store just "a".
        QTest::newRow("a NUL inside") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
        QTest::newRow("a lone high surrogate") << QString(QStringLiteral("x") + QChar(0xd83c) + QStringLiteral("y"));
        QTest::newRow("a lone low surrogate at the end") << QString(QStringLiteral("x") + QChar(0xdfac));
        // The first half stands alone while the second forms a valid pair with the low half after
        // it, so an encoder must not take the two high halves for a pair.
        QTest::newRow("two high surrogates") << QString(QString(QChar(0xd83c)) + QChar(0xd83c) + QChar(0xdfac));
    }

    void encodedRowsStoreTextsAsBoundTextsDo()
    {
        QFETCH(QString, text);
        TempAppFolders temp;
        CatalogDatabase db(temp.folders().support);
        const QString insert
            = QStringLiteral("INSERT INTO movies (stream_id, name, clean_name, icon) VALUES (?, ?, ?, ?)");
        // Row 1 is the reference, with the text bound as a QString in all three text columns. Row
        // 2 gets the same text in encoded form.
        waitForTask(db.execute(insert, { 1, text, text, text }));
        // Four is the number of columns: values are added one after another, and one integer
        // followed by three texts makes a full row.
        EncodedRows rows(4);
        rows.addInteger(2);
        for (int i = 0; i < 3; ++i)
            rows.addText(text);
        // Column 0 is the integer id, so the loop starts at 1. Turning an encoded value back into
        // a QVariant must give the original text.
        for (int column = 1; column < 4; ++column)
            QCOMPARE(rows.variantOf(rows.row(0)[column]).toString(), text);
        CatalogBatch batch;
        batch.addRows(insert, std::move(rows));
        waitForTask(db.runBatch(std::move(batch)));

        // hex() shows the stored bytes themselves, so a difference cannot be hidden by decoding
        // them on the way back. The id is used for sorting but not selected, as it would make the
        // two rows differ.
        const CatalogRows stored = waitForTask(db.query(QStringLiteral(
            "SELECT typeof(name) AS type, hex(name) AS name, hex(clean_name) AS clean, hex(icon) AS icon FROM movies "
            "ORDER BY stream_id")));
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(1), stored.at(0));
        // An empty or null text must also be stored as text and not as NULL or a blob.
        QCOMPARE(stored.at(0).value(QStringLiteral("type")).toString(), QStringLiteral("text"));
    }

    void aFailedInsertRollsBackItsBatchAndCarriesTheCode()
    {
        TempAppFolders temp;
        CatalogDatabase db(temp.folders().support);
        waitForTask(db.runBatch(movieBatch(QStringLiteral("old-"), 5)));

        // By the time the bad row is reached, the DELETE and three good inserts have run, so there
        // is something to roll back.
        CatalogBatch batch = movieBatch(QStringLiteral("new-"), 3);
        batch.add(QStringLiteral("INSERT INTO movies (stream_id, name, clean_name) VALUES (?, ?, ?)"),
            { 99, QVariant(), QStringLiteral("x") });
        // Caught by hand because the fields of the error are checked, not just its type.
        try {
            waitForTask(db.runBatch(std::move(batch)));
            QFAIL("the insert of a NULL name should fail");
        } catch (const SqliteError& error) {
            // The extended code names the kind of constraint: 1299 here, whose low byte is the
            // general SQLITE_CONSTRAINT, 19.
            QCOMPARE(error.extendedCode(), SQLITE_CONSTRAINT_NOTNULL);
            QVERIFY2(error.message().contains(QStringLiteral("NOT NULL constraint failed: movies.name")),
                qPrintable(error.message()));
            // text() is the message with a prefix for display, while message() is SQLite's own
            // wording.
            QVERIFY(error.text().startsWith(QStringLiteral("Exception: ")));
        }
        const CatalogRows rows = waitForTask(db.query(QStringLiteral("SELECT name FROM movies ORDER BY stream_id")));
        QCOMPARE(rows.size(), 5);
        // The old rows are back with their names, so the DELETE was undone along with the inserts.
        QCOMPARE(rows.first().value(QStringLiteral("name")).toString(), QStringLiteral("old-0"));
        // The connection is usable afterwards: the failed transaction did not stay open.
        waitForTask(db.runBatch(movieBatch(QStringLiteral("new-"), 2)));
        QCOMPARE(waitForTask(db.query(QStringLiteral("SELECT * FROM movies"))).size(), 2);
    }

    void aRunOfRowsIsWrittenInOrderAndRolledBackWhole()
    {
        // A table's inserts made row by row while the batch is written: in order, between the statements added
        // before and after them, and all undone with the rest when one row fails.
        TempAppFolders temp;
        CatalogDatabase db(temp.folders().support);
        waitForTask(db.runBatch(movieBatch(QStringLiteral("old-"), 5)));
        const QString insert
            = QStringLiteral("INSERT OR REPLACE INTO movies (stream_id, name, clean_name) VALUES (?, ?, ?)");
        // Makes the same batch with a row that fails at a chosen index. Rows are numbered 0 to
        // 999, so -1 matches none and the batch succeeds.
        const auto batchFailingAt = [&](qsizetype failingRow) {
            CatalogBatch batch;
            batch.add(QStringLiteral("DELETE FROM movies"));
            // The arguments are the number of rows, the number of columns and a function that
            // fills one row's values. It runs later, while the batch is written, so failingRow is
            // captured by value.
            batch.addRows(insert, 1000, 3, [failingRow](qsizetype row, QVariant* values) {
                values[0] = qint64(row + 1);
                // The empty QVariant becomes NULL, which the name column rejects.
                values[1] = row == failingRow ? QVariant() : QVariant(QStringLiteral("film %1").arg(row));
                values[2] = QStringLiteral("clean %1").arg(row);
            });
            // Has an effect only if row 999, whose id is 1000, is already in the table, so it
            // proves that the statement runs after the rows.
            batch.add(QStringLiteral("UPDATE movies SET icon = 'after' WHERE stream_id = 1000"));
            return batch;
        };

        // A run of rows counts by its rows: 1 DELETE, 1000 inserts and 1 UPDATE make 1002.
        QCOMPARE(batchFailingAt(-1).size(), 1002);
        // Rows 0 to 699 are already written when row 700 fails; they and the DELETE are undone,
        // which leaves the five old rows.
        QVERIFY_THROWS_EXCEPTION(SqliteError, waitForTask(db.runBatch(batchFailingAt(700))));
        QCOMPARE(waitForTask(db.query(QStringLiteral("SELECT * FROM movies"))).size(), 5);

        waitForTask(db.runBatch(batchFailingAt(-1)));
        const CatalogRows rows = waitForTask(
            db.query(QStringLiteral("SELECT stream_id, name, clean_name, icon FROM movies ORDER BY rowid")));
        QCOMPARE(rows.size(), 1000);
        QCOMPARE(rows.at(0).value(QStringLiteral("name")).toString(), QStringLiteral("film 0"));
        QCOMPARE(rows.at(999).value(QStringLiteral("stream_id")).toLongLong(), 1000);
        QCOMPARE(rows.at(999).value(QStringLiteral("clean_name")).toString(), QStringLiteral("clean 999"));
        QCOMPARE(rows.at(999).value(QStringLiteral("icon")).toString(), QStringLiteral("after"));
    }

    // A table written piece by piece while its rows are still being made: pieces arriving in any order are written
    // in theirs, as one transaction that no other statement sees half-done, and any ending short of the commit
    // leaves the table as it was.
    void aStreamedBatchIsOneTransactionInPieceOrder_data()
    {
        // Each case names how the stream ends and the ids the table must hold afterwards: 101 to
        // 130 from three pieces of ten, or the old 1 to 5.
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QList<qint64>>("ids");
        const QList<qint64> old { 1, 2, 3, 4, 5 };
        QList<qint64> all;
        for (qint64 id = 101; id <= 130; ++id)
            all.append(id);
        QTest::newRow("finished") << "finish" << all;
        QTest::newRow("aborted") << "abort" << old;
        QTest::newRow("a failing row") << "fail" << old;
        QTest::newRow("finished before any piece") << "nothing" << old;
    }

    void aStreamedBatchIsOneTransactionInPieceOrder()
    {
        QFETCH(QString, ending);
        QFETCH(QList<qint64>, ids);
        TempAppFolders temp;
        CatalogDatabase db(temp.folders().support);
        waitForTask(db.runBatch(movieBatch(QStringLiteral("old-"), 5)));
        const QString insert
            = QStringLiteral("INSERT OR REPLACE INTO movies (stream_id, name, clean_name) VALUES (?, ?, ?)");
        // Piece n holds ids 101 + 10n to 110 + 10n; the first deletes the old rows.
        const auto piece = [&](int n, bool failing = false) {
            CatalogBatch batch;
            if (n == 0)
                batch.add(QStringLiteral("DELETE FROM movies"));
            batch.addRows(insert, 10, 3, [n, failing](qsizetype row, QVariant* values) {
                values[0] = qint64(101 + 10 * n + row);
                // In piece 1 this is the row with id 101 + 10 + 5 = 116, so the failure comes
                // after a complete piece and half of another.
                values[1] = failing && row == 5 ? QVariant() : QVariant(QStringLiteral("film"));
                values[2] = QStringLiteral("film");
            });
            return batch;
        };
        const QString idsInOrder = QStringLiteral("SELECT stream_id FROM movies ORDER BY rowid");
        const auto idsOf = [](const CatalogRows& rows) {
            QList<qint64> values;
            for (const CatalogRow& row : rows)
                values.append(row.first().toLongLong());
            return values;
        };

        std::shared_ptr<CatalogBatchStream> stream = db.openBatchStream();
        if (ending == QLatin1String("nothing")) {
            // finish takes the total number of pieces. With 0 there is nothing to write, and
            // written() still completes.
            stream->finish(0);
            waitForTask(stream->written());
            QCOMPARE(idsOf(waitForTask(db.query(idsInOrder))), ids);
            return;
        }
        // Piece 2 is handed over first but has to wait. Written on arrival, its ids 121 to 130
        // would be removed by the DELETE in piece 0.
        stream->add(2, piece(2));
        stream->add(0, piece(0));
        // Asked while the transaction is open: it runs after the stream has ended, never inside it.
        QCoro::Task<CatalogRows> askedMeanwhile = db.query(idsInOrder);
        // Fills the gap between the two pieces already added, so that piece 2 can follow.
        stream->add(1, piece(1, ending == QLatin1String("fail")));
        if (ending == QLatin1String("abort"))
            stream->abort();
        else
            stream->finish(3);
        if (ending == QLatin1String("fail")) {
            // The error of a row made inside the stream reaches the caller through written(), and
            // isStopped() then tells a producer that more pieces are pointless.
            QVERIFY_THROWS_EXCEPTION(SqliteError, waitForTask(stream->written()));
            QVERIFY(stream->isStopped());
        } else {
            // An aborted stream completes here without an exception, just like a finished one.
            waitForTask(stream->written());
        }
        // The query issued in the middle gives the same ids as the one issued now. It saw neither
        // the emptied table nor a part of the new rows.
        QCOMPARE(idsOf(waitForTask(std::move(askedMeanwhile))), ids);
        QCOMPARE(idsOf(waitForTask(db.query(idsInOrder))), ids);
    }

    void aDatabaseClosedUnderAnOpenStreamRollsItBack()
    {
        TempAppFolders temp;
        // Declared outside the block so that it outlives the database and can still be asked for
        // its state.
        std::shared_ptr<CatalogBatchStream> stream;
        {
            CatalogDatabase db(temp.folders().support);
            waitForTask(db.runBatch(movieBatch(QStringLiteral("old-"), 5)));
            stream = db.openBatchStream();
            CatalogBatch first;
            first.add(QStringLiteral("DELETE FROM movies"));
            // Piece 0 alone would empty the table, so the rows found at the end show that it was
            // rolled back.
            stream->add(0, std::move(first));
            // Never finished: closing the database must not wait for the rest.
        }
        // The handle stays valid after the database has gone, and reports that nothing more will
        // be written.
        QVERIFY(stream->isStopped());
        CatalogDatabase reopened(temp.folders().support);
        QCOMPARE(waitForTask(reopened.query(QStringLiteral("SELECT * FROM movies"))).size(), 5);
    }

    void aBadStatementCarriesSqlitesMessage()
    {
        TempAppFolders temp;
        CatalogDatabase db(temp.folders().support);
        try {
            waitForTask(db.query(QStringLiteral("SELECT * FROM no_such_table")));
            QFAIL("expected a failure");
        } catch (const SqliteError& error) {
            // A statement that cannot be prepared has the plain SQLITE_ERROR code, so the useful
            // part is the message, which names the table.
            QCOMPARE(error.extendedCode(), SQLITE_ERROR);
            QVERIFY(error.message().contains(QStringLiteral("no such table: no_such_table")));
        }
    }

    void statementsRunInTheOrderIssued()
    {
        // Several callers start work without waiting for one another; each batch is whole when the next runs.
        TempAppFolders temp;
        CatalogDatabase db(temp.folders().support);
        // Large enough to be still in progress when the next two calls are made.
        auto first = db.runBatch(movieBatch(QStringLiteral("a-"), 20000));
        auto count = db.query(QStringLiteral("SELECT COUNT(*) AS n FROM movies"));
        auto second = db.runBatch(movieBatch(QStringLiteral("b-"), 10));
        // Waited for in the reverse order on purpose: what counts is the order of the calls, not
        // the order in which results are collected.
        waitForTask(std::move(second));
        waitForTask(std::move(first));
        // The count runs between the batches, so it sees all 20000 rows of the first and none of
        // the replacement by the second.
        QCOMPARE(waitForTask(std::move(count)).first().value(QStringLiteral("n")).toInt(), 20000);
        QCOMPARE(waitForTask(db.query(QStringLiteral("SELECT * FROM movies"))).size(), 10);
    }

    // The database's thread does not idle for the rest of the session once its statements are done (it would be
    // one more thread for the program to end when it leaves); the next statement gets a thread again and finds
    // the same connection with what the earlier ones wrote.
    void theDatabaseThreadEndsWhenIdleAndTheNextStatementRunsOnAnother()
    {
        // Linux keeps one directory per thread of the process under this path, so the number of
        // entries is the number of live threads.
        const auto liveThreads = [] {
            return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        };
        TempAppFolders temp;
        // Taken before the database exists, as the count to which the process must return.
        const qsizetype before = liveThreads();
        CatalogDatabase db(temp.folders().support);
        waitForTask(db.runBatch(movieBatch(QStringLiteral("a-"), 10)));
        // The thread ends some time after its last statement, so the count is polled for up to 30
        // seconds instead of compared once.
        QTRY_COMPARE_WITH_TIMEOUT(liveThreads(), before, 30000);
        const CatalogRows rows = waitForTask(db.query(QStringLiteral("SELECT COUNT(*) AS n FROM movies")));
        QCOMPARE(rows.first().value(QStringLiteral("n")).toInt(), 10);
        // The thread started for the second statement has to end as well, not just the first one.
        QTRY_COMPARE_WITH_TIMEOUT(liveThreads(), before, 30000);
    }

    // A screen's read that takes two steps (open, then query) is torn down with the database while its first
    // step runs: it ends with an error at that step and never reaches into the freed database for the second.
    void aReadThatOutlivesItsDatabaseEndsWithAnErrorAndTouchesItNoMore()
    {
        TempAppFolders temp;
        // Held by pointer so that the test can destroy it while a read is under way.
        auto db = std::make_unique<CatalogDatabase>(temp.folders().support);
        waitForTask(db->runBatch(movieBatch(QStringLiteral("m-"), 5000)));
        bool secondStepIssued = false;
        // The coroutine gets what it needs as parameters and captures nothing, since its frame
        // keeps parameters but not the captures of a lambda.
        auto twoSteps = [](CatalogDatabase& database, bool& issued) -> QCoro::Task<CatalogRows> {
            // Long enough that it is still running when the database goes.
            co_await database.query(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                                   "WHERE x < 300000) SELECT COUNT(*) FROM n"));
            // Reached only if the first step returned normally; an exception from co_await skips
            // it.
            issued = true;
            co_return co_await database.query(QStringLiteral("SELECT COUNT(*) FROM movies"));
        };
        // A QCoro task starts running when it is created, so the long query is already issued when
        // the next line destroys the database.
        QCoro::Task<CatalogRows> reading = twoSteps(*db, secondStepIssued);
        db.reset();
        try {
            waitForTask(std::move(reading));
            QFAIL("the read finished although its database was gone");
        } catch (const SqliteError& error) {
            // This code marks a statement that ended because its database was gone, as opposed to
            // one that SQL itself rejected.
            QCOMPARE(error.extendedCode(), SQLITE_MISUSE);
        }
        QVERIFY(!secondStepIssued);
        // A new database on the same file answers as before.
        CatalogDatabase reopened(temp.folders().support);
        QCOMPARE(waitForTask(reopened.query(QStringLiteral("SELECT * FROM movies"))).size(), 5000);
    }

    void aKilledBatchLeavesEachTableWhole_data()
    {
        QTest::addColumn<QByteArray>("waitForLine");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("movies");
        QTest::addColumn<QString>("channels");
        QTest::newRow("killed as the movies start") << QByteArray("writing") << 0 << "old"
                                                    << "old";
        QTest::newRow("killed while the movies are written") << QByteArray("writing") << 20 << "old"
                                                             << "old";
        // The writer prints "movies" after that batch has committed, so the kill strikes the
        // channels: the movies are new and the channels old.
        QTest::newRow("killed while the channels are written") << QByteArray("movies") << 20 << "new"
                                                               << "old";
        QTest::newRow("killed after both committed") << QByteArray("done") << -1 << "new"
                                                     << "new";
    }

    void aKilledBatchLeavesEachTableWhole()
    {
        QFETCH(QByteArray, waitForLine);
        QFETCH(int, delayMs);
        QFETCH(QString, movies);
        QFETCH(QString, channels);
        TempAppFolders temp;
        {
            CatalogDatabase db(temp.folders().support);
            // The old ids start at 1'000'000, clear of the writer's 1 to 80000. Rows of both
            // batches could then stand side by side, and a mixture would be seen instead of being
            // hidden by replaced ids.
            waitForTask(db.runBatch(movieBatch(QStringLiteral("old-"), 1000, 1'000'000)));
            waitForTask(db.runBatch(liveBatch(QStringLiteral("old-"), 500)));
        }
        // SQLite puts its rollback journal beside the database under the same name with this
        // suffix.
        const QString journal = dbPath(temp) + QStringLiteral("-journal");

        QProcess writer;
        // Starts this same executable; the first argument makes main run the writer instead of the
        // tests.
        writer.start(
            QCoreApplication::applicationFilePath(), { QStringLiteral("--write-batches"), temp.folders().support });
        QVERIFY(writer.waitForStarted());
        QByteArray output;
        QElapsedTimer waited;
        waited.start();
        while (!output.contains(waitForLine)) {
            QVERIFY2(waited.elapsed() < 60000, "the writer never reached its step");
            writer.waitForReadyRead(20);
            // Output is collected across reads, because a line may arrive in parts or together
            // with the next.
            output += writer.readAllStandardOutput();
        }
        if (delayMs >= 0) {
            // The rollback journal exists exactly while a transaction is writing.
            while (!QFile::exists(journal)) {
                QVERIFY2(waited.elapsed() < 60000, "the writer never started writing");
                // A short pause keeps the delay after the start of the transaction close to the
                // one asked for.
                QThread::usleep(100);
            }
            QThread::msleep(ulong(delayMs));
        }
        // On Unix this is SIGKILL, so no destructor or rollback runs in the writer and the file
        // stays as it was at that moment.
        writer.kill();
        QVERIFY(writer.waitForFinished());
        if (delayMs >= 0)
            QVERIFY2(!output.contains(waitForLine == "writing" ? "movies" : "done"),
                "the batch ended before it could be interrupted");

        // If the kill left a journal behind, SQLite restores the old pages from it when the file
        // is next read, before the queries below see any rows.
        CatalogDatabase db(temp.folders().support);
        // Returns the number of rows, the number of different name prefixes and the prefix of the
        // smallest name. For a table of old-0 to old-499 that is 500, 1 and "old".
        const auto contents = [&](const QString& table) {
            const CatalogRow row = waitForTask(
                db.query(
                    QStringLiteral("SELECT COUNT(*) AS n, COUNT(DISTINCT substr(name, 1, instr(name, '-'))) AS kinds, "
                                   "MIN(name) AS first FROM ")
                    + table))
                                       .first();
            return std::tuple { row.value(QStringLiteral("n")).toInt(), row.value(QStringLiteral("kinds")).toInt(),
                row.value(QStringLiteral("first")).toString().section(QLatin1Char('-'), 0, 0) };
        };
        const auto [movieCount, movieKinds, moviePrefix] = contents(QStringLiteral("movies"));
        const auto [liveCount, liveKinds, livePrefix] = contents(QStringLiteral("live"));
        // One prefix per table means that old and new rows are not mixed. An empty table would
        // give 0 and fail here too.
        QCOMPARE(movieKinds, 1);
        QCOMPARE(liveKinds, 1);
        QCOMPARE(moviePrefix, movies);
        QCOMPARE(livePrefix, channels);
        // The counts must match those used for the old rows above and in runBatchWriter, so a
        // change there has to be made here as well.
        QCOMPARE(movieCount, movies == QStringLiteral("old") ? 1000 : 80000);
        QCOMPARE(liveCount, channels == QStringLiteral("old") ? 500 : 30000);
        // Nothing of an interrupted refill is left, and the table has its indexes whichever way it ended.
        QStringList movieObjects;
        // tbl_name covers the table and its indexes; the second condition finds anything with
        // refill in its name.
        for (const CatalogRow& row : waitForTask(db.query(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE tbl_name = 'movies' OR name LIKE '%refill%' ORDER BY name"))))
            movieObjects.append(row.value(QStringLiteral("name")).toString());
        QCOMPARE(movieObjects, (QStringList { "idx_movies_cat", "idx_movies_clean", "movies" }));
    }
};

// Written out instead of using a QTest macro, because the writer mode has to be recognised before
// QTest reads the arguments.
int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-batches") == 0)
        return runBatchWriter(argc, argv);
    // The writer makes its own application object, so this one is created only on the way to the
    // tests.
    QCoreApplication app(argc, argv);
    TestCatalogDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CatalogDatabase.moc"
