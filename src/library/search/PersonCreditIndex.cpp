/*
 * Finds movies by title key in a sorted table held in memory. currentKeys reads all ids and names,
 * builds a Keys object off the event loop and puts it in m_keys; moviesWithKeys searches it and
 * then reads only the matching rows from the database. A Keys object is not changed once it is
 * built, and callers share its ownership, so a lookup under way keeps its own while a newer one
 * takes the place in m_keys.
 */
#include "library/search/PersonCreditIndex.h"

#include "core/catalog/CatalogRowReaders.h"
#include "core/catalog/MovieTable.h"
#include "core/catalog/names/CatalogNameRules.h"
#include "core/catalog/sqlite/SqliteStatement.h"
#include "core/records/CatalogLanguageFilter.h"
#include "library/search/SearchRanking.h"
#include "platform/OffLoop.h"

#include <QHash>

#include <sqlite3.h>

#include <algorithm>

PersonCreditIndex::PersonCreditIndex(CatalogDatabase& database)
    : m_database(database)
{
}

// Belongs directly after an await that is followed by any use of a member. Throwing lets the
// waiting caller end as it would on a database failure.
void PersonCreditIndex::throwWhenGone(const LifeToken::Watch& life)
{
    if (life.ended())
        SqliteError::raise(SQLITE_MISUSE, QStringLiteral("The catalog search was closed"));
}

QCoro::Task<std::shared_ptr<const PersonCreditIndex::Keys>> PersonCreditIndex::currentKeys()
{
    const LifeToken::Watch life = m_life.watch();
    // Both stamps are taken before the names are read. If the tables or rules change during the
    // read, the keys carry the old stamp and the next call builds them again.
    const quint64 generation = m_database.nameTablesGeneration();
    const std::shared_ptr<const CatalogNameRules::List> rules = CatalogNameRules::current();
    if (m_keys && m_keys->generation == generation && m_keys->rules == rules) {
        // QCoro moves from a non-const lvalue given to co_return: hand back a copy, never the member.
        std::shared_ptr<const Keys> kept = m_keys;
        co_return kept;
    }
    QCoro::Task<IdTextRows> reading = MovieTable::idsAndNames(m_database);
    IdTextRows rows = co_await std::move(reading);
    throwWhenGone(life);
    // The lambda owns the rows and captures no this: it runs off the event loop, where the index
    // may be destroyed meanwhile.
    auto build = [rows = std::move(rows), generation, rules]() mutable {
        auto keys = std::make_shared<Keys>();
        keys->generation = generation;
        keys->rules = rules;
        for (qsizetype row = 0; row < rows.size(); ++row) {
            const std::string_view name = rows.text(row);
            const QString key
                = normaliseTitleKey(applyNameRules(QString::fromUtf8(name.data(), qsizetype(name.size()))));
            if (key.size() < minimumTitleKeyLength)
                continue;
            // The offset is the buffer's length before the key is appended: "alien" then "matrix"
            // give offsets 0 and 5, lengths 5 and 6. Offsets stay valid when the buffer grows and
            // moves, which views would not. The row is the position in the rows read, so skipped
            // movies leave gaps.
            keys->entries.push_back({ quint32(keys->keyTexts.size()), quint32(key.size()), qint32(row) });
            // A key holds a-z and 0-9 only: one byte per character.
            keys->keyTexts += key.toLatin1().toStdString();
        }
        // Only the entries are sorted; the key texts stay where they are. The byte order used here
        // must be the one the binary search in moviesWithKeys uses.
        std::sort(keys->entries.begin(), keys->entries.end(), [&keys](const Keys::Entry& a, const Keys::Entry& b) {
            const int order = keys->keyOf(a).compare(keys->keyOf(b));
            return order != 0 ? order < 0 : a.row < b.row;
        });
        keys->entries.shrink_to_fit();
        keys->keyTexts.shrink_to_fit();
        // Moved last, because the loop above still reads the names from rows.
        keys->movies = std::move(rows);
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

// The same test as in currentKeys: while it holds, a lookup reads no names again. False when no
// keys were made yet.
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
    const auto keyBefore
        = [&index](const Keys::Entry& entry, std::string_view wanted) { return index->keyOf(entry) < wanted; };
    std::vector<qint32> matched;
    for (const QString& key : std::as_const(keys)) {
        const std::string wanted = key.toStdString();
        // Movies with equal keys lie next to each other, so the search finds the first and the
        // loop takes the rest.
        auto entry = std::lower_bound(index->entries.begin(), index->entries.end(), wanted, keyBefore);
        for (; entry != index->entries.end() && index->keyOf(*entry) == wanted; ++entry)
            matched.push_back(entry->row);
    }
    // The set gives its keys in no fixed order: rows found as 2, 7, 0 become 0, 2, 7, which is
    // table order.
    std::sort(matched.begin(), matched.end());
    matched.erase(std::unique(matched.begin(), matched.end()), matched.end());

    QList<qint64> ids;
    for (const qint32 row : std::as_const(matched)) {
        // The limit counts movies kept, not rows matched, so a row the language filter drops takes
        // no place.
        if (limit >= 0 && ids.size() >= limit)
            break;
        const std::string_view name = index->movies.text(row);
        if (CatalogLanguageFilter::keeps(QString::fromUtf8(name.data(), qsizetype(name.size()))))
            ids.append(index->movies.ids[size_t(row)]);
    }
    MovieList movies;
    if (ids.isEmpty())
        co_return movies;
    QCoro::Task<CatalogRows> reading = MovieTable::rowsWithIds(m_database, ids);
    const CatalogRows rows = co_await std::move(reading);
    // The answer follows ids and does not depend on the order the rows come back in. An id without
    // a row, such as a movie removed since the keys were made, is left out.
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
