#include "ServiceStore.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

// The seed lives in a static library's resources, which are registered by hand.
static void registerSeedResource()
{
    Q_INIT_RESOURCE(seed);
}

namespace enrichd {

namespace {

const char* const schema[] = {
    "CREATE TABLE IF NOT EXISTS titles (id INTEGER PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN ('movie', 'tv')), "
    "tmdb_id INTEGER, imdb_id TEXT UNIQUE, title TEXT NOT NULL, release_date TEXT, end_date TEXT, status TEXT, "
    "rating REAL, vote_count INTEGER, runtime_minutes INTEGER, poster_url TEXT, certification TEXT, director TEXT, "
    "overview TEXT, genres TEXT, cast_list TEXT, UNIQUE (kind, tmdb_id))",
    "CREATE TABLE IF NOT EXISTS title_i18n (title_id INTEGER NOT NULL, language TEXT NOT NULL, title TEXT, "
    "overview TEXT, PRIMARY KEY (title_id, language))",
    "CREATE TABLE IF NOT EXISTS title_names (title_id INTEGER NOT NULL, norm TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS idx_title_names ON title_names (norm)",
    "CREATE INDEX IF NOT EXISTS idx_titles_tmdb ON titles (tmdb_id)",
    "CREATE TABLE IF NOT EXISTS people (id INTEGER PRIMARY KEY, name TEXT NOT NULL, norm TEXT NOT NULL UNIQUE)",
    "CREATE TABLE IF NOT EXISTS credits (person_id INTEGER NOT NULL, title_id INTEGER NOT NULL, role TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS idx_credits_person ON credits (person_id)",
    "CREATE TABLE IF NOT EXISTS advisories (title_id INTEGER PRIMARY KEY, item_id INTEGER NOT NULL, "
    "answered INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS advisory_topics (title_id INTEGER NOT NULL, pos INTEGER NOT NULL, "
    "category TEXT NOT NULL, topic TEXT NOT NULL, yes INTEGER NOT NULL, no INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS idx_advisory_topics ON advisory_topics (title_id, pos)",
    "CREATE TABLE IF NOT EXISTS runtime (version INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS name_rules (pos INTEGER PRIMARY KEY, p TEXT NOT NULL, f TEXT NOT NULL, "
    "r TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS releases (platform TEXT NOT NULL, build INTEGER NOT NULL, version TEXT NOT NULL, "
    "url TEXT NOT NULL, mode TEXT NOT NULL, notes TEXT NOT NULL)",
};

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

QString textOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? fromUtf8(it->get<std::string>()) : QString();
}

} // namespace

// One prepared statement, reset before each use.
class ServiceStore::Statement
{
public:
    Statement(sqlite3* db, const char* sql)
        : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            throw StoreError(std::string("cannot prepare a statement: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_statement); }

    Statement& reset()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        m_next = 1;
        return *this;
    }
    Statement& bind(const QString& value)
    {
        const QByteArray bytes = value.toUtf8();
        sqlite3_bind_text(m_statement, m_next++, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(qint64 value)
    {
        sqlite3_bind_int64(m_statement, m_next++, value);
        return *this;
    }
    Statement& bindOptional(const Json& object, const char* key)
    {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null())
            sqlite3_bind_null(m_statement, m_next++);
        else if (it->is_string())
            return bind(fromUtf8(it->get<std::string>()));
        else if (it->is_number_integer())
            return bind(it->get<qint64>());
        else if (it->is_number())
            sqlite3_bind_double(m_statement, m_next++, it->get<double>());
        else
            return bind(fromUtf8(it->dump()));
        return *this;
    }
    bool step()
    {
        const int code = sqlite3_step(m_statement);
        if (code == SQLITE_ROW)
            return true;
        if (code == SQLITE_DONE)
            return false;
        throw StoreError(std::string("statement failed: ") + sqlite3_errmsg(m_db));
    }
    void run()
    {
        while (step()) { }
    }
    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const { return sqlite3_column_double(m_statement, column); }
    QString text(int column) const
    {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column)) : QString();
    }
    std::string rawText(int column) const
    {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return bytes ? std::string(bytes, size_t(sqlite3_column_bytes(m_statement, column))) : std::string();
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    int m_next = 1;
};

ServiceStore::ServiceStore(const QString& path)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw StoreError("cannot open the store: " + message);
    }
    try {
        createSchema();
        seedIfEmpty();
    } catch (...) {
        qDeleteAll(m_statements);
        sqlite3_close(m_db);
        throw;
    }
}

ServiceStore::~ServiceStore()
{
    qDeleteAll(m_statements);
    sqlite3_close(m_db);
}

ServiceStore::Statement& ServiceStore::statement(const char* sql)
{
    const QByteArray key = QByteArray::fromRawData(sql, qsizetype(strlen(sql)));
    auto it = m_statements.find(key);
    if (it == m_statements.end())
        it = m_statements.insert(QByteArray(sql), new Statement(m_db, sql));
    return it.value()->reset();
}

void ServiceStore::createSchema()
{
    for (const char* sql : schema) {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw StoreError("cannot create the schema: " + message);
        }
    }
}

void ServiceStore::seedIfEmpty()
{
    Statement& count = statement("SELECT COUNT(*) FROM runtime");
    count.step();
    if (count.integer(0) > 0)
        return;
    registerSeedResource();
    QFile file(QStringLiteral(":/enrichd/seed.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw StoreError("the seed is missing");
    const QByteArray bytes = file.readAll();
    const Json seed = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!seed.is_object())
        throw StoreError("the seed does not parse");
    sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
    try {
        loadSeed(seed);
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
}

void ServiceStore::loadSeed(const Json& seed)
{
    const Json& runtime = seed.at("runtime");
    statement("INSERT INTO runtime (version) VALUES (?)").bind(runtime.at("version").get<qint64>()).run();
    qint64 position = 0;
    for (const Json& rule : runtime.at("name_rules")) {
        const QString pattern = textOf(rule, "p");
        const QString flags = textOf(rule, "f");
        // The app compiles these with the same engine; a rule it would skip must not ship.
        const QRegularExpression check(pattern,
            flags.contains(QLatin1Char('i')) ? QRegularExpression::CaseInsensitiveOption
                                             : QRegularExpression::NoPatternOption);
        if (pattern.isEmpty() || !check.isValid())
            throw StoreError("a seed name rule does not compile");
        statement("INSERT INTO name_rules (pos, p, f, r) VALUES (?, ?, ?, ?)")
            .bind(position++)
            .bind(pattern)
            .bind(flags)
            .bind(textOf(rule, "r"))
            .run();
    }
    for (const Json& release : seed.at("releases")) {
        if (!textOf(release, "url").startsWith(QLatin1String("https://")))
            throw StoreError("a seed release has no https address");
        statement("INSERT INTO releases (platform, build, version, url, mode, notes) VALUES (?, ?, ?, ?, ?, ?)")
            .bind(textOf(release, "platform"))
            .bind(release.at("build").get<qint64>())
            .bind(textOf(release, "version"))
            .bind(textOf(release, "url"))
            .bind(textOf(release, "mode"))
            .bind(textOf(release, "notes"))
            .run();
    }

    QHash<QString, qint64> idsByKey;
    for (const Json& title : seed.at("titles")) {
        statement("INSERT INTO titles (kind, tmdb_id, imdb_id, title, release_date, end_date, status, rating, "
                  "vote_count, runtime_minutes, poster_url, certification, director, overview, genres, cast_list) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bindOptional(title, "kind")
            .bindOptional(title, "tmdb_id")
            .bindOptional(title, "imdb_id")
            .bindOptional(title, "title")
            .bindOptional(title, "release_date")
            .bindOptional(title, "end_date")
            .bindOptional(title, "status")
            .bindOptional(title, "rating")
            .bindOptional(title, "vote_count")
            .bindOptional(title, "runtime_minutes")
            .bindOptional(title, "poster_url")
            .bindOptional(title, "certification")
            .bindOptional(title, "director")
            .bindOptional(title, "overview")
            .bindOptional(title, "genres")
            .bindOptional(title, "cast")
            .run();
        const qint64 id = sqlite3_last_insert_rowid(m_db);
        idsByKey.insert(textOf(title, "key"), id);
        QSet<QString> names { normalise(textOf(title, "title")) };
        if (const auto i18n = title.find("i18n"); i18n != title.end()) {
            for (auto it = i18n->begin(); it != i18n->end(); ++it) {
                statement("INSERT INTO title_i18n (title_id, language, title, overview) VALUES (?, ?, ?, ?)")
                    .bind(id)
                    .bind(fromUtf8(it.key()))
                    .bindOptional(it.value(), "title")
                    .bindOptional(it.value(), "overview")
                    .run();
                names.insert(normalise(textOf(it.value(), "title")));
            }
        }
        for (const QString& name : names) {
            if (!name.isEmpty())
                statement("INSERT INTO title_names (title_id, norm) VALUES (?, ?)").bind(id).bind(name).run();
        }
    }
    for (const Json& person : seed.at("people")) {
        const QString name = textOf(person, "name");
        statement("INSERT INTO people (name, norm) VALUES (?, ?)").bind(name).bind(normalise(name)).run();
        const qint64 personId = sqlite3_last_insert_rowid(m_db);
        for (const Json& credit : person.at("credits")) {
            const QString key = fromUtf8(credit.at(0).get<std::string>());
            if (!idsByKey.contains(key))
                throw StoreError("a seed credit names an unknown title");
            statement("INSERT INTO credits (person_id, title_id, role) VALUES (?, ?, ?)")
                .bind(personId)
                .bind(idsByKey.value(key))
                .bind(fromUtf8(credit.at(1).get<std::string>()))
                .run();
        }
    }
    for (const Json& advisory : seed.at("advisories")) {
        const QString key = textOf(advisory, "key");
        if (!idsByKey.contains(key))
            throw StoreError("a seed advisory names an unknown title");
        const qint64 titleId = idsByKey.value(key);
        statement("INSERT INTO advisories (title_id, item_id, answered) VALUES (?, ?, ?)")
            .bind(titleId)
            .bind(advisory.at("item_id").get<qint64>())
            .bind(advisory.at("answered").get<qint64>())
            .run();
        qint64 pos = 0;
        for (const Json& topic : advisory.at("warnings")) {
            statement("INSERT INTO advisory_topics (title_id, pos, category, topic, yes, no) VALUES (?, ?, ?, ?, ?, ?)")
                .bind(titleId)
                .bind(pos++)
                .bind(textOf(topic, "category"))
                .bind(textOf(topic, "topic"))
                .bind(topic.at("yes").get<qint64>())
                .bind(topic.at("no").get<qint64>())
                .run();
        }
    }
}

QString ServiceStore::normalise(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD).toCaseFolded();
    QString result;
    result.reserve(decomposed.size());
    bool gap = false;
    for (const QChar c : decomposed) {
        if (c.isMark())
            continue;
        if (c.isLetterOrNumber()) {
            if (gap && !result.isEmpty())
                result += QLatin1Char(' ');
            gap = false;
            result += c;
        } else {
            gap = true;
        }
    }
    return result;
}

Json ServiceStore::runtimeDocument()
{
    Json document = Json::object();
    Statement& version = statement("SELECT version FROM runtime LIMIT 1");
    document["version"] = version.step() ? version.integer(0) : 0;
    Json rules = Json::array();
    Statement& list = statement("SELECT p, f, r FROM name_rules ORDER BY pos");
    while (list.step())
        rules.push_back(Json { { "p", list.rawText(0) }, { "f", list.rawText(1) }, { "r", list.rawText(2) } });
    document["catalog"] = Json { { "name_rules", std::move(rules) } };
    return document;
}

Json ServiceStore::versionDocument()
{
    Json platforms = Json::object();
    Statement& releases
        = statement("SELECT platform, build, version, url, mode, notes FROM releases ORDER BY platform, build DESC");
    while (releases.step()) {
        const std::string platform = releases.rawText(0);
        if (platforms.contains(platform))
            continue;
        platforms[platform] = Json { { "build", releases.integer(1) }, { "version", releases.rawText(2) },
            { "url", releases.rawText(3) }, { "mode", releases.rawText(4) }, { "notes", releases.rawText(5) } };
    }
    return Json { { "platforms", std::move(platforms) } };
}

std::optional<qint64> ServiceStore::findTitle(const QString& imdbId, qint64 tmdbId, const QString& kind,
    const QString& title, int year, bool tmdbMustAgreeWithTitle)
{
    const QString wanted = normalise(title);
    const auto kindAllowed = [&](const QString& candidate) { return kind.isEmpty() || kind == candidate; };
    const auto hasName = [&](qint64 id) {
        Statement& names = statement("SELECT 1 FROM title_names WHERE title_id = ? AND norm = ? LIMIT 1");
        return names.bind(id).bind(wanted).step();
    };

    if (!imdbId.isEmpty()) {
        Statement& byImdb = statement("SELECT id, kind FROM titles WHERE imdb_id = ?");
        if (byImdb.bind(imdbId).step() && kindAllowed(byImdb.text(1)))
            return byImdb.integer(0);
    }
    if (tmdbId > 0) {
        // Movies come first, so that an untyped request for a number both kinds use prefers the movie.
        QList<qint64> candidates;
        Statement& byTmdb = statement("SELECT id, kind FROM titles WHERE tmdb_id = ? ORDER BY kind = 'tv', id");
        byTmdb.bind(tmdbId);
        while (byTmdb.step()) {
            if (kindAllowed(byTmdb.text(1)))
                candidates.append(byTmdb.integer(0));
        }
        if (tmdbMustAgreeWithTitle) {
            // Advisory requests name no kind: with a title, it decides; without one, only a unique number does.
            if (!wanted.isEmpty()) {
                for (qint64 id : candidates) {
                    if (hasName(id))
                        return id;
                }
            } else if (candidates.size() == 1) {
                return candidates.first();
            }
        } else if (!candidates.isEmpty()) {
            return candidates.first();
        }
    }
    if (wanted.isEmpty())
        return std::nullopt;

    struct Candidate
    {
        qint64 id;
        int year;
        qint64 votes;
    };
    QList<Candidate> candidates;
    Statement& byName
        = statement("SELECT DISTINCT t.id, t.kind, substr(t.release_date, 1, 4), t.vote_count FROM title_names n "
                    "JOIN titles t ON t.id = n.title_id WHERE n.norm = ?");
    byName.bind(wanted);
    while (byName.step()) {
        if (kindAllowed(byName.text(1)))
            candidates.append({ byName.integer(0), byName.text(2).toInt(), byName.integer(3) });
    }
    if (candidates.isEmpty())
        return std::nullopt;
    // The year is a hint: providers' years are often a year off, and a title whose year disagrees still counts
    // when nothing agrees better.
    QList<Candidate> agreeing;
    if (year > 0) {
        for (const Candidate& c : candidates) {
            if (c.year == year)
                agreeing.append(c);
        }
        if (agreeing.isEmpty()) {
            for (const Candidate& c : candidates) {
                if (qAbs(c.year - year) == 1)
                    agreeing.append(c);
            }
        }
    }
    const QList<Candidate>& pool = agreeing.isEmpty() ? candidates : agreeing;
    const Candidate* best = &pool.first();
    for (const Candidate& c : pool) {
        if (c.votes > best->votes)
            best = &c;
    }
    return best->id;
}

std::optional<QString> ServiceStore::translationFor(qint64 titleId, const QString& language)
{
    Statement& exact = statement("SELECT language FROM title_i18n WHERE title_id = ? AND language = ?");
    if (exact.bind(titleId).bind(language).step())
        return exact.text(0);
    Statement& sameLanguage = statement(
        "SELECT language FROM title_i18n WHERE title_id = ? AND substr(language, 1, 2) = ? ORDER BY language");
    if (sameLanguage.bind(titleId).bind(language.left(2)).step())
        return sameLanguage.text(0);
    return std::nullopt;
}

Json ServiceStore::titleObject(qint64 titleId, const QString& language)
{
    Statement& row = statement("SELECT imdb_id, tmdb_id, kind, title, release_date, status, end_date, rating, "
                               "vote_count, overview, genres, runtime_minutes, director, cast_list, certification, "
                               "poster_url FROM titles WHERE id = ?");
    if (!row.bind(titleId).step())
        return Json();
    // Absent values are left out, never sent as null: the app reads a wrongly typed member as "no title".
    Json object = Json::object();
    const auto putText = [&](const char* key, int column) {
        if (!row.isNull(column))
            object[key] = row.rawText(column);
    };
    const auto putInteger = [&](const char* key, int column) {
        if (!row.isNull(column))
            object[key] = row.integer(column);
    };
    putText("imdb_id", 0);
    putInteger("tmdb_id", 1);
    object["media_type"] = row.rawText(2);
    std::string title = row.rawText(3);
    std::optional<std::string> overview;
    if (!row.isNull(9))
        overview = row.rawText(9);
    std::string served = "en-US";
    // The columns are read before another statement runs on the connection.
    Json rest = Json::object();
    {
        if (!row.isNull(15))
            rest["poster_url"] = row.rawText(15);
        if (!row.isNull(4))
            rest["release_date"] = row.rawText(4);
        if (!row.isNull(5))
            rest["status"] = row.rawText(5);
        if (!row.isNull(6))
            rest["end_date"] = row.rawText(6);
        if (!row.isNull(7))
            rest["rating"] = row.real(7);
        if (!row.isNull(8))
            rest["vote_count"] = row.integer(8);
    }
    Json tail = Json::object();
    {
        Json genres = row.isNull(10) ? Json::array() : Json::parse(row.rawText(10), nullptr, false);
        tail["genres"] = genres.is_array() ? genres : Json::array();
        if (!row.isNull(11))
            tail["runtime_minutes"] = row.integer(11);
        if (!row.isNull(12))
            tail["director"] = row.rawText(12);
        Json cast = row.isNull(13) ? Json::array() : Json::parse(row.rawText(13), nullptr, false);
        tail["cast"] = cast.is_array() ? cast : Json::array();
        if (!row.isNull(14))
            tail["certification"] = row.rawText(14);
    }
    if (const auto translation = translationFor(titleId, language)) {
        Statement& localised = statement("SELECT title, overview FROM title_i18n WHERE title_id = ? AND language = ?");
        if (localised.bind(titleId).bind(*translation).step()) {
            served = translation->toStdString();
            if (!localised.isNull(0))
                title = localised.rawText(0);
            if (!localised.isNull(1))
                overview = localised.rawText(1);
        }
    }
    object["title"] = title;
    object["language"] = served;
    for (auto it = rest.begin(); it != rest.end(); ++it)
        object[it.key()] = it.value();
    if (overview)
        object["overview"] = *overview;
    for (auto it = tail.begin(); it != tail.end(); ++it)
        object[it.key()] = it.value();
    return object;
}

std::optional<Json> ServiceStore::enrich(const TitleQuery& query)
{
    const QString kind
        = query.type == QLatin1String("movie") || query.type == QLatin1String("tv") ? query.type : QString();
    const auto id = findTitle(query.imdbId, query.tmdbId, kind, query.title, query.year, false);
    if (!id)
        return std::nullopt;
    return titleObject(*id, query.language);
}

Json ServiceStore::person(const QString& name, const QString& language)
{
    Json answer = Json::object();
    Statement& person = statement("SELECT id, name FROM people WHERE norm = ?");
    if (!person.bind(normalise(name)).step()) {
        answer["name"] = utf8(name);
        answer["credits"] = Json::array();
        return answer;
    }
    const qint64 personId = person.integer(0);
    answer["name"] = person.rawText(1);
    struct Credit
    {
        qint64 titleId;
        std::string title;
        std::string kind;
        std::string date;
        std::string role;
    };
    QList<Credit> credits;
    Statement& list = statement("SELECT t.id, t.title, t.kind, t.release_date, c.role FROM credits c JOIN titles t "
                                "ON t.id = c.title_id WHERE c.person_id = ? ORDER BY t.release_date DESC, t.id");
    list.bind(personId);
    while (list.step())
        credits.append({ list.integer(0), list.rawText(1), list.rawText(2), list.rawText(3), list.rawText(4) });
    Json entries = Json::array();
    for (Credit& credit : credits) {
        if (const auto translation = translationFor(credit.titleId, language)) {
            Statement& localised = statement("SELECT title FROM title_i18n WHERE title_id = ? AND language = ?");
            if (localised.bind(credit.titleId).bind(*translation).step() && !localised.isNull(0))
                credit.title = localised.rawText(0);
        }
        Json entry = Json { { "title", credit.title }, { "media_type", credit.kind }, { "role", credit.role } };
        if (credit.date.size() >= 4)
            entry["year"] = std::atoi(credit.date.substr(0, 4).c_str());
        entries.push_back(std::move(entry));
    }
    answer["credits"] = std::move(entries);
    return answer;
}

Json ServiceStore::warnings(const QString& imdbId, qint64 tmdbId, const QString& title, int year)
{
    const auto id = findTitle(imdbId, tmdbId, QString(), title, year, true);
    Json answer = Json::object();
    std::optional<qint64> itemId;
    qint64 answered = 0;
    std::string served = utf8(title);
    if (id) {
        Statement& advisory
            = statement("SELECT a.item_id, a.answered, t.title FROM advisories a JOIN titles t ON t.id = a.title_id "
                        "WHERE a.title_id = ?");
        if (advisory.bind(*id).step()) {
            itemId = advisory.integer(0);
            answered = advisory.integer(1);
            served = advisory.rawText(2);
        }
    }
    answer["title"] = served;
    answer["item_id"] = itemId.value_or(0);
    answer["answered"] = answered;
    Json topics = Json::array();
    if (itemId) {
        Statement& list
            = statement("SELECT category, topic, yes, no FROM advisory_topics WHERE title_id = ? ORDER BY pos");
        list.bind(*id);
        while (list.step()) {
            topics.push_back(Json { { "category", list.rawText(0) }, { "topic", list.rawText(1) },
                { "yes", list.integer(2) }, { "no", list.integer(3) } });
        }
    }
    answer["warnings"] = std::move(topics);
    return answer;
}

} // namespace enrichd
