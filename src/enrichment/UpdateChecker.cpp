/*
 * Asks a service which release it lists for this platform and tells whether that is newer than the
 * running build. check() turns the answer into an offer or none, with build numbers deciding first
 * and versions breaking a tie. Skipping and downloading are separate steps: check() does not
 * consult isSkipped(), so the caller has to. The checker must outlive a running check(), which
 * reads m_running after its await.
 */
#include "enrichment/UpdateChecker.h"

#include "enrichment/ServiceJson.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "platform/UrlOpener.h"
#include "platform/http/HttpClient.h"

#include <QStringList>

#include <array>

namespace {

qint64 wholeNumberOf(const QString& text)
{
    bool ok = false;
    // toLongLong needs the whole text to be a number, so "3-beta" counts as 0, not 3.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// The first three dot-separated parts as numbers.
std::array<qint64, 3> versionParts(const QString& version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    // Starts as zeros, so "2.1" becomes 2, 1, 0; a fourth part is ignored.
    std::array<qint64, 3> numbers {};
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        numbers[i] = wholeNumberOf(parts.at(i));
    return numbers;
}

} // namespace

UpdateChecker::UpdateChecker(QString endpoint, RunningBuild running, PreferenceStore& preferences, HttpClient& http)
    : m_endpoint(std::move(endpoint))
    , m_running(std::move(running))
    , m_preferences(preferences)
    , m_http(http)
{
}

QString UpdateChecker::platformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    // Systems other than Windows and macOS land here; check() uses the name as the key under
    // "platforms".
    return QStringLiteral("linux");
#endif
}

QCoro::Task<std::optional<UpdateOffer>> UpdateChecker::check()
{
    if (m_endpoint.isEmpty())
        co_return std::nullopt;
    try {
        HttpRequest request;
        request.url = QUrl(m_endpoint + QStringLiteral("/v1/version"));
        request.headers.append({ QByteArrayLiteral("accept"), QByteArrayLiteral("application/json") });
        request.timeout = m_timeout;
        request.maxBodyBytes = maxAnswerBytes;
        auto sending = m_http.send(request);
        const HttpResponse response = co_await std::move(sending);
        if (response.status != 200)
            co_return std::nullopt;
        const std::optional<ServiceJson::Json> document = ServiceJson::parse(response.body);
        if (!document || !document->is_object())
            co_return std::nullopt;
        const auto platforms = document->find("platforms");
        if (platforms == document->end() || !platforms->is_object())
            co_return std::nullopt;
        const auto release = platforms->find(platformName().toStdString());
        if (release == platforms->end() || !release->is_object())
            co_return std::nullopt;

        const qint64 running = wholeNumberOf(m_running.build);
        // A missing or null build counts as 0. A build sent as text makes this throw, and the
        // handler below answers none.
        const qint64 offered = ServiceJson::wholeNumber(*release, "build").value_or(0);
        const QString version = ServiceJson::scalarText(*release, "version").value_or(QString());
        // With build 120 and version 1.4.0 running, build 119 is no offer whatever its version,
        // build 120 is one only with a newer version such as 1.4.1, and build 121 is one even with
        // an older version.
        if (running > offered)
            co_return std::nullopt;
        if (running == offered && !isNewerVersion(version, m_running.version))
            co_return std::nullopt;
        const QString url = ServiceJson::scalarText(*release, "url").value_or(QString());
        if (url.isEmpty())
            co_return std::nullopt;
        UpdateOffer offer;
        offer.version = version;
        offer.build = offered;
        offer.mode = ServiceJson::scalarText(*release, "mode").value_or(QStringLiteral("sideload"));
        offer.url = url;
        offer.notes = ServiceJson::scalarText(*release, "notes").value_or(QString());
        offer.currentVersion = m_running.version;
        co_return offer;
    } catch (...) {
        // No answer, a refused one, or a member of the wrong kind: there is no update to offer.
        co_return std::nullopt;
    }
}

bool UpdateChecker::isNewerVersion(const QString& offered, const QString& running)
{
    const std::array<qint64, 3> a = versionParts(offered);
    const std::array<qint64, 3> b = versionParts(running);
    for (int i = 0; i < 3; ++i) {
        // The first differing part decides, compared as numbers: 1.10.0 is newer than 1.9.3.
        if (a[i] != b[i])
            return a[i] > b[i];
    }
    return false;
}

bool UpdateChecker::isSkipped(qint64 build) const
{
    // Skipping build 120 also hides older builds, while 121 is not covered by it.
    return PreferenceKeys::updateSkipBuild.readInt(m_preferences) >= build;
}

void UpdateChecker::skipBuild(qint64 build)
{
    // A failing write stays silent, so the caller cannot tell whether the choice was kept.
    try {
        m_preferences.setInt(PreferenceKeys::updateSkipBuild.key(), build);
    } catch (...) {
    }
}

QCoro::Task<bool> UpdateChecker::openDownload(UpdateOffer offer) const
{
    const QUrl url(offer.url, QUrl::StrictMode);
    // check() only tests that the address is not empty, so scheme and host are tested here: plain
    // http is refused even for this computer, and without an opener the answer is false.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !m_opener)
        co_return false;
    auto opening = m_opener->open(url);
    co_return co_await std::move(opening);
}
