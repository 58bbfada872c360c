#include "library/search/PersonCreditIndex.h"

#include "core/catalog/CatalogRowReaders.h"
#include "core/catalog/MovieTable.h"
#include "core/catalog/names/CatalogNameRules.h"
#include "core/catalog/sqlite/SqliteStatement.h"
#include "core/records/CatalogLanguageFilter.h"
#include "library/search/SearchRanking.h"
#include "platform/OffLoop.h"

#include <sqlite3.h>

#include <algorithm>

PersonCreditIndex::PersonCreditIndex(CatalogDatabase& database)
    : m_database(database)
{
}

void PersonCreditIndex::throwWhenGone(const LifeToken::Watch& life)
{
    if (life.ended())
        SqliteError::raise(SQLITE_MISUSE, QStringLiteral("The catalog search was closed"));
}

QCoro::Task<std::shared_ptr<const PersonCreditIndex::Keys>> PersonCreditIndex::currentKeys()
{
    const LifeToken::Watch life = m_life.watch();
    const quint64 generation = m_database.nameTablesGeneration();
    const std::shared_ptr<const CatalogNameRules::List> rules = CatalogNameRules::current();
    if (m_keys && m_keys->generation == generation && m_keys->rules == rules) {
        // QCoro moves from a non-const lvalue given to co_return: hand back a copy, never the member.
        std::shared_ptr<const Keys> kept = m_keys;
        co_return kept;
    }
    QCoro::Task<CatalogRows> reading = MovieTable::idsAndNames(m_database);
    CatalogRows rows = co_await std::move(reading);
    throwWhenGone(life);
    auto build = [rows = std::move(rows), generation, rules]() {
        auto keys = std::make_shared<Keys>();
        keys->generation = generation;
        keys->rules = rules;
        keys->movies.reserve(size_t(rows.size()));
        for (const CatalogRow& row : rows) {
            const QString name = row.value(QStringLiteral("name")).toString();
            const QString key = normaliseTitleKey(applyNameRules(name));
            if (key.size() >= minimumTitleKeyLength)
                keys->positions[key].push_back(int(keys->movies.size()));
            keys->movies.emplace_back(row.value(QStringLiteral("stream_id")).toLongLong(), name);
        }
        return std::shared_ptr<const Keys>(std::move(keys));
    };
    QCoro::Task<std::shared_ptr<const Keys>> building = runOffLoop(std::move(build));
    std::shared_ptr<const Keys> built = co_await std::move(building);
    throwWhenGone(life);
    m_keys = built;
    co_return built;
}

QCoro::Task<> PersonCreditIndex::prepare()
{
    QCoro::Task<std::shared_ptr<const Keys>> loading = currentKeys();
    const std::shared_ptr<const Keys> ignored = co_await std::move(loading);
    Q_UNUSED(ignored);
}

bool PersonCreditIndex::isCurrent() const
{
    return m_keys && m_keys->generation == m_database.nameTablesGeneration()
        && m_keys->rules == CatalogNameRules::current();
}

QCoro::Task<MovieList> PersonCreditIndex::moviesWithKeys(QSet<QString> keys, int limit)
{
    const LifeToken::Watch life = m_life.watch();
    QCoro::Task<std::shared_ptr<const Keys>> loading = currentKeys();
    const std::shared_ptr<const Keys> index = co_await std::move(loading);
    throwWhenGone(life);
    std::vector<int> positions;
    for (const QString& key : std::as_const(keys)) {
        const auto found = index->positions.constFind(key);
        if (found != index->positions.constEnd())
            positions.insert(positions.end(), found->begin(), found->end());
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());

    QList<qint64> ids;
    for (const int position : positions) {
        if (limit >= 0 && ids.size() >= limit)
            break;
        const auto& [streamId, name] = index->movies[size_t(position)];
        if (CatalogLanguageFilter::keeps(name))
            ids.append(streamId);
    }
    MovieList movies;
    if (ids.isEmpty())
        co_return movies;
    QCoro::Task<CatalogRows> reading = MovieTable::rowsWithIds(m_database, ids);
    const CatalogRows rows = co_await std::move(reading);
    QHash<qint64, Movie> byId;
    for (const CatalogRow& row : rows) {
        Movie movie = movieFromRow(row);
        byId.insert(movie.streamId, std::move(movie));
    }
    for (const qint64 id : std::as_const(ids)) {
        const auto found = byId.constFind(id);
        if (found != byId.constEnd())
            movies.append(*found);
    }
    co_return movies;
}
