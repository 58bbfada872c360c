#pragma once

#include "core/catalog/CatalogBatch.h"
#include "core/catalog/CatalogBatchStream.h"
#include "core/catalog/names/NameMatchTerms.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

// One row of a query: column name to value (INTEGER as qint64, REAL as double, TEXT as QString, NULL as a null
// QVariant).
using CatalogRow = QVariantMap;
using CatalogRows = QList<CatalogRow>;

// The rows of a statement of two columns, an integer then a text, packed for a reader that keeps a whole table's
// worth of them: the integers side by side and the texts' UTF-8 back to back in one buffer. As CatalogRows, a
// row of a stream id and a name costs ten times the name's bytes (a map, two keys, two variants, a UTF-16
// copy). A NULL reads as 0 and "".
struct IdTextRows
{
    std::vector<qint64> ids;
    std::string texts;
    std::vector<quint32> textEnds; // where each row's text ends in texts

    qsizetype size() const { return qsizetype(ids.size()); }
    std::string_view text(qsizetype row) const
    {
        const quint32 start = row == 0 ? 0 : textEnds[size_t(row - 1)];
        return std::string_view(texts).substr(start, textEnds[size_t(row)] - start);
    }
};

// The local SQLite catalog "iptv.db" of the catalog source: categories, live channels, movies, series and the
// programme guide table. One instance per process, shared by every screen.
//
// Every statement runs on one database thread and is awaited from the event loop, so a sync batch of a hundred
// thousand rows never freezes the window. That thread is the only one touching the connection; statements run
// one after another in the order they were issued, so a batch's transaction is never interleaved with another
// caller's statement. The connection is opened by the first statement (or open()); a failed open keeps no
// connection and is raised again by the next call.
//
// Every task throws SqliteError (SQLite's message and extended code) when its statement fails, including a
// failed open; nothing is reported as an empty result. The tasks resume on the event loop. A task that resumes
// after its database was destroyed throws SqliteError (SQLITE_MISUSE) whatever its statement did, so a caller
// that outlived the database stops at its next await instead of using it.
class CatalogDatabase : public QObject
{
    Q_OBJECT
public:
    static constexpr int schemaVersion = 4;
    static const QString fileName; // "iptv.db"

    explicit CatalogDatabase(const QString& supportFolder, QObject* parent = nullptr);
    ~CatalogDatabase() override;

    QString path() const { return m_path; }

    // Opens the file (creating or upgrading its schema) unless it is open already.
    QCoro::Task<> open();

    // Runs one statement and returns its rows.
    QCoro::Task<CatalogRows> query(QString sql, QVariantList values = {});
    // Runs one statement of an integer and a text column and returns its rows packed.
    QCoro::Task<IdTextRows> queryIdsAndTexts(QString sql);
    // Runs one statement and returns the number of rows it changed.
    QCoro::Task<qint64> execute(QString sql, QVariantList values = {});
    // Runs the batch as one transaction; on failure it is rolled back whole and the error raised.
    QCoro::Task<> runBatch(CatalogBatch batch);
    // A transaction written piece by piece as its pieces are made (see CatalogBatchStream). Streams still open
    // when the database goes are rolled back.
    std::shared_ptr<CatalogBatchStream> openBatchStream();

    // Deletes the rows of series, movies, live and categories, one statement each in this order; the guide
    // keeps its rows. A failure stops at its table and leaves the later ones as they were.
    QCoro::Task<> clearCatalog();
    // Whether series, movies and live hold any row (categories are not counted).
    QCoro::Task<bool> countRows();

    // The tables a name search reads; their names are ours, never the user's.
    enum class NameTable { live, movies, series };
    // The whole rows (SELECT *) of the first limit rows of the table whose clean name matches the terms,
    // shortest clean name first (ties by rowid): the rows of "SELECT * FROM <table> WHERE <terms' clause> ORDER
    // BY LENGTH(clean_name) LIMIT <limit>". It reads only the rows it answers with: the names are matched in
    // memory, in forms made once after each change of the table (the first search after a sync makes them).
    QCoro::Task<CatalogRows> searchNames(NameTable table, NameMatchTerms terms, int limit);
    // Counts every statement that may have changed the rows of live, movies or series; readers that keep
    // something derived from those rows (the person-credit keys) rebuild it when the count moved. Any thread.
    quint64 nameTablesGeneration() const;
    // Makes the name forms of live, movies and series now, on the database thread, for each table changed since
    // its forms were made; the next search then reads only its answer. Throws what the database throws.
    QCoro::Task<> prepareNameSearch();
    // How many times the name forms of a table were made (each table counts). Any thread.
    quint64 nameFormBuilds() const;

    // The statements that drop the indexes of one table ("live", "movies", "series", "categories") and those that
    // make them again. A table refilled whole in one transaction is written without its indexes and indexed once
    // after its last row: building an index from the finished table is a sort, where keeping it up to date takes
    // a search and an insert per row, several times the cost for a hundred thousand rows.
    static QStringList dropIndexStatements(const QString& table);
    static QStringList createIndexStatements(const QString& table);

    // A table ("live", "movies", "series") refilled whole in one transaction: its new rows go into a table of the
    // same shape (refillTableName) made by beginRefillStatements, and endRefillStatements then drops the old table,
    // gives the new one its name and makes its indexes. Deleting the old rows first would free their pages for the
    // new rows in the same transaction, and SQLite copies every such page into the rollback journal before reusing
    // it (the whole table again); this way the new rows fill the pages the previous refresh freed, and the old
    // table's pages only go to the free list for the next one. The file keeps room for about two catalogs. A
    // failed or abandoned transaction rolls back to the old table whole.
    static QString refillTableName(const QString& table);
    static QStringList beginRefillStatements(const QString& table);
    static QStringList endRefillStatements(const QString& table);

    // The schema steps, on a raw connection inside the opening transaction.
    static void onCreate(sqlite3* db);
    static void onUpgrade(sqlite3* db, int oldVersion, int newVersion);

    // Private to the database; named here so its thread's helpers can hold it.
    struct Connection;

private:
    // The public operations hand their work here and return its task directly (they are not coroutines
    // themselves: GCC 12 destroys a coroutine parameter twice when a lambda init-capture moves it).
    template <typename Fn> auto onDatabaseThread(Fn fn);

    QString m_path;
    std::shared_ptr<Connection> m_connection;
    QThreadPool m_pool;
    // Opened on the event loop; each holds the database thread once started, until it is finished or aborted.
    QList<std::weak_ptr<CatalogBatchStream>> m_streams;
};
