// How long a catalog search takes, from the query to the ranked hits, on a generated 200,000-title catalog,
// beside the plain statements over the tables (LIKE on REPLACE(LOWER(clean_name)) per row, ORDER BY
// LENGTH(clean_name) LIMIT 100, and the credit pass reading every movie) on the same database in the same run.
// The plain form is also the oracle: for every query both must give the same hits in the same order, up to the
// order of rows of equal length (which SQLite leaves open) and the rows of the length cut by LIMIT 100 (reported).
//
//   bench_catalog_search [live = 20000] [movies = 150000] [series = 30000] [repeats = 15]
//
// Output: one line per query kind, "kind=<name> queries=<n> p50_ms=<..> p95_ms=<..> anchor_p50_ms=<..>
// anchor_p95_ms=<..>", then "oracle mismatches=<n> cut_ties=<n>" and "first_search_ms=<..>" (the name forms
// and the credit keys made after a sync).
#include "core/catalog/CatalogDatabase.h"
#include "core/catalog/CatalogRowReaders.h"
#include "core/catalog/CatalogTables.h"
#include "core/catalog/names/CatalogNameRules.h"
#include "library/search/CatalogMovieQueries.h"
#include "library/search/CatalogSearch.h"
#include "library/search/SearchRanking.h"
#include "library/search/SearchTexts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <random>

namespace {

// Fills a temporary database with a generated catalog and answers every query twice, through
// CatalogSearch and through oracleSearch, timing both. The asynchronous calls are run to their end
// one at a time on a nested event loop. canonical() then turns each answer into a list of lines,
// and any difference between the two lists counts as a mismatch, which makes the program return 1.
// The name rules are installed once, before the tables are filled, and both sides depend on them
// staying the same for the whole run.
template <typename T> T runToEnd(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    // The closure needs a name because the coroutine reaches its captures through it after
    // suspending; called as a temporary, it would be gone by then.
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            // The exception is kept and thrown again after the loop. If it left the runner here,
            // done and quit() would be skipped and the loop would not end.
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    // A task that finishes without suspending has called quit() before the loop runs, where it has
    // no effect; entering exec() then would wait forever.
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

// Works like runToEnd but for tasks without a result, so completion is the only thing to wait for.
void waitForVoid(QCoro::Task<> task)
{
    QEventLoop loop;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done)
        loop.exec();
}

// ---- the generated catalog ----

const char* const kWords[] = { "love", "night", "star", "dark", "city", "war", "king", "queen", "man", "woman", "story",
    "life", "death", "blood", "fire", "ice", "storm", "harbor", "light", "shadow", "dream", "road", "home", "heart",
    "secret", "last", "first", "black", "white", "red", "blue", "golden", "silver", "lost", "found", "return", "rise",
    "fall", "empire", "kingdom", "ghost", "hunter", "spider", "iron", "wolf", "dragon", "river", "mountain", "ocean",
    "island", "summer", "winter", "midnight", "morning", "game", "house", "street", "world", "journey", "mission",
    "agent", "soldier", "doctor", "teacher", "family", "brother", "sister", "father", "mother", "child", "angel",
    "devil", "paradise", "hell", "escape", "prison", "legend", "hero", "zombie", "planet", "galaxy", "machine", "code",
    "crime", "justice", "revenge", "honor", "glory", "dance", "music", "song", "voice", "silence", "time", "memory",
    "future", "past", "été", "amélie", "cœur", "niño", "mañana", "garçon", "straße", "حب", "ليل", "مدينة", "ملك",
    "قلب" };
// Each non-empty prefix here and in the movie list below is matched by one of the rules main
// installs, so cleaning has real work to do on both tables.
const char* const kLivePrefixes[] = { "EN - ", "|FR| ", "AR: ", "UK: ", "DE - ", "", "|ES| ", "US: " };
const char* const kMoviePrefixes[] = { "", "", "", "EN - ", "|FR| ", "4K - ", "AR - " };
const char* const kChannels[]
    = { "News", "Sport", "Cinema", "Kids", "Music", "Docs", "Series", "Info", "Comedy", "Nature", "History", "Travel" };

// Stays alive after the tables are filled, since main draws its credits and title queries from the
// movie list.
struct Catalog
{
    LiveChannelList live;
    MovieList movies;
    SeriesList series;
};

// The generator comes by reference so that each call moves it on; a copy would return the same
// word again and again. The words are UTF-8 literals, hence fromUtf8.
QString word(std::mt19937& random)
{
    return QString::fromUtf8(kWords[random() % std::size(kWords)]);
}

QString title(std::mt19937& random)
{
    const int count = 1 + int(random() % 4);
    QStringList words;
    for (int i = 0; i < count; ++i) {
        QString w = word(random);
        // The first word is capitalised without drawing a number, because the test stops at i ==
        // 0. Swapping the two conditions would shift every later draw and so change the whole
        // catalog.
        if (i == 0 || random() % 3 == 0)
            w[0] = w[0].toUpper();
        words.append(w);
    }
    QString made = words.join(u' ');
    // Four draws in ten alter the title: "Dark city" may become "Dark-city", "Dark city: war",
    // "Dark city 3" or "Dark city's war". The number added lies between 2 and 5.
    switch (random() % 10) {
    case 0:
        made.replace(u' ', u'-');
        break;
    case 1:
        made += QStringLiteral(": ") + word(random);
        break;
    case 2:
        made += QStringLiteral(" ") + QString::number(2 + random() % 4);
        break;
    case 3:
        made = made + QStringLiteral("'s ") + word(random);
        break;
    default:
        break;
    }
    return made;
}

Catalog generate(int liveCount, int movieCount, int seriesCount)
{
    // The fixed seed makes the same counts give the same catalog on every run of one build, so
    // timings and mismatches can be reproduced.
    std::mt19937 random(20261216);
    Catalog catalog;
    for (int i = 0; i < liveCount; ++i) {
        LiveChannel channel;
        // Live and series ids both count from 1, so an id alone does not identify a row; the
        // lookup keys further down put the type in front of it.
        channel.streamId = 1 + i;
        channel.name = QString::fromUtf8(kLivePrefixes[random() % std::size(kLivePrefixes)])
            + QString::fromUtf8(kChannels[random() % std::size(kChannels)]) + u' ' + word(random)
            + (random() % 2 ? QStringLiteral(" HD") : QString::number(1 + random() % 9));
        channel.categoryId = QString::number(1 + random() % 40);
        catalog.live.append(channel);
    }
    QStringList seen;
    for (int i = 0; i < movieCount; ++i) {
        Movie movie;
        movie.streamId = 100000 + i;
        // About one in twenty is the same film again, from another category or with another tag.
        const QString base = (i > 100 && random() % 20 == 0) ? seen.at(int(random() % seen.size())) : title(random);
        // Repeats are recorded too, so a title can come back several times. Copies start only
        // after movie 100, when the list is sure to hold something to pick from.
        seen.append(base);
        // Half the movies get a year from 1960 to 2024. None of the four rules in main matches it,
        // so it remains in the cleaned name and counts towards its length.
        movie.name = QString::fromUtf8(kMoviePrefixes[random() % std::size(kMoviePrefixes)]) + base
            + (random() % 2 ? QStringLiteral(" (%1)").arg(1960 + random() % 65) : QString());
        movie.icon = QStringLiteral("http://img.example/m/%1.jpg").arg(i);
        movie.rating = QString::number(double(random() % 100) / 10.0);
        movie.categoryId = QString::number(1 + random() % 200);
        catalog.movies.append(movie);
    }
    // Gives the "spider-man 2" query a certain hit. Its id lies just below the generated movie
    // ids, which start at 100000, and it is the one movie given a container extension here.
    Movie spiderMan;
    spiderMan.streamId = 99999;
    spiderMan.name = QStringLiteral("Spider-Man 2");
    spiderMan.containerExtension = QStringLiteral("mkv");
    catalog.movies.append(spiderMan);
    for (int i = 0; i < seriesCount; ++i) {
        Series item;
        item.seriesId = 1 + i;
        // One series in six gets an episode tag padded to two digits, such as " - S03E07".
        item.name = title(random)
            + (random() % 6 == 0 ? QStringLiteral(" - S%1E%2")
                                       .arg(1 + random() % 9, 2, 10, QLatin1Char('0'))
                                       .arg(1 + random() % 20, 2, 10, QLatin1Char('0'))
                                 : QString());
        // About a quarter have no genre, which makes oracleHit fall back to the general series
        // label.
        item.genre = random() % 4 ? QStringLiteral("Drama") : QString();
        item.categoryId = QString::number(1 + random() % 60);
        catalog.series.append(item);
    }
    return catalog;
}

// ---- the oracle: the statements over the tables as they are, and the credit pass over every movie ----

SearchResult oracleHit(const CatalogRow& row, SearchType type)
{
    SearchResult hit;
    const QString name = row.value(QStringLiteral("name")).toString();
    // The name is cleaned again from the raw column instead of being read from clean_name.
    hit.displayName = applyNameRules(name);
    hit.type = type;
    if (type == SearchType::live) {
        hit.label = SearchTexts::liveLabel();
        hit.imageUrl = row.value(QStringLiteral("icon")).toString();
        hit.streamId = row.value(QStringLiteral("stream_id")).toLongLong();
    } else if (type == SearchType::movies) {
        hit.label = SearchTexts::movieLabel();
        hit.imageUrl = row.value(QStringLiteral("icon")).toString();
        hit.streamId = row.value(QStringLiteral("stream_id")).toLongLong();
        const QVariant extension = row.value(QStringLiteral("container_ext"));
        // Only a NULL column turns into mp4; an empty string is passed on as it is.
        hit.containerExtension = extension.isNull() ? QStringLiteral("mp4") : extension.toString();
        hit.rawName = name;
    } else {
        const QString genre = row.value(QStringLiteral("genre")).toString();
        hit.label = genre.isEmpty() ? SearchTexts::seriesLabel() : genre;
        hit.imageUrl = row.value(QStringLiteral("cover")).toString();
        hit.seriesId = row.value(QStringLiteral("series_id")).toLongLong();
        hit.rawName = name;
    }
    return hit;
}

struct OracleAnswer
{
    // The results and the lengths below run in parallel: entry i of one belongs to entry i of the
    // other, which canonical() relies on.
    SearchAnswer answer;
    // Per hit, the length of its clean name (what the statement orders by); credit hits -1.
    QList<int> lengths;
    int cutTies = 0; // tables whose 100th row had a twin of the same length left out
    QHash<int, int> cutLength; // by kind: the length of those rows, which either side may pick differently
};

// Query and credits are taken by value because the coroutine suspends at its database reads; the
// database is a reference and must outlive the task. It searches with up to three forms of the
// query, ranks the hits of the last one tried, then fills a short answer from the credits.
QCoro::Task<OracleAnswer> oracleSearch(CatalogDatabase& database, QString query, SearchType type, QStringList credits)
{
    struct Table
    {
        SearchType kind;
        const char* name;
    };
    const Table tables[]
        = { { SearchType::live, "live" }, { SearchType::movies, "movies" }, { SearchType::series, "series" } };
    OracleAnswer out;
    const QString typed = query.trimmed();
    QString form = typed;
    SearchResultList hits;
    QHash<QString, int> lengthOf; // by type and id
    // A hit carries either a stream id or a series id and the other counts as zero, so the sum
    // serves as the id. The type in front keeps live 5 and series 5 apart.
    auto idOf = [](const SearchResult& hit) {
        return QString::number(int(hit.type)) + u':' + QString::number(hit.streamId + hit.seriesId);
    };
    int cutTies = 0;
    QHash<int, int> cutLength;
    for (int attempt = 1;; ++attempt) {
        hits.clear();
        cutTies = 0;
        cutLength.clear();
        const NameMatchTerms::Clause clause = NameMatchTerms::of(form).sqlClause();
        for (const Table& table : tables) {
            if (!searchAdmits(type, table.kind))
                continue;
            QCoro::Task<CatalogRows> reading = database.query(
                QStringLiteral("SELECT *, LENGTH(clean_name) AS oracle_length FROM %1 WHERE %2 ORDER BY "
                               "LENGTH(clean_name) LIMIT 100")
                    .arg(QLatin1String(table.name), clause.where),
                clause.arguments);
            CatalogRows rows = co_await std::move(reading);
            for (CatalogRow& row : rows) {
                // take() also removes the helper column, leaving the row with the table's own
                // columns.
                const int length = row.take(QStringLiteral("oracle_length")).toInt();
                SearchResult hit = oracleHit(row, table.kind);
                lengthOf.insert(idOf(hit), length);
                hits.append(hit);
            }
            // A full page may have been cut in the middle of a length. If the last row has length
            // 12 and 130 rows are 12 or shorter, 30 rows of length 12 were left out, and which
            // ones is up to SQLite. Length 12 is then noted for this table.
            if (rows.size() == 100) {
                QVariantList values = clause.arguments;
                // The hits are not ranked yet, so the last one is still this table's longest row.
                // Its length goes last because its placeholder follows those of the clause.
                values.append(lengthOf.value(idOf(hits.last())));
                QCoro::Task<CatalogRows> counting = database.query(
                    QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 WHERE (%2) AND LENGTH(clean_name) <= ?)")
                        .arg(QLatin1String(table.name), clause.where),
                    values);
                const CatalogRows counted = co_await std::move(counting);
                if (counted.first().first().toInt() > 100) {
                    ++cutTies;
                    cutLength.insert(int(table.kind), lengthOf.value(idOf(hits.last())));
                }
            }
        }
        // Without hits the query loses its last character and is tried again, three forms at most
        // and none cut below three characters. "qxzjvkwpy" goes on to "qxzjvkwp" and "qxzjvkw";
        // "qxzj" stops after "qxz".
        if (!hits.isEmpty() || form.size() <= 3 || attempt == 3)
            break;
        // The last character goes whole, a pair of surrogates included.
        if (form.size() > 1 && form.back().isLowSurrogate() && form.at(form.size() - 2).isHighSurrogate())
            form.chop(1);
        form.chop(1);
        // Cutting "love n" leaves "love " with its space, which has to go too so that the next
        // form is "love".
        while (!form.isEmpty() && form.back().isSpace())
            form.chop(1);
    }
    // When no form found anything, the typed text is restored, so no correction is reported for an
    // empty answer.
    if (hits.isEmpty())
        form = typed;
    out.cutTies = cutTies;
    out.cutLength = cutLength;
    out.answer.correctedQuery = form == typed ? QString() : form;
    out.answer.results = SearchRanking::rankSearchResults(hits, form);
    // Credits only top up an answer of fewer than eight hits, and only where the requested type
    // admits movies.
    if (out.answer.results.size() < 8 && searchAdmits(type, SearchType::movies) && !credits.isEmpty()) {
        QSet<QString> keys;
        for (const QString& credit : credits) {
            const QString key = normaliseTitleKey(credit);
            // Keys under three characters are dropped here and again on the movie side. The set
            // also folds credits that share a key.
            if (key.size() >= 3)
                keys.insert(key);
        }
        QCoro::Task<MovieList> reading = CatalogMovieQueries::allMovies(database);
        const MovieList movies = co_await std::move(reading);
        QSet<qint64> present;
        for (const SearchResult& hit : std::as_const(out.answer.results))
            present.insert(hit.streamId);
        int added = 0;
        SearchResultList credited;
        for (const Movie& movie : movies) {
            const QString key = normaliseTitleKey(applyNameRules(movie.name));
            if (key.size() < 3 || !keys.contains(key))
                continue;
            SearchResult hit;
            hit.displayName = applyNameRules(movie.name);
            hit.label = SearchTexts::movieWithLabel(typed);
            hit.imageUrl = movie.icon;
            hit.type = SearchType::movies;
            hit.streamId = movie.streamId;
            hit.containerExtension
                = movie.containerExtension.isEmpty() ? QStringLiteral("mp4") : movie.containerExtension;
            credited.append(hit);
            // The cap of 40 counts matches before those already in the answer are removed: if 3 of
            // the 40 are present, 37 are added.
            if (++added >= 40)
                break;
        }
        for (const SearchResult& hit : credited) {
            if (!present.contains(hit.streamId))
                out.answer.results.append(hit);
        }
    }
    // Credit hits are told apart by their label, which starts with the text movieWithLabel gives
    // for an empty name. This holds only while the name comes last in that label.
    for (const SearchResult& hit : std::as_const(out.answer.results))
        out.lengths.append(
            hit.label.startsWith(SearchTexts::movieWithLabel(QString())) ? -1 : lengthOf.value(idOf(hit)));
    co_return out;
}

// Both answers with the rows of equal (score, kind, length) put in id order: the order SQLite leaves open.
QList<QString> canonical(
    const SearchAnswer& answer, const QList<int>& lengths, const QString& form, const QHash<int, int>& cutLength)
{
    // The text joins the fields that are compared, so two hits at the same place must agree in
    // name, label, image, extension and raw name as well as in id.
    struct Keyed
    {
        int score, kind, length;
        qint64 id;
        qsizetype position;
        QString text;
    };
    std::vector<Keyed> keyed;
    for (qsizetype i = 0; i < answer.results.size(); ++i) {
        const SearchResult& hit = answer.results.at(i);
        const bool credit = lengths.at(i) < 0;
        // The rows of the length cut by LIMIT 100 may differ between the two: both leave them out.
        if (!credit && cutLength.contains(int(hit.type)) && lengths.at(i) >= cutLength.value(int(hit.type)))
            continue;
        // The score is worked out again from the form passed in, so that must be the form the
        // search ended with. Credits get -1, which sorts them after every hit scoring zero or
        // more.
        keyed.push_back({ credit ? -1 : SearchRanking::scoreSearchMatch(hit, form), int(hit.type), lengths.at(i),
            hit.streamId + hit.seriesId, i,
            hit.displayName + u'|' + hit.label + u'|' + hit.imageUrl + u'|' + hit.containerExtension + u'|'
                + hit.rawName });
    }
    // Only neighbours of equal score, kind and length trade places.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.score != b.score)
            return a.score > b.score;
        // The scores are equal at this point, so both are credits; they keep their places because
        // their order must match too.
        if (a.score < 0)
            return a.position < b.position;
        if (a.kind != b.kind)
            return a.kind < b.kind;
        if (a.length != b.length)
            return a.length < b.length;
        return a.id < b.id;
    });
    QList<QString> out;
    for (const Keyed& k : keyed)
        out.append(QString::number(k.id) + u'|' + k.text);
    // Added as a last line so that a different correction is a mismatch even when the hits agree.
    out.append(QStringLiteral("corrected=") + answer.correctedQuery);
    return out;
}

// Takes the nearest rank from a sorted copy. With 15 values, p = 0.95 gives 0.95 * 14 + 0.5 =
// 13.8, so index 13, the second largest.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// The person flag only decides whether the oracle is handed the credits; CatalogSearch asks for
// them itself through creditsOf.
struct Kind
{
    QString name;
    SearchType type;
    QStringList queries;
    bool person = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const int liveCount = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int movieCount = argc > 2 ? std::atoi(argv[2]) : 150000;
    const int seriesCount = argc > 3 ? std::atoi(argv[3]) : 30000;
    // At least one repeat, so there is a time to report and an answer to compare.
    const int repeats = argc > 4 ? std::max(1, std::atoi(argv[4])) : 15;

    // A rule set like the enrichment service's: country prefixes, years and quality tags removed.
    CatalogNameRules::List rules;
    for (const char* pattern :
        { "^\\|[A-Z]{2}\\|\\s*", "^(EN|FR|DE|AR|4K)\\s*-\\s*", "^[A-Z]{2}:\\s*", "\\s+(F?HD|4K|UHD)$" })
        rules.append(*NameRule::compile(QString::fromLatin1(pattern), QStringLiteral("i"), QString()));
    CatalogNameRules::replace(rules);

    // Declared before the database so that it is destroyed after it, and the folder is still there
    // while the database closes.
    QTemporaryDir folder;
    CatalogDatabase database(folder.path());
    const Catalog catalog = generate(liveCount, movieCount, seriesCount);
    waitForVoid(database.runBatch(CatalogTables::liveBatch(catalog.live)));
    waitForVoid(database.runBatch(CatalogTables::movieBatch(catalog.movies)));
    waitForVoid(database.runBatch(CatalogTables::seriesBatch(catalog.series)));

    // A person with 50 credits: titles of catalog movies, some with their year, and a few the catalog lacks.
    std::mt19937 random(7);
    QStringList credits;
    for (int i = 0; i < 45; ++i) {
        // The list holds at least the Spider-Man entry, so the remainder is defined even when no
        // movies are requested. The same movie may be drawn twice.
        const Movie& movie = catalog.movies.at(int(random() % catalog.movies.size()));
        credits.append(applyNameRules(movie.name));
    }
    for (int i = 0; i < 5; ++i)
        credits.append(QStringLiteral("Unreleased Picture %1 (2031)").arg(i));
    const QString person = QStringLiteral("Zorblat Quennington");
    // Every other name gets an empty list, which matches the empty list given to the oracle for
    // the other kinds. The captured credits and name live in main and outlast the search.
    auto creditsOf = [&](QString name) -> QCoro::Task<QStringList> {
        co_return name.trimmed() == person ? credits : QStringList();
    };

    CatalogSearch search(database, creditsOf);
    QElapsedTimer timer;
    timer.start();
    // Run before the loop so that the one-time preparation stays out of the times of the first
    // query kind.
    runToEnd(search.searchCatalog(person, SearchType::all));
    const double firstSearchMs = double(timer.nsecsElapsed()) / 1e6;

    // The queries are drawn once, before any timing, so all repeats and the oracle see the same
    // text.
    auto sample = [&](int count, auto make) {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out.append(make());
        return out;
    };
    auto someTitle = [&]() { return applyNameRules(catalog.movies.at(int(random() % catalog.movies.size())).name); };
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    // The braces are evaluated from left to right and share one generator, so adding a sampled
    // kind in the middle changes the queries of the kinds after it.
    const std::vector<Kind> kinds = {
        { QStringLiteral("2_chars"), SearchType::all,
            sample(6, [&] { return QString(letters[int(random() % 26)]) + letters[int(random() % 26)]; }) },
        { QStringLiteral("3_chars"), SearchType::all, sample(6, [&] { return word(random).left(3); }) },
        { QStringLiteral("exact_title"), SearchType::all, sample(6, someTitle) },
        { QStringLiteral("word_start_inside"), SearchType::all,
            sample(6,
                [&] {
                    // Takes the last word of a longer title, "war" from "Dark city war", so that
                    // the match begins inside the name.
                    const QStringList words = someTitle().split(u' ', Qt::SkipEmptyParts);
                    return words.size() > 1 ? words.last() : words.first();
                }) },
        { QStringLiteral("spider_man_2"), SearchType::all, { QStringLiteral("spider-man 2") } },
        { QStringLiteral("9_chars_no_hit"), SearchType::all,
            { QStringLiteral("qxzjvkwpy"), QStringLiteral("zzqxjwvkp"), QStringLiteral("jqxzkvwyp") } },
        { QStringLiteral("4_chars_no_hit"), SearchType::all,
            { QStringLiteral("qxzj"), QStringLiteral("zqjx"), QStringLiteral("jxqz") } },
        { QStringLiteral("ete"), SearchType::all, { QStringLiteral("été") } },
        { QStringLiteral("punctuation_only"), SearchType::all,
            { QStringLiteral("!?"), QStringLiteral("--"), QStringLiteral("...") } },
        { QStringLiteral("person_50_credits"), SearchType::all, { person }, true },
        { QStringLiteral("type_live"), SearchType::live, sample(3, [&] { return word(random).left(4); }) },
        { QStringLiteral("type_movies"), SearchType::movies, sample(3, [&] { return word(random).left(4); }) },
        { QStringLiteral("type_series"), SearchType::series, sample(3, [&] { return word(random).left(4); }) },
    };

    int mismatches = 0;
    int cutTies = 0;
    for (const Kind& kind : kinds) {
        std::vector<double> ours, anchor;
        for (const QString& query : kind.queries) {
            // Holds the answer of the last repeat, which is the one compared.
            SearchAnswer answer;
            for (int r = 0; r < repeats; ++r) {
                timer.restart();
                answer = runToEnd(search.searchCatalog(query, kind.type));
                ours.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
            // The oracle runs once per query: six queries with 15 repeats give 90 times for the
            // search and 6 for the anchor. With a single query both anchor percentiles are the
            // same number.
            timer.restart();
            const OracleAnswer oracle
                = runToEnd(oracleSearch(database, query, kind.type, kind.person ? credits : QStringList()));
            anchor.push_back(double(timer.nsecsElapsed()) / 1e6);
            cutTies += oracle.cutTies;
            // Our hits carry no lengths: take them from the oracle's where the same hit is there.
            QHash<QString, int> lengthById;
            for (qsizetype i = 0; i < oracle.answer.results.size(); ++i) {
                const SearchResult& hit = oracle.answer.results.at(i);
                // The ":c" ending keeps credit hits apart from table hits. The loop below must
                // build its keys in exactly the same way, or the lengths are not found.
                lengthById.insert(QString::number(int(hit.type)) + u':' + QString::number(hit.streamId + hit.seriesId)
                        + (oracle.lengths.at(i) < 0 ? QStringLiteral(":c") : QString()),
                    oracle.lengths.at(i));
            }
            QList<int> ourLengths;
            for (const SearchResult& hit : std::as_const(answer.results)) {
                const bool credit = hit.label.startsWith(SearchTexts::movieWithLabel(QString()));
                const QString key = QString::number(int(hit.type)) + u':' + QString::number(hit.streamId + hit.seriesId)
                    + (credit ? QStringLiteral(":c") : QString());
                // A hit the oracle does not have gets the length of its own cleaned name. Live
                // hits carry no raw name, so the display name is used for them.
                ourLengths.append(credit
                        ? -1
                        : lengthById.value(
                            key, applyNameRules(hit.rawName.isEmpty() ? hit.displayName : hit.rawName).size()));
            }
            // Both sides are scored against the form our search ended with. If the oracle ended
            // with another, the last line of canonical() shows it.
            const QString form = answer.correctedQuery.isEmpty() ? query.trimmed() : answer.correctedQuery;
            const QList<QString> a = canonical(answer, ourLengths, form, oracle.cutLength);
            const QList<QString> b = canonical(oracle.answer, oracle.lengths, form, oracle.cutLength);
            if (a != b) {
                ++mismatches;
                std::printf("MISMATCH kind=%s query=%s ours=%lld oracle=%lld\n", qPrintable(kind.name),
                    qPrintable(query), static_cast<long long>(answer.results.size()),
                    static_cast<long long>(oracle.answer.results.size()));
                // Runs to the end of the longer list, with a missing line read as empty, and
                // prints only the first difference.
                for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
                    const QString x = i < a.size() ? a.at(i) : QString();
                    const QString y = i < b.size() ? b.at(i) : QString();
                    if (x != y) {
                        std::printf("  first difference at %lld: ours %s | oracle %s\n", static_cast<long long>(i),
                            qPrintable(x), qPrintable(y));
                        break;
                    }
                }
            }
        }
        std::printf("kind=%s queries=%lld p50_ms=%.2f p95_ms=%.2f anchor_p50_ms=%.1f anchor_p95_ms=%.1f\n",
            qPrintable(kind.name), static_cast<long long>(kind.queries.size()), percentile(ours, 0.5),
            percentile(ours, 0.95), percentile(anchor, 0.5), percentile(anchor, 0.95));
        // Shows each kind as soon as it is done, even when the output goes to a pipe or a file.
        std::fflush(stdout);
    }
    std::printf("first_search_ms=%.1f (name forms of %d rows and the credit keys of %d movies, made after a sync)\n",
        firstSearchMs, liveCount + movieCount + seriesCount + 1, movieCount + 1);
    std::printf("oracle mismatches=%d cut_ties=%d (tables whose rows at the LIMIT 100 cut had twins of the same "
                "length; those rows are left out of the comparison)\n",
        mismatches, cutTies);
    // Only mismatches make the run fail; ties at the cut are reported but do not change the exit
    // code.
    return mismatches == 0 ? 0 : 1;
}
