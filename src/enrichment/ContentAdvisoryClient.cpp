/*
 * Finds the content warnings of a title in three layers, tried in order: the memory hash, the
 * preference entry, then a signed request whose usable answer fills both. Each title is filed
 * under one key, and a second hash leads from a title to the id it was filed under, so lookups
 * that know the title alone reach the same entry. A memory entry may hold an empty optional: it
 * records a failed attempt and does not stop a later fetch. The preload fills both hashes from the
 * preferences and leaves alone what is already there, so it may run before or after a fetch.
 */
#include "enrichment/ContentAdvisoryClient.h"

#include "enrichment/EnrichmentAccess.h"
#include "enrichment/ServiceJson.h"
#include "enrichment/TitleCleaning.h"
#include "platform/Clock.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

#include <QRegularExpression>

namespace {

using ServiceJson::Json;

// preloadCache gets the key back by cutting contentWarningCache.key() off the front of the stored
// name, so the name must stay that prefix followed by the unchanged key.
QString cacheKey(const QString& key)
{
    return PreferenceKeys::contentWarningCache.key(key);
}

// Missing values take their defaults; a value of another type fails the whole read.
std::optional<ContentAdvisory> advisoryFromAnswer(const Json& object, const QString& givenTitle)
{
    if (!object.is_object())
        return std::nullopt;
    try {
        ContentAdvisory advisory;
        advisory.title = ServiceJson::scalarText(object, "title").value_or(givenTitle);
        // Without an item_id the advisory gets 0, which makes hasData() false: it is kept in
        // memory but not written to the preferences, and the next fetch asks again.
        advisory.itemId = ServiceJson::wholeNumber(object, "item_id").value_or(0);
        const auto warnings = object.find("warnings");
        if (warnings != object.end() && !warnings->is_null()) {
            if (!warnings->is_array())
                return std::nullopt;
            for (const Json& entry : *warnings) {
                // One malformed entry rejects the whole answer instead of being skipped, so a
                // shortened list is not taken for the full one.
                if (!entry.is_object())
                    return std::nullopt;
                AdvisoryTopic topic;
                topic.category = ServiceJson::scalarText(entry, "category").value_or(QStringLiteral("Other"));
                topic.description = ServiceJson::scalarText(entry, "topic").value_or(QString());
                topic.yesVotes = ServiceJson::wholeNumber(entry, "yes").value_or(0);
                topic.noVotes = ServiceJson::wholeNumber(entry, "no").value_or(0);
                advisory.warnings.append(std::move(topic));
            }
        }
        // When the service sends no count, the number of warnings read stands in for it: three
        // warnings give 3.
        advisory.answeredTopics = ServiceJson::wholeNumber(object, "answered").value_or(advisory.warnings.size());
        return advisory;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

ContentAdvisoryClient::ContentAdvisoryClient(EnrichmentAccess& access)
    : m_access(access)
{
}

std::optional<ContentAdvisory> ContentAdvisoryClient::cached(const QString& key) const
{
    // An unknown key and a remembered failure both come back as none; a caller cannot tell them
    // apart here.
    return m_memory.value(key, std::nullopt);
}

std::optional<ContentAdvisory> ContentAdvisoryClient::cachedForTitle(const QString& title) const
{
    // An entry under the title itself decides, even when it holds none. The id mapping is
    // consulted just when the title has no entry at all.
    if (const auto own = m_memory.constFind(title); own != m_memory.constEnd())
        return *own;
    if (const auto key = m_keyOfTitle.constFind(title); key != m_keyOfTitle.constEnd())
        return m_memory.value(*key, std::nullopt);
    return std::nullopt;
}

QCoro::Task<std::optional<ContentAdvisory>> ContentAdvisoryClient::fetch(
    std::optional<QString> id, QString title, qint64 tmdbId)
{
    static const QRegularExpression yearPattern(QStringLiteral("(19|20)\\d{2}"));

    const QString key = id ? *id : title;
    // Recorded before any lookup, so a cache hit also makes the title findable. A later fetch of
    // the same title under another id replaces the mapping.
    if (key != title)
        m_keyOfTitle.insert(title, key);
    // The three tests build on each other: an entry exists, it holds an advisory, and that
    // advisory has data. Failing any of them falls through, so remembered failures are tried
    // again.
    if (const auto known = m_memory.constFind(key); known != m_memory.constEnd() && *known && (*known)->hasData())
        co_return *known;
    if (auto stored = loadCached(key); stored && stored->hasData()) {
        m_memory.insert(key, stored);
        co_return stored;
    }

    QList<QPair<QString, QString>> query;
    // Another kind of id, such as "tmdb:m:603", still serves as the cache key but is not sent; the
    // service then has the tmdb number or the title to go by.
    if (id && id->startsWith(QLatin1String("tt")))
        query.append({ QStringLiteral("imdb"), *id });
    if (tmdbId > 0)
        query.append({ QStringLiteral("tmdb"), QString::number(tmdbId) });
    const QString cleaned = cleanTitleForAdvisory(title);
    if (!cleaned.isEmpty()) {
        query.append({ QStringLiteral("title"), cleaned });
        // The year is looked for in the title as given, so it does not depend on what the cleaning
        // leaves. "Heat (1995)" sends year=1995.
        if (const auto year = yearPattern.match(title); year.hasMatch())
            query.append({ QStringLiteral("year"), year.captured(0) });
    }
    if (query.isEmpty() || !m_access.isConfigured()) {
        m_memory.insert(key, std::nullopt);
        co_return std::nullopt;
    }

    // The watch lives in the coroutine frame, so it can still be read after the await when this
    // object is gone. Both the normal path and the catch block must test it before they touch
    // m_memory.
    const LifeToken::Watch life = m_life.watch();
    try {
        // The base URL is read from the preferences for each request, so a changed setting takes
        // effect without resetCaches.
        const HttpResponse response = co_await m_access.signedGet(
            m_access.freshMetadataWorkerUrl(), QStringLiteral("/v1/warnings"), query, m_access.timeouts().warnings);
        if (life.ended())
            co_return std::nullopt;
        if (response.status != 200) {
            m_memory.insert(key, std::nullopt);
            co_return std::nullopt;
        }
        const auto json = ServiceJson::parse(response.body);
        std::optional<ContentAdvisory> advisory = json ? advisoryFromAnswer(*json, title) : std::nullopt;
        m_memory.insert(key, advisory);
        // An answer without data is not persisted; otherwise a title the service does not know yet
        // would stay unknown until the entry expired.
        if (advisory && advisory->hasData())
            saveCached(key, *advisory, title);
        co_return advisory;
    } catch (const std::exception&) {
        if (life.ended())
            co_return std::nullopt;
        m_memory.insert(key, std::nullopt);
        co_return std::nullopt;
    }
}

std::optional<ContentAdvisory> ContentAdvisoryClient::loadCached(const QString& key) const
{
    const auto text = m_access.preferences().getString(cacheKey(key));
    if (!text)
        return std::nullopt;
    const auto json = ServiceJson::parse(text->toUtf8());
    if (!json || !json->is_object())
        return std::nullopt;
    try {
        // A missing cachedAt counts as 0, the start of 1970, so such an entry is expired. An age
        // of exactly cacheValidityMs still passes, and so does a time in the future, whose age is
        // negative.
        const qint64 cachedAt = ServiceJson::wholeNumber(*json, "cachedAt").value_or(0);
        if (m_access.clock().nowMs() - cachedAt > cacheValidityMs)
            return std::nullopt;
        // Stricter than the reading of a service answer: there a missing list means no warnings,
        // here it makes the entry unreadable, since saveCached writes the list even when it is
        // empty.
        const auto warnings = json->find("warnings");
        if (warnings == json->end() || !warnings->is_array())
            return std::nullopt;
        ContentAdvisory advisory;
        for (const Json& entry : *warnings) {
            if (!entry.is_object())
                return std::nullopt;
            // Filled by position, so the order must follow the fields of AdvisoryTopic: category,
            // description, yesVotes, noVotes.
            advisory.warnings.append({ ServiceJson::scalarText(entry, "category").value_or(QString()),
                ServiceJson::scalarText(entry, "description").value_or(QString()),
                ServiceJson::wholeNumber(entry, "yesVotes").value_or(0),
                ServiceJson::wholeNumber(entry, "noVotes").value_or(0) });
        }
        advisory.title = ServiceJson::scalarText(*json, "title").value_or(QString());
        advisory.itemId = ServiceJson::wholeNumber(*json, "itemId").value_or(0);
        advisory.answeredTopics = ServiceJson::wholeNumber(*json, "answeredTopics").value_or(advisory.warnings.size());
        return advisory;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Parses the entry a second time because ContentAdvisory has no field for this title, so
// loadCached cannot hand it over.
QString ContentAdvisoryClient::givenTitleOf(const QString& key) const
{
    const auto text = m_access.preferences().getString(cacheKey(key));
    const auto json = text ? ServiceJson::parse(text->toUtf8()) : std::nullopt;
    if (!json || !json->is_object())
        return {};
    return ServiceJson::scalarText(*json, "givenTitle").value_or(QString());
}

void ContentAdvisoryClient::saveCached(const QString& key, const ContentAdvisory& advisory, const QString& givenTitle)
{
    // The stored names differ from the service's: "topic" becomes "description", "yes" becomes
    // "yesVotes". loadCached and advisoryFromAnswer therefore cannot read each other's format, and
    // a name changed here must change in loadCached too.
    Json warnings = Json::array();
    for (const AdvisoryTopic& topic : advisory.warnings) {
        warnings.push_back(
            Json { { "category", topic.category.toStdString() }, { "description", topic.description.toStdString() },
                { "yesVotes", topic.yesVotes }, { "noVotes", topic.noVotes } });
    }
    Json entry { { "title", advisory.title.toStdString() }, { "itemId", advisory.itemId },
        { "answeredTopics", advisory.answeredTopics }, { "warnings", std::move(warnings) } };
    if (!givenTitle.isEmpty() && givenTitle != key)
        entry["givenTitle"] = givenTitle.toStdString();
    entry["cachedAt"] = m_access.clock().nowMs();
    try {
        m_access.preferences().setString(
            cacheKey(key), ServiceJson::fromUtf8(entry.dump(-1, ' ', false, Json::error_handler_t::replace)));
    } catch (const std::exception&) {
        // A cache entry that cannot be written is asked for again next time.
    }
}

void ContentAdvisoryClient::preloadCache()
{
    if (m_preloaded)
        return;
    // Set before the work starts, so a preload that fails halfway is not repeated.
    m_preloaded = true;
    const QString prefix = PreferenceKeys::contentWarningCache.key();
    try {
        for (const QString& stored : m_access.preferences().keys()) {
            if (!stored.startsWith(prefix))
                continue;
            const QString key = stored.mid(prefix.size());
            // Whatever a fetch has put there during this run is newer than the stored entry and
            // stays.
            if (m_memory.contains(key))
                continue;
            auto advisory = loadCached(key);
            if (!advisory)
                continue;
            // Entries kept under an id are found by the title they were fetched with, else by the one the
            // service matched.
            for (const QString& title : { givenTitleOf(key), advisory->title }) {
                // The first mapping of a title stays, so one made by a fetch is not replaced. An
                // entry "tt1" fetched as "Heat (1995)" and matched as "Heat" becomes findable
                // under both titles.
                if (!title.isEmpty() && title != key && !m_keyOfTitle.contains(title))
                    m_keyOfTitle.insert(title, key);
            }
            // The move has to come after the loop, which still reads advisory->title.
            m_memory.insert(key, std::move(advisory));
        }
    } catch (const std::exception&) {
        // The preload is a head start only.
    }
}
