#include "core/catalog/CatalogDatabase.h"

#include "core/catalog/names/CatalogNameIndex.h"
#include "core/catalog/sqlite/SqliteStatement.h"
#include "platform/IdleThreads.h"

#include <QCoroFuture>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <type_traits>

const QString CatalogDatabase::fileName = QStringLiteral("iptv.db");

namespace {

struct TableShape
{
    const char* name;
    const char* columns;
};

const TableShape kTables[] = {
    { "series",
        "(series_id INTEGER PRIMARY KEY, name TEXT NOT NULL, clean_name TEXT NOT NULL, cover TEXT, plot TEXT, "
        "cast_info TEXT, genre TEXT, rating TEXT, category_id TEXT, tmdb_id TEXT)" },
    { "movies",
        "(stream_id INTEGER PRIMARY KEY, name TEXT NOT NULL, clean_name TEXT NOT NULL, icon TEXT, rating TEXT, "
        "category_id TEXT, container_ext TEXT, tmdb_id TEXT)" },
    { "live",
        "(stream_id INTEGER PRIMARY KEY, name TEXT NOT NULL, clean_name TEXT NOT NULL, icon TEXT, category_id TEXT, "
        "epg_id TEXT)" },
    { "categories",
        "(id TEXT NOT NULL, name TEXT NOT NULL, clean_name TEXT NOT NULL, type TEXT NOT NULL, parent_id INTEGER "
        "DEFAULT 0, PRIMARY KEY (id, type))" },
};

QString createTableSql(const char* name, const char* columns)
{
    return QStringLiteral("CREATE TABLE %1 %2").arg(QLatin1String(name), QLatin1String(columns));
}

const char* const kEpgColumns = " epg (id TEXT PRIMARY KEY, epg_id TEXT NOT NULL, stream_id INTEGER DEFAULT 0, "
                                "title TEXT NOT NULL, description TEXT DEFAULT '', lang TEXT DEFAULT '', "
                                "start INTEGER NOT NULL, end INTEGER NOT NULL)";

struct IndexShape
{
    const char* name;
    const char* table;
    const char* columns;
};

const IndexShape kIndexes[] = {
    { "idx_series_clean", "series", "clean_name" },
    { "idx_movies_clean", "movies", "clean_name" },
    { "idx_live_clean", "live", "clean_name" },
    { "idx_series_cat", "series", "category_id" },
    { "idx_movies_cat", "movies", "category_id" },
    { "idx_live_cat", "live", "category_id" },
    { "idx_categories_type", "categories", "type" },
    { "idx_epg_channel", "epg", "epg_id" },
    { "idx_epg_time", "epg", "start, end" },
};

QString createIndexSql(const IndexShape& index, bool ifMissing)
{
    return QStringLiteral("CREATE INDEX %1%2 ON %3(%4)")
        .arg(ifMissing ? QStringLiteral("IF NOT EXISTS ") : QString(), QLatin1String(index.name),
            QLatin1String(index.table), QLatin1String(index.columns));
}

void exec(sqlite3* db, const char* sql)
{
    SqliteStatement::exec(db, QString::fromUtf8(sql));
}

int userVersion(sqlite3* db)
{
    SqliteStatement statement(db, QStringLiteral("PRAGMA user_version"));
    return statement.step() ? statement.value(0).toInt() : 0;
}

template <typename T> struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
};

template <> struct Outcome<void>
{
    std::exception_ptr error;
};

// Whether a statement may change the rows a name search reads (the guide's writes do not).
bool touchesNameTables(const QString& sql)
{
    static const QRegularExpression names(
        QStringLiteral("\\b(live|movies|series)\\b"), QRegularExpression::CaseInsensitiveOption);
    return !sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) && names.match(sql).hasMatch();
}

const char* const kNameTables[] = { "live", "movies", "series" };

// The statements of one transaction, each text prepared once.
class PreparedStatements
{
public:
    explicit PreparedStatements(sqlite3* db)
        : m_db(db)
    {
    }
    SqliteStatement& operator[](const QString& sql)
    {
        auto found = m_statements.find(sql);
        if (found == m_statements.end())
            found = m_statements.try_emplace(sql, m_db, sql).first;
        return found->second;
    }

private:
    sqlite3* m_db;
    std::map<QString, SqliteStatement> m_statements;
};

// Binds each row as it stands (the texts straight from the rows' buffer, which outlives the statement's use of
// them) and runs the statement once per row. Every column is bound for every row, so bindings are never cleared.
void writeEncodedRows(sqlite3* db, sqlite3_stmt* statement, const EncodedRows& rows)
{
    const int columns = rows.columnCount();
    for (qsizetype i = 0; i < rows.rowCount(); ++i) {
        const EncodedRows::Cell* cells = rows.row(i);
        for (int c = 0; c < columns; ++c) {
            const EncodedRows::Cell& cell = cells[c];
            int rc = SQLITE_OK;
            switch (cell.kind) {
            case EncodedRows::Kind::integer:
                rc = sqlite3_bind_int64(statement, c + 1, cell.value);
                break;
            case EncodedRows::Kind::text:
                rc = sqlite3_bind_text(statement, c + 1, rows.textOf(cell), int(cell.length), SQLITE_STATIC);
                break;
            case EncodedRows::Kind::wideText: {
                const QString& text = rows.wideTextOf(cell);
                rc = sqlite3_bind_text16(
                    statement, c + 1, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_STATIC);
                break;
            }
            }
            if (rc != SQLITE_OK)
                SqliteError::raise(db);
        }
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE)
            SqliteError::raise(db);
        sqlite3_reset(statement);
    }
}

// Runs every statement of the batch in order, inside the transaction the caller holds.
void writeBatch(sqlite3* db, const CatalogBatch& batch, PreparedStatements& prepared)
{
    batch.forEachStep(
        [&](int sqlIndex, const QVariant* values, int valueCount) {
            SqliteStatement& statement = prepared[batch.statements().at(sqlIndex)];
            statement.bindAll(values, valueCount);
            statement.run();
            statement.reset();
        },
        [&](int sqlIndex, const EncodedRows& rows) {
            writeEncodedRows(db, prepared[batch.statements().at(sqlIndex)].handle(), rows);
        });
}

} // namespace

// The connection lives on the database thread: only jobs running there open, use or (at the end) close it.
struct CatalogDatabase::Connection
{
    QString path;
    sqlite3* db = nullptr;
    // Moved by the database thread after a statement that may change live, movies or series; read anywhere.
    std::atomic<quint64> nameTablesGeneration { 1 };
    struct BuiltIndex
    {
        quint64 generation = 0;
        CatalogNameIndex index;
    };
    std::array<BuiltIndex, 3> nameIndexes;
    // Set once the database object is gone: an answer that arrives after that is not handed to its caller,
    // whose next step would reach into the freed database.
    std::atomic<bool> closed { false };
    std::atomic<quint64> nameFormBuilds { 0 };

    const CatalogNameIndex& nameIndex(sqlite3* handle, int table)
    {
        BuiltIndex& built = nameIndexes[size_t(table)];
        const quint64 generation = nameTablesGeneration.load();
        if (built.generation != generation) {
            built.index = CatalogNameIndex::build(handle, kNameTables[table]);
            built.generation = generation;
            ++nameFormBuilds;
        }
        return built.index;
    }

    void noteWrite(const QString& sql)
    {
        if (touchesNameTables(sql))
            ++nameTablesGeneration;
    }

    ~Connection()
    {
        if (db)
            sqlite3_close_v2(db);
    }

    sqlite3* ensureOpen()
    {
        if (db)
            return db;
        sqlite3* handle = nullptr;
        // Only the database pool's one thread at a time uses the connection, so SQLite need not lock it around
        // every call (a sync makes some ten calls per row).
        const int rc = sqlite3_open_v2(QDir::toNativeSeparators(path).toUtf8().constData(), &handle,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const QString message
                = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(rc));
            const int code = handle ? sqlite3_extended_errcode(handle) : rc;
            sqlite3_close_v2(handle);
            SqliteError::raise(code, message);
        }
        sqlite3_extended_result_codes(handle, 1);
        // Another process (a second instance, a backup tool) may hold the file briefly.
        sqlite3_busy_timeout(handle, 5000);
        try {
            // Pages freed by a refresh (a dropped table) stay as they are on the free list instead of being
            // zeroed, which would copy each into the rollback journal first: the catalog is a provider's public
            // lists, and rows deleted inside pages that stay in use are still overwritten.
            exec(handle, "PRAGMA secure_delete = FAST");
            // Schema changes and the version mark commit together: an interrupted upgrade is rolled back and
            // runs again at the next start.
            exec(handle, "BEGIN IMMEDIATE");
            try {
                const int version = userVersion(handle);
                if (version == 0)
                    CatalogDatabase::onCreate(handle);
                else if (version < schemaVersion)
                    CatalogDatabase::onUpgrade(handle, version, schemaVersion);
                if (version != schemaVersion)
                    exec(handle, "PRAGMA user_version = 4");
                exec(handle, "COMMIT");
            } catch (...) {
                sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        } catch (...) {
            sqlite3_close_v2(handle);
            throw;
        }
        db = handle;
        return db;
    }
};

CatalogDatabase::CatalogDatabase(const QString& supportFolder, QObject* parent)
    : QObject(parent)
    , m_path(QDir(supportFolder).filePath(fileName))
    , m_connection(std::make_shared<Connection>())
{
    m_connection->path = m_path;
    m_pool.setMaxThreadCount(1);
    // The thread ends once the statements of a screen or a sync are done, and the next statement starts another:
    // one connection, used by one thread at a time.
    letIdleThreadsEndSoon(m_pool);
}

CatalogDatabase::~CatalogDatabase()
{
    // A stream waiting for pieces that will never come would hold the database thread for ever.
    for (const std::weak_ptr<CatalogBatchStream>& open : std::as_const(m_streams)) {
        if (const std::shared_ptr<CatalogBatchStream> stream = open.lock())
            stream->abort();
    }
    m_pool.waitForDone();
    m_connection->closed = true;
}

namespace {

// Runs job(db) on the database thread and hands its result or its failure back to the awaiting coroutine.
template <typename Result, typename Job>
QCoro::Task<Result> runOnDatabaseThread(
    QThreadPool* pool, std::shared_ptr<CatalogDatabase::Connection> connection, Job job)
{
    auto outcome = std::make_shared<Outcome<Result>>();
    QFuture<void> done = QtConcurrent::run(pool, [connection, outcome, job = std::move(job)]() mutable {
        try {
            sqlite3* db = connection->ensureOpen();
            if constexpr (std::is_void_v<Result>)
                job(db);
            else
                outcome->value.emplace(job(db));
        } catch (...) {
            outcome->error = std::current_exception();
        }
    });
    co_await qCoro(done).waitForFinished();
    // The statement finished but its answer is resumed on the event loop, by which time the database may be gone
    // (a screen torn down with the services while its read was running). The caller then gets an error instead
    // of a result, so it never goes on to its next statement on the freed database.
    if (connection->closed)
        SqliteError::raise(SQLITE_MISUSE, QStringLiteral("The catalog database was closed"));
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*outcome->value);
}

} // namespace

template <typename Fn> auto CatalogDatabase::onDatabaseThread(Fn fn)
{
    return runOnDatabaseThread<std::invoke_result_t<Fn, sqlite3*>>(&m_pool, m_connection, std::move(fn));
}

QCoro::Task<> CatalogDatabase::open()
{
    return onDatabaseThread([](sqlite3*) {});
}

QCoro::Task<CatalogRows> CatalogDatabase::query(QString sql, QVariantList values)
{
    return onDatabaseThread([connection = m_connection, sql = std::move(sql), values = std::move(values)](sqlite3* db) {
        connection->noteWrite(sql);
        SqliteStatement statement(db, sql);
        statement.bindAll(values);
        CatalogRows rows;
        while (statement.step())
            rows.append(statement.row());
        return rows;
    });
}

QCoro::Task<IdTextRows> CatalogDatabase::queryIdsAndTexts(QString sql)
{
    return onDatabaseThread([sql = std::move(sql)](sqlite3* db) {
        SqliteStatement statement(db, sql);
        IdTextRows rows;
        while (statement.step()) {
            sqlite3_stmt* handle = statement.handle();
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, 1));
            const size_t bytes = text ? size_t(sqlite3_column_bytes(handle, 1)) : 0;
            if (rows.texts.size() + bytes > std::numeric_limits<quint32>::max())
                SqliteError::raise(SQLITE_TOOBIG, QStringLiteral("The texts read exceed 4 GiB"));
            rows.ids.push_back(sqlite3_column_int64(handle, 0));
            rows.texts.append(text ? text : "", bytes);
            rows.textEnds.push_back(quint32(rows.texts.size()));
        }
        // Kept for the rest of the session by some readers: no spare capacity.
        rows.ids.shrink_to_fit();
        rows.texts.shrink_to_fit();
        rows.textEnds.shrink_to_fit();
        return rows;
    });
}

QCoro::Task<qint64> CatalogDatabase::execute(QString sql, QVariantList values)
{
    return onDatabaseThread([connection = m_connection, sql = std::move(sql), values = std::move(values)](sqlite3* db) {
        connection->noteWrite(sql);
        SqliteStatement statement(db, sql);
        statement.bindAll(values);
        statement.run();
        return qint64(sqlite3_changes64(db));
    });
}

QCoro::Task<> CatalogDatabase::runBatch(CatalogBatch batch)
{
    return onDatabaseThread([connection = m_connection, batch = std::move(batch)](sqlite3* db) mutable {
        // Freed here, before the caller resumes: the batch may hold the last share of a large list of records,
        // which is not to be freed on the event loop.
        const CatalogBatch written = std::move(batch);
        for (const QString& sql : written.statements())
            connection->noteWrite(sql);
        exec(db, "BEGIN IMMEDIATE");
        try {
            {
                PreparedStatements prepared(db);
                writeBatch(db, written, prepared);
            }
            exec(db, "COMMIT");
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    });
}

std::shared_ptr<CatalogBatchStream> CatalogDatabase::openBatchStream()
{
    m_streams.removeIf([](const std::weak_ptr<CatalogBatchStream>& open) { return open.expired(); });
    // Started by the first piece, on whatever thread makes it; the stream's lock keeps the database (and so this
    // pool) from going meanwhile, since the destructor aborts the stream first.
    auto stream = std::make_shared<CatalogBatchStream>(
        [pool = &m_pool, connection = m_connection](std::shared_ptr<CatalogBatchStream> stream) {
            pool->start([connection, stream = std::move(stream)] {
                std::exception_ptr failure;
                try {
                    sqlite3* db = connection->ensureOpen();
                    exec(db, "BEGIN IMMEDIATE");
                    try {
                        std::optional<PreparedStatements> prepared(db);
                        CatalogBatch piece;
                        CatalogBatchStream::Next next;
                        while ((next = stream->next(piece)) == CatalogBatchStream::Next::piece) {
                            // Freed here, piece by piece, off the event loop.
                            const CatalogBatch written = std::move(piece);
                            for (const QString& sql : written.statements())
                                connection->noteWrite(sql);
                            writeBatch(db, written, *prepared);
                        }
                        prepared.reset();
                        exec(db, next == CatalogBatchStream::Next::commit ? "COMMIT" : "ROLLBACK");
                    } catch (...) {
                        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                        throw;
                    }
                } catch (...) {
                    failure = std::current_exception();
                }
                stream->ended(failure);
            });
        });
    m_streams.append(stream);
    return stream;
}

QCoro::Task<> CatalogDatabase::clearCatalog()
{
    return onDatabaseThread([connection = m_connection](sqlite3* db) {
        ++connection->nameTablesGeneration;
        for (const char* sql :
            { "DELETE FROM series", "DELETE FROM movies", "DELETE FROM live", "DELETE FROM categories" })
            exec(db, sql);
    });
}

QCoro::Task<bool> CatalogDatabase::countRows()
{
    return onDatabaseThread([](sqlite3* db) {
        // Whether a row exists, not how many: counting walks every row of 200,000 (13 ms warm, 40 ms cold, on
        // the way to the home at every start); a row's existence is one page.
        SqliteStatement statement(db,
            QStringLiteral("SELECT EXISTS (SELECT 1 FROM series) OR EXISTS (SELECT 1 FROM movies) OR EXISTS "
                           "(SELECT 1 FROM live)"));
        return statement.step() && statement.value(0).toLongLong() != 0;
    });
}

QCoro::Task<CatalogRows> CatalogDatabase::searchNames(NameTable table, NameMatchTerms terms, int limit)
{
    return onDatabaseThread([connection = m_connection, table, terms = std::move(terms), limit](sqlite3* db) {
        const int which = int(table);
        const QList<qint64> rowids = connection->nameIndex(db, which).match(terms, limit);
        CatalogRows rows;
        if (rowids.isEmpty())
            return rows;
        QStringList marks(rowids.size(), QStringLiteral("?"));
        SqliteStatement statement(db,
            QStringLiteral("SELECT rowid AS search_rowid, * FROM %1 WHERE rowid IN (%2)")
                .arg(QLatin1String(kNameTables[which]), marks.join(u',')));
        for (qsizetype i = 0; i < rowids.size(); ++i)
            statement.bind(int(i) + 1, rowids.at(i));
        QHash<qint64, CatalogRow> byRowid;
        byRowid.reserve(rowids.size());
        while (statement.step()) {
            CatalogRow row = statement.row();
            const qint64 rowid = row.take(QStringLiteral("search_rowid")).toLongLong();
            byRowid.insert(rowid, std::move(row));
        }
        rows.reserve(rowids.size());
        for (const qint64 rowid : rowids) {
            const auto found = byRowid.constFind(rowid);
            if (found != byRowid.constEnd())
                rows.append(*found);
        }
        return rows;
    });
}

quint64 CatalogDatabase::nameTablesGeneration() const
{
    return m_connection->nameTablesGeneration.load();
}

QCoro::Task<> CatalogDatabase::prepareNameSearch()
{
    return onDatabaseThread([connection = m_connection](sqlite3* db) {
        for (int table = 0; table < int(std::size(kNameTables)); ++table)
            connection->nameIndex(db, table);
    });
}

quint64 CatalogDatabase::nameFormBuilds() const
{
    return m_connection->nameFormBuilds.load();
}

QStringList CatalogDatabase::dropIndexStatements(const QString& table)
{
    QStringList statements;
    for (const IndexShape& index : kIndexes) {
        if (table == QLatin1String(index.table))
            statements.append(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index.name)));
    }
    return statements;
}

QStringList CatalogDatabase::createIndexStatements(const QString& table)
{
    QStringList statements;
    for (const IndexShape& index : kIndexes) {
        if (table == QLatin1String(index.table))
            statements.append(createIndexSql(index, true));
    }
    return statements;
}

QString CatalogDatabase::refillTableName(const QString& table)
{
    return table + QStringLiteral("_refill");
}

QStringList CatalogDatabase::beginRefillStatements(const QString& table)
{
    for (const TableShape& shape : kTables) {
        if (table == QLatin1String(shape.name)) {
            const QString refill = refillTableName(table);
            return { QStringLiteral("DROP TABLE IF EXISTS %1").arg(refill),
                createTableSql(refill.toLatin1().constData(), shape.columns) };
        }
    }
    return {};
}

QStringList CatalogDatabase::endRefillStatements(const QString& table)
{
    QStringList statements { QStringLiteral("DROP TABLE %1").arg(table),
        QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(refillTableName(table), table) };
    statements += createIndexStatements(table);
    return statements;
}

void CatalogDatabase::onCreate(sqlite3* db)
{
    for (const TableShape& table : kTables)
        SqliteStatement::exec(db, createTableSql(table.name, table.columns));
    exec(db, (QByteArray("CREATE TABLE") + kEpgColumns).constData());
    for (const IndexShape& index : kIndexes)
        SqliteStatement::exec(db, createIndexSql(index, false));
}

void CatalogDatabase::onUpgrade(sqlite3* db, int oldVersion, int newVersion)
{
    Q_UNUSED(newVersion)
    if (oldVersion <= 2) {
        // Versions 1 and 2 stored rows in shapes the readers no longer understand; the next sync refills them.
        for (const char* sql : { "DROP TABLE IF EXISTS series", "DROP TABLE IF EXISTS movies",
                 "DROP TABLE IF EXISTS live", "DROP TABLE IF EXISTS categories" })
            exec(db, sql);
        onCreate(db);
    } else if (oldVersion == 3) {
        exec(db, (QByteArray("CREATE TABLE IF NOT EXISTS") + kEpgColumns).constData());
        exec(db, "CREATE INDEX IF NOT EXISTS idx_epg_channel ON epg(epg_id)");
        exec(db, "CREATE INDEX IF NOT EXISTS idx_epg_time ON epg(start, end)");
    }
}
