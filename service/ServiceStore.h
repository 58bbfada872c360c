#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace enrichd {

using Json = nlohmann::ordered_json;

// A store that cannot be opened, read or seeded.
class StoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What a title lookup asks for; empty members are not asked for.
struct TitleQuery
{
    QString type; // "movie", "tv" or "multi"
    QString title;
    int year = 0;
    qint64 tmdbId = 0;
    QString imdbId;
    QString language;
};

// The service's read-only data in one SQLite file (or in memory). The first open of an empty store loads the
// seed that ships with the service, in one transaction. Every value reaches SQL as a bound parameter; the
// statements are prepared once and reused, since every request runs a few of them.
//
// Not thread-safe: one store per thread (the service answers on one event loop).
class ServiceStore
{
public:
    // path ":memory:" keeps the store in memory. Throws StoreError.
    explicit ServiceStore(const QString& path);
    ~ServiceStore();
    ServiceStore(const ServiceStore&) = delete;
    ServiceStore& operator=(const ServiceStore&) = delete;

    // {"version", "catalog": {"name_rules": [...]}}.
    Json runtimeDocument();
    // {"platforms": {"<platform>": {...}}} of the newest release per platform.
    Json versionDocument();
    // One title object, or nothing when the store knows no such title.
    std::optional<Json> enrich(const TitleQuery& query);
    // {"name", "credits": [...]} newest first; an unknown person has no credits.
    Json person(const QString& name, const QString& language);
    // {"title", "item_id", "answered", "warnings"}; item_id 0 for a title the store does not know.
    Json warnings(const QString& imdbId, qint64 tmdbId, const QString& title, int year);

    // Case-folded, accents removed, only letters, digits and single blanks: how names and titles are matched.
    static QString normalise(const QString& text);

private:
    class Statement;

    Statement& statement(const char* sql);
    void createSchema();
    void seedIfEmpty();
    void loadSeed(const Json& seed);
    std::optional<qint64> findTitle(const QString& imdbId, qint64 tmdbId, const QString& kind, const QString& title,
        int year, bool tmdbMustAgreeWithTitle);
    Json titleObject(qint64 titleId, const QString& language);
    // The language of the translation to serve: the tag itself, else one of the same language, else none.
    std::optional<QString> translationFor(qint64 titleId, const QString& language);

    sqlite3* m_db = nullptr;
    QHash<QByteArray, Statement*> m_statements;
};

} // namespace enrichd
