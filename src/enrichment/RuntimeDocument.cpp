/*
 * Fetches the runtime document and swaps the shared catalog name rules for the ones it carries.
 * fetch() decides whether a request is needed, checks the answer and hands it to apply(), the step
 * that replaces the rules. A refused or malformed answer returns before that step, so the rules in
 * force survive it.
 */
#include "enrichment/RuntimeDocument.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/log/AppLog.h"
#include "enrichment/EnrichmentAccess.h"
#include "enrichment/ServiceJson.h"
#include "platform/Clock.h"

namespace {
const QString logTag = QStringLiteral("runtime");
} // namespace

RuntimeDocument::RuntimeDocument(EnrichmentAccess& access)
    : m_access(access)
{
}

bool RuntimeDocument::hasRules() const
{
    // Asks the shared rules rather than m_document, so rules put in force elsewhere count too.
    return !CatalogNameRules::current()->isEmpty();
}

qint64 RuntimeDocument::version() const
{
    if (!m_document || !m_document->is_object())
        return 0;
    try {
        // A fraction is cut off, so 2.9 reads as 2; a text such as "3" makes wholeNumber throw and
        // ends as 0.
        return ServiceJson::wholeNumber(*m_document, "version").value_or(0);
    } catch (const std::exception&) {
        return 0;
    }
}

void RuntimeDocument::apply(nlohmann::ordered_json document)
{
    m_document = std::move(document);
    QList<NameRule> rules;
    if (m_document->is_object()) {
        const auto catalog = m_document->find("catalog");
        if (catalog != m_document->end() && catalog->is_object()) {
            const auto list = catalog->find("name_rules");
            if (list != catalog->end() && list->is_array())
                rules = NameRule::listFromJson(*list);
        }
    }
    // Reached with or without a usable name_rules list; without one, the rules in force become
    // empty.
    CatalogNameRules::replace(std::move(rules));
}

QCoro::Task<bool> RuntimeDocument::fetch()
{
    const qint64 now = m_access.clock().nowMs();
    // A good document without rules is not reused, because it leaves hasRules() false; the next
    // call asks again.
    if (hasRules() && m_lastGoodFetchMs && now - *m_lastGoodFetchMs < reuseMs)
        co_return true;
    if (!m_access.isConfigured()) {
        AppLog::log(logTag, QStringLiteral("fetch failed: enrichment not configured"));
        co_return false;
    }
    const LifeToken::Watch life = m_life.watch();
    try {
        QCoro::Task<HttpResponse> request = m_access.signedGet(
            m_access.builtInEndpoint(), QStringLiteral("/v1/runtime"), {}, m_access.timeouts().runtime);
        const HttpResponse response = co_await std::move(request);
        // The object may have gone during the await, and apply() and the time stamp below touch
        // its members.
        if (life.ended())
            co_return false;
        if (response.status != 200) {
            AppLog::log(logTag, QStringLiteral("document refused: %1").arg(response.status));
            co_return false;
        }
        // nlohmann refuses bytes that are not UTF-8, so a badly encoded document fails here as a whole.
        auto document = ServiceJson::parse(response.body);
        if (!document || !document->is_object()) {
            AppLog::log(logTag, QStringLiteral("fetch failed: the document is not a JSON object"));
            co_return false;
        }
        apply(std::move(*document));
        m_lastGoodFetchMs = m_access.clock().nowMs();
        AppLog::log(
            logTag, QStringLiteral("document v%1, %2 rules").arg(version()).arg(CatalogNameRules::current()->size()));
        co_return hasRules();
    } catch (const std::exception& error) {
        // Uses no member, since an exception can arrive after the object is gone.
        AppLog::log(logTag, QStringLiteral("fetch failed: %1").arg(AppException::messageOf(error)));
        co_return false;
    }
}

QCoro::Task<bool> refreshRuntimeDocument(RuntimeDocument& runtime)
{
    co_return co_await runtime.fetch();
}
