/*
 * Asks the enrichment service for title details and person credits and keeps the answers in
 * memory. Title requests meet in lookup(): it cleans the title, checks the ids, builds a cache key
 * and sends a signed request when that key holds no answer. enrich() drops the reason for an empty
 * result, while enrichById() needs it to decide what to remember. Requests take a life watch
 * before they suspend and check it before touching a member again.
 */
#include "enrichment/EnrichmentClient.h"

#include "enrichment/EnrichmentAccess.h"
#include "enrichment/ServiceJson.h"
#include "enrichment/TitleCleaning.h"

#include <QRegularExpression>

namespace {

bool isDigits(const QString& text)
{
    // ASCII digits only: QChar::isDigit would also accept the digits of other scripts. Empty text
    // is refused, so an absent id counts as no id.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

EnrichmentClient::EnrichmentClient(EnrichmentAccess& access)
    : m_access(access)
{
}

QCoro::Task<std::optional<EnrichedTitle>> EnrichmentClient::enrich(QString title, EnrichOptions options)
{
    const Lookup result = co_await lookup(std::move(title), std::move(options));
    co_return result.title;
}

QCoro::Task<EnrichmentClient::Lookup> EnrichmentClient::lookup(QString title, EnrichOptions options)
{
    static const QRegularExpression imdbShape(QStringLiteral("^tt\\d+$"));
    // Needs a blank, bracket or hyphen before the year, so "1917" alone stays a title while "Dune
    // (2021)" yields 2021.
    static const QRegularExpression trailingYear(QStringLiteral("[\\s(\\-]+((?:19|20)\\d{2})\\)?\\s*$"));

    QString cleaned = cleanTitleForEnrichment(title);
    const QString tmdb = isDigits(options.tmdbId) ? options.tmdbId : QString();
    const QString imdb = imdbShape.match(options.imdbId).hasMatch() ? options.imdbId : QString();
    if (cleaned.isEmpty() && tmdb.isEmpty() && imdb.isEmpty())
        co_return Lookup { Outcome::failed, std::nullopt };
    const QString language = EnrichmentAccess::normaliseLocaleTag(m_access.metadataLanguage());
    const QString type = options.type == QLatin1String("movie") || options.type == QLatin1String("tv")
        ? options.type
        : QStringLiteral("multi");

    std::optional<int> year;
    if (options.year && *options.year >= 1900)
        year = *options.year;
    // A year at the end leaves the title even when the caller gave one, but the caller's wins.
    // With options.year 0, "Dune (2021)" is sent as title "Dune" and year 2021, because 0 fails
    // the 1900 check.
    const QRegularExpressionMatch yearMatch = trailingYear.match(cleaned);
    if (yearMatch.hasMatch()) {
        if (!year)
            year = yearMatch.captured(1).toInt();
        cleaned = cleaned.left(yearMatch.capturedStart()).trimmed();
    }
    const QString yearText = year ? QString::number(*year) : QString();
    // Holds everything that shapes the request, so another language or type misses the cache.
    // "Dune (2021)" as a movie in language "en" with no ids gives "en|movie|||dune|2021".
    const QString key = QStringList { language, type, tmdb, imdb, cleaned.toLower(), yearText }.join(QLatin1Char('|'));

    // Asked before the configuration check, so remembered answers are served even without a
    // configured service. A stored none means an earlier 404.
    if (const auto cached = m_resultsByKey.constFind(key); cached != m_resultsByKey.constEnd())
        co_return Lookup { cached->has_value() ? Outcome::found : Outcome::unknown, *cached };
    if (!m_access.isConfigured())
        co_return Lookup { Outcome::failed, std::nullopt };

    QList<QPair<QString, QString>> query;
    const auto add = [&](const char* name, const QString& value) {
        if (!value.isEmpty())
            query.append({ QString::fromLatin1(name), value });
    };
    add("type", type);
    add("title", cleaned);
    add("year", yearText);
    add("tmdb_id", tmdb);
    add("imdb_id", imdb);
    query.append({ QStringLiteral("language"), language });

    const LifeToken::Watch life = m_life.watch();
    try {
        const HttpResponse response = co_await m_access.signedGet(
            m_access.metadataWorkerUrl(), QStringLiteral("/v1/enrich"), query, m_access.timeouts().titles);
        if (life.ended())
            co_return Lookup { Outcome::failed, std::nullopt };
        if (response.status == 404) {
            // A 404 is an answer: the stored none spares the next request for this key. The
            // failures below store nothing.
            m_resultsByKey.insert(key, std::nullopt);
            co_return Lookup { Outcome::unknown, std::nullopt };
        }
        if (response.status != 200)
            co_return Lookup { Outcome::failed, std::nullopt };
        // Decoded by the charset the answer names (UTF-8 for JSON without one); a body that does not decode
        // fails like any other error.
        const auto json = ServiceJson::parse(response.text().toUtf8());
        if (!json)
            co_return Lookup { Outcome::failed, std::nullopt };
        auto read = EnrichedTitle::fromJson(*json);
        if (!read)
            co_return Lookup { Outcome::failed, std::nullopt };
        m_resultsByKey.insert(key, read);
        // Also kept under the id alone, without the language, so that enrichById() finds it;
        // resetCaches() has to drop it when the language changes.
        m_resultsByKey.insert(read->id, read);
        // Survives resetCaches(), so a title first found by name or IMDb id can be asked for again
        // by its TMDB id in the new language.
        m_idIndex.insert(read->id,
            { read->kind == QLatin1String("tvSeries") ? QStringLiteral("tv") : QStringLiteral("movie"), read->tmdbId });
        co_return Lookup { Outcome::found, std::move(read) };
    } catch (const std::exception&) {
        co_return Lookup { Outcome::failed, std::nullopt };
    }
}

QCoro::Task<std::optional<EnrichedTitle>> EnrichmentClient::enrichById(QString id)
{
    static const QRegularExpression tmdbId(QStringLiteral("^tmdb:([tm]):(\\d+)$"));

    if (const auto cached = m_resultsByKey.constFind(id); cached != m_resultsByKey.constEnd())
        co_return *cached;
    if (const auto known = m_idIndex.constFind(id); known != m_idIndex.constEnd()) {
        // Copied out before the await, since lookup() inserts into this same hash and could
        // invalidate the iterator.
        const QPair<QString, qint64> entry = *known;
        co_return co_await enrich(QString(), EnrichOptions { QString::number(entry.second), entry.first, {}, {} });
    }
    const LifeToken::Watch life = m_life.watch();
    Lookup result;
    // "tmdb:t:1399" asks for TMDB id 1399 as "tv". The title stays empty, which lookup() accepts
    // because an id is present.
    if (const QRegularExpressionMatch match = tmdbId.match(id); match.hasMatch()) {
        const QString type = match.captured(1) == QLatin1String("t") ? QStringLiteral("tv") : QStringLiteral("movie");
        result = co_await lookup(QString(), EnrichOptions { match.captured(2), type, {}, {} });
    } else if (id.startsWith(QLatin1String("tt"))) {
        result = co_await lookup(QString(), EnrichOptions { {}, {}, {}, id });
    } else {
        // No request can be built from such an id, so it is remembered as unknown at once.
        result.outcome = Outcome::unknown;
    }
    // Only an answer is remembered under the id: a time-out must not make a title unknown for the whole run.
    if (result.outcome != Outcome::failed && !life.ended())
        m_resultsByKey.insert(id, result.title);
    co_return result.title;
}

QCoro::Task<QStringList> EnrichmentClient::personCredits(QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.size() < 2)
        co_return QStringList();
    const QString key = trimmed.toLower();
    if (const auto cached = m_personCredits.constFind(key); cached != m_personCredits.constEnd())
        co_return *cached;
    if (!m_access.isConfigured())
        co_return QStringList();
    const LifeToken::Watch life = m_life.watch();
    try {
        const QList<QPair<QString, QString>> query { { QStringLiteral("name"), trimmed },
            { QStringLiteral("language"), m_access.metadataLanguage() } };
        const HttpResponse response = co_await m_access.signedGet(
            m_access.metadataWorkerUrl(), QStringLiteral("/v1/person"), query, m_access.timeouts().titles);
        if (life.ended() || response.status != 200)
            co_return QStringList();
        const auto json = ServiceJson::parse(response.text().toUtf8());
        if (!json || !json->is_object())
            co_return QStringList();
        QStringList titles;
        const auto credits = json->find("credits");
        // A missing or null list counts as no credits and is cached as an empty list, while a
        // value of another kind, or one entry that is not an object, discards the whole answer
        // uncached.
        if (credits != json->end() && !credits->is_null()) {
            if (!credits->is_array())
                co_return QStringList();
            for (const auto& credit : *credits) {
                if (!credit.is_object())
                    co_return QStringList();
                const QString title = ServiceJson::scalarText(credit, "title").value_or(QString());
                if (!title.isEmpty())
                    titles.append(title);
            }
        }
        m_personCredits.insert(key, titles);
        co_return titles;
    } catch (const std::exception&) {
        co_return QStringList();
    }
}
