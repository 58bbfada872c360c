/*
 * Carries one SQLite statement from preparing through binding, stepping and reading columns to
 * finalising, and turns failed calls into SqliteError. A statement is bound, stepped until no row
 * is left, then reset before its next use. It keeps the connection to read error texts from it but
 * does not own it, so the connection has to outlive the statement.
 */
#include "core/catalog/sqlite/SqliteStatement.h"

#include <sqlite3.h>

#include <utility>

SqliteError::SqliteError(int extendedCode, const QString& sqliteMessage)
    : AppException(QStringLiteral("%1 (SQLite error %2)").arg(sqliteMessage).arg(extendedCode))
    , m_extendedCode(extendedCode)
{
}

void SqliteError::raise(sqlite3* db)
{
    // Code and message are the connection's latest, so this has to run before another call on the
    // same connection replaces them.
    throw SqliteError(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

void SqliteError::raise(int extendedCode, const QString& sqliteMessage)
{
    throw SqliteError(extendedCode, sqliteMessage);
}

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql)
    : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    // With no tail pointer asked for, just the first statement in the text is compiled and the
    // rest would go unnoticed. A throwing constructor gets no destructor call, so the handle is
    // dealt with here.
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        SqliteError::raise(db);
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

// The source is left with a null handle; finalising null does nothing, so the statement is
// released once.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_statement(std::exchange(other.m_statement, nullptr))
{
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_db = std::exchange(other.m_db, nullptr);
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

// Types without a case of their own are stored as their toString() text.
void SqliteStatement::bind(int index, const QVariant& value)
{
    int rc = SQLITE_OK;
    if (value.isNull() || !value.isValid()) {
        rc = sqlite3_bind_null(m_statement, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(m_statement, index, value.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(m_statement, index, sqlite3_int64(value.toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_statement, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; the local array is
            // gone before the statement runs.
            rc = sqlite3_bind_blob64(
                m_statement, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // A null QString is an empty text here, never SQL NULL: NOT NULL columns take "" from records.
            const QString text = value.toString();
            // A null pointer would make SQLite bind NULL, hence the address of an empty literal.
            // The length below is in bytes, not characters: "abc" is passed as 6.
            const void* data = text.isNull() ? static_cast<const void*>(u"") : text.utf16();
            rc = sqlite3_bind_text16(m_statement, index, data, int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        SqliteError::raise(m_db);
}

void SqliteStatement::bindAll(const QVariant* values, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i)
        bind(int(i + 1), values[i]);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    SqliteError::raise(m_db);
}

void SqliteStatement::run()
{
    while (step()) { }
}

void SqliteStatement::reset()
{
    // Resetting alone keeps the old bindings; clearing them makes a parameter left unbound next
    // time read as NULL instead of the previous row's value.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QVariant SqliteStatement::value(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_statement, column));
    case SQLITE_TEXT: {
        // The text is fetched before its size, because the fetch may convert it to UTF-16 and the
        // size must be that of the converted form. Passing the length keeps text with embedded
        // zero characters whole.
        const auto* text = static_cast<const QChar*>(sqlite3_column_text16(m_statement, column));
        const int bytes = sqlite3_column_bytes16(m_statement, column);
        return QVariant(QString(text, bytes / int(sizeof(QChar))));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_statement, column)));
    }
    default:
        return QVariant();
    }
}

QVariantMap SqliteStatement::row() const
{
    QVariantMap result;
    const int count = columnCount();
    // Columns that share a name share one entry, and the last one wins; a join needs aliases to
    // keep both.
    for (int i = 0; i < count; ++i)
        result.insert(QString::fromUtf8(sqlite3_column_name(m_statement, i)), value(i));
    return result;
}

void SqliteStatement::exec(sqlite3* db, const QString& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied before SQLite's buffer is freed.
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        SqliteError::raise(sqlite3_extended_errcode(db), message);
    }
}
