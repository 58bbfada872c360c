/*
 * Turns a typed text into ranked hits from the catalog. searchCatalog drives the work:
 * queryCatalogTables reads the admitted tables and maps each row to a SearchResult, SearchRanking
 * orders the hits, and personCreditMatches adds movies when few are left, going from titles to
 * title keys to rows. A coroutine that goes on using members after an await takes a LifeToken
 * watch first and asks it on resuming. m_used is the state the calls share: searching sets it, and
 * prepareIfUsed reads it to decide whether preparing is worth the work.
 */
#include "library/search/CatalogSearch.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "library/search/SearchRanking.h"
#include "library/search/SearchTexts.h"
#include "platform/OffLoop.h"
#include "platform/process/MemoryRelease.h"

#include <QSet>

namespace {

// Only a null value gives the fallback; an empty text counts as a value and is returned as it is.
QString textOr(const CatalogRow& row, const char* column, const QString& fallback = {})
{
    const QVariant value = row.value(QLatin1String(column));
    return value.isNull() ? fallback : value.toString();
}

// A null or non-numeric value gives 0, as QVariant converts it.
qint64 integer(const CatalogRow& row, const char* column)
{
    return row.value(QLatin1String(column)).toLongLong();
}

// The name rules are applied here, before ranking, so a hit is scored on the name the user sees
// and not on the stored one.
SearchResult liveHit(const CatalogRow& row)
{
    SearchResult hit;
    hit.displayName = applyNameRules(textOr(row, "name"));
    hit.label = SearchTexts::liveLabel();
    hit.imageUrl = textOr(row, "icon");
    hit.type = SearchType::live;
    hit.streamId = integer(row, "stream_id");
    return hit;
}

// rawName keeps the stored name, since the name rules may have changed the displayed one.
SearchResult movieHit(const CatalogRow& row)
{
    SearchResult hit;
    const QString name = textOr(row, "name");
    hit.displayName = applyNameRules(name);
    hit.label = SearchTexts::movieLabel();
    hit.imageUrl = textOr(row, "icon");
    hit.type = SearchType::movies;
    hit.streamId = integer(row, "stream_id");
    hit.containerExtension = textOr(row, "container_ext", QStringLiteral("mp4"));
    hit.rawName = name;
    return hit;
}

SearchResult seriesHit(const CatalogRow& row)
{
    SearchResult hit;
    const QString name = textOr(row, "name");
    const QString genre = textOr(row, "genre");
    hit.displayName = applyNameRules(name);
    // A null genre arrives here as an empty text, so both cases get the general series label.
    hit.label = genre.isEmpty() ? SearchTexts::seriesLabel() : genre;
    hit.imageUrl = textOr(row, "cover");
    hit.type = SearchType::series;
    hit.seriesId = integer(row, "series_id");
    hit.rawName = name;
    return hit;
}

// Drops the last character (a whole surrogate pair, never half of one) and the blanks it leaves at the end.
QString shortened(const QString& text)
{
    qsizetype end = text.size() - 1;
    if (end > 0 && text.at(end).isLowSurrogate() && text.at(end - 1).isHighSurrogate())
        --end;
    // "abc d" is cut to "abc " and then to "abc": without the trimming below, the next attempt
    // would differ from this one by a blank only.
    QString cut = text.left(end);
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    return cut;
}

} // namespace

// The two arguments are not interchangeable: type is what was asked for and may be "all", kind is
// one concrete kind. With movies asked for, only the kind movies is admitted.
bool searchAdmits(SearchType type, SearchType kind)
{
    return type == SearchType::all || type == kind;
}

CatalogSearch::CatalogSearch(CatalogDatabase& database, PersonCreditsLookup personCredits)
    : m_database(database)
    , m_personCredits(std::move(personCredits))
    , m_creditIndex(database)
{
}

QCoro::Task<> CatalogSearch::prepareIfUsed()
{
    // A details page may have made the credit keys without a search.
    if (!m_used && !m_creditIndex.holdsKeys())
        co_return;
    QCoro::Task<> preparing = prepare();
    co_await std::move(preparing);
}

// The name forms come first and the credit keys second, so a failure in the first step skips the
// second as well. m_used is set before any work: even a failed run makes later calls of
// prepareIfUsed go on.
QCoro::Task<> CatalogSearch::prepare()
{
    m_used = true;
    const LifeToken::Watch life = m_life.watch();
    try {
        QCoro::Task<> names = m_database.prepareNameSearch();
        co_await std::move(names);
        // m_creditIndex went with the engine, so nothing further may be called on it.
        if (life.ended())
            co_return;
        QCoro::Task<> credits = m_creditIndex.prepare();
        co_await std::move(credits);
    } catch (const std::exception&) {
        // The next search makes what is missing.
    }
    // Making the forms and keys of a whole catalog reads every name and frees those reads again; after a
    // synchronisation this is the last of its work, and without handing the freed pages back the process would
    // keep that peak for the rest of the session.
    auto giveBack = [] { returnFreedMemoryToSystem(); };
    // No look at the watch is needed before this step: it uses no member, so it may run after the
    // engine is gone.
    QCoro::Task<> givingBack = runOffLoop(std::move(giveBack));
    co_await std::move(givingBack);
}

// The tables are read one after another. When the movies table fails, the live hits stay and the
// series are not read.
QCoro::Task<SearchResultList> CatalogSearch::queryCatalogTables(QString query, SearchType type)
{
    struct Table
    {
        SearchType kind;
        CatalogDatabase::NameTable table;
        SearchResult (*hitOf)(const CatalogRow&);
    };
    // Pairs each kind with its table and its row mapper. The order matters beyond reading: ranking
    // sorts stably, so among equal scores live comes before movies and movies before series.
    static const Table tables[] = {
        { SearchType::live, CatalogDatabase::NameTable::live, &liveHit },
        { SearchType::movies, CatalogDatabase::NameTable::movies, &movieHit },
        { SearchType::series, CatalogDatabase::NameTable::series, &seriesHit },
    };
    m_used = true;
    const LifeToken::Watch life = m_life.watch();
    const NameMatchTerms terms = NameMatchTerms::of(query);
    SearchResultList hits;
    try {
        for (const Table& table : tables) {
            if (!searchAdmits(type, table.kind))
                continue;
            // Asked before each read, because m_database is reached through the engine; mapping
            // the rows after the await uses no member.
            if (life.ended())
                break;
            QCoro::Task<CatalogRows> reading = m_database.searchNames(table.table, terms, rowsPerTable);
            const CatalogRows rows = co_await std::move(reading);
            for (const CatalogRow& row : rows)
                hits.append(table.hitOf(row));
        }
    } catch (const std::exception&) {
        // The scan ends here; the hits so far are the answer.
    }
    co_return hits;
}

// A plain function and not a coroutine: m_used is set during the call and the database's own task
// is handed on, so no frame of this class is left to resume later.
QCoro::Task<CatalogRows> CatalogSearch::seriesRows(QString query)
{
    m_used = true;
    return m_database.searchNames(CatalogDatabase::NameTable::series, NameMatchTerms::of(query), rowsPerTable);
}

QCoro::Task<SearchAnswer> CatalogSearch::searchCatalog(QString query, SearchType type)
{
    const LifeToken::Watch life = m_life.watch();
    const QString typed = query.trimmed();
    QString form = typed;
    SearchResultList hits;
    // "matrixxx" is tried as "matrixxx", "matrixx" and "matrix", then the attempts are used up.
    // "abcd" is tried as "abcd" and "abc", then the length stops it. The trimming can go below
    // that length: "ab c" becomes "ab".
    for (int attempt = 1;; ++attempt) {
        QCoro::Task<SearchResultList> querying = queryCatalogTables(form, type);
        hits = co_await std::move(querying);
        if (life.ended())
            co_return SearchAnswer {};
        if (!hits.isEmpty() || form.size() <= shortestShortened || attempt == maximumQueries)
            break;
        form = shortened(form);
    }
    // Otherwise correctedQuery would name a shortened text that found nothing either.
    if (hits.isEmpty())
        form = typed;

    SearchAnswer answer;
    answer.correctedQuery = form == typed ? QString() : form;
    // The form that found the hits is what they are scored against.
    answer.results = SearchRanking::rankSearchResults(hits, form);
    // Counted after ranking, which may drop weak hits: 20 rows found of which 5 are strong still
    // bring the credit pass.
    if (answer.results.size() < fewHits && searchAdmits(type, SearchType::movies)) {
        // The lookup gets the text as typed, even when a shortened form found the hits: a name
        // with letters cut off would ask for another person.
        QCoro::Task<SearchResultList> crediting = personCreditMatches(typed);
        const SearchResultList credited = co_await std::move(crediting);
        if (life.ended())
            co_return SearchAnswer {};
        QSet<qint64> present;
        for (const SearchResult& hit : std::as_const(answer.results))
            present.insert(hit.streamId);
        // Credit hits go behind the ranked ones without a score, since their names need not
        // contain the query at all.
        for (const SearchResult& hit : credited) {
            if (!present.contains(hit.streamId))
                answer.results.append(hit);
        }
    }
    co_return answer;
}

QCoro::Task<SearchResultList> CatalogSearch::personCreditMatches(QString query)
{
    m_used = true;
    const LifeToken::Watch life = m_life.watch();
    SearchResultList hits;
    // Calling an empty std::function would throw, so an engine without a lookup ends here with no
    // hits.
    if (!m_personCredits)
        co_return hits;
    QCoro::Task<QStringList> asking = m_personCredits(query);
    const QStringList titles = co_await std::move(asking);
    if (life.ended())
        co_return hits;
    QSet<QString> keys;
    for (const QString& title : titles) {
        const QString key = normaliseTitleKey(title);
        // The index leaves out keys below the same length, so a shorter one could find nothing
        // there.
        if (key.size() >= minimumTitleKeyLength)
            keys.insert(key);
    }
    if (keys.isEmpty())
        co_return hits;
    try {
        QCoro::Task<MovieList> finding = m_creditIndex.moviesWithKeys(keys, maximumCreditHits);
        const MovieList movies = co_await std::move(finding);
        for (const Movie& movie : movies) {
            SearchResult hit;
            hit.displayName = applyNameRules(movie.name);
            hit.label = SearchTexts::movieWithLabel(query);
            hit.imageUrl = movie.icon;
            hit.type = SearchType::movies;
            hit.streamId = movie.streamId;
            hit.containerExtension
                = movie.containerExtension.isEmpty() ? QStringLiteral("mp4") : movie.containerExtension;
            hits.append(hit);
        }
    } catch (const std::exception&) {
        // All or nothing, unlike the table scan: a failure here leaves no partial credit hits.
        hits.clear();
    }
    co_return hits;
}
