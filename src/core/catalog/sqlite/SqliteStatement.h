#pragma once

#include "platform/AppException.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

struct sqlite3;
struct sqlite3_stmt;

// A failed SQLite call. The message is SQLite's own text followed by the extended result code, so a log line
// or a snackbar tells "database is locked" from "UNIQUE constraint failed"; callers that must react to one
// kind read extendedCode().
class SqliteError : public AppException
{
public:
    SqliteError(int extendedCode, const QString& sqliteMessage);

    int extendedCode() const { return m_extendedCode; }

    // Throws the connection's last error.
    [[noreturn]] static void raise(sqlite3* db);
    // Throws for a result code when the connection's message may not match it (open failures).
    [[noreturn]] static void raise(int extendedCode, const QString& sqliteMessage);

private:
    int m_extendedCode;
};

// One prepared statement, finalised when it goes out of scope. Values are always bound, never spliced into the
// text. Rows read back as a map of column name to value: INTEGER as qint64, REAL as double, TEXT as QString,
// BLOB as QByteArray and NULL as a null QVariant.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3* db, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;

    // Binds parameter index (1-based). Null or invalid variants bind NULL; booleans and integers bind INTEGER.
    void bind(int index, const QVariant& value);
    void bindAll(const QVariant* values, qsizetype count);
    void bindAll(const QVariantList& values) { bindAll(values.constData(), values.size()); }

    // Advances; true while a row is available. Throws SqliteError on failure.
    bool step();
    // Runs to completion, ignoring rows.
    void run();
    // Makes the statement ready for the next set of bindings.
    void reset();

    int columnCount() const;
    QVariant value(int column) const;
    QVariantMap row() const;

    sqlite3_stmt* handle() const { return m_statement; }

    // Runs a statement without parameters (schema changes, transactions).
    static void exec(sqlite3* db, const QString& sql);

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};
