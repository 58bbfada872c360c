/*
 * Builds, signs and sends GET requests to the enrichment service. The query is encoded and joined
 * to the base URL first, and the signature is then computed over the path and query of the
 * finished URL, together with the time and the device id. Device id, language and base URL are
 * worked out on first use and kept in optionals; an empty optional means "read it again".
 */
#include "enrichment/EnrichmentAccess.h"

#include "platform/Clock.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

QString withoutTrailingSlash(QString url)
{
    // Paths are appended with their own leading "/", so a base ending in "/api/" must become
    // "/api" to avoid a double slash. One slash is removed, not several.
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

} // namespace

EnrichmentAccess::EnrichmentAccess(
    EnrichmentConfig config, PreferenceStore& preferences, HttpClient& http, Clock& clock)
    : m_config(std::move(config))
    , m_preferences(preferences)
    , m_http(http)
    , m_clock(clock)
    , m_systemLocale([] { return QLocale::system().name(); })
{
}

QString EnrichmentAccess::builtInEndpoint() const
{
    if (m_config.endpoint.isEmpty())
        return {};
    return withoutTrailingSlash(m_config.endpoint.toString(QUrl::FullyEncoded));
}

QString EnrichmentAccess::deviceId()
{
    if (m_deviceId)
        return *m_deviceId;
    const QString stored = m_preferences.stringOr(PreferenceKeys::kelvoraDeviceId.key(), QString());
    // A missing or shorter id is replaced. The one made below encodes 16 random bytes as 22
    // characters, so it passes this test on the next run.
    if (stored.size() >= 16) {
        m_deviceId = stored;
        return stored;
    }
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char*>(words), sizeof(words));
    const QString made
        = QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    try {
        m_preferences.setString(PreferenceKeys::kelvoraDeviceId.key(), made);
    } catch (const std::exception&) {
        // Kept in memory for this run; the next run makes another.
    }
    m_deviceId = made;
    return made;
}

HttpHeaders EnrichmentAccess::signedHeaders(const QString& method, const QString& pathAndQuery)
{
    const QString id = deviceId();
    const QByteArray ts = QByteArray::number(m_clock.nowMs() / 1000);
    // The parts are joined by dots as time in seconds, method, target and device id, for example
    // "1700000000.GET./v1/warnings?title=Heat.<id>". The headers carry the same time and id that
    // are hashed here; changing the order or either value on one side alone would break the match.
    const QByteArray message = ts + '.' + method.toUtf8() + '.' + pathAndQuery.toUtf8() + '.' + id.toUtf8();
    const QByteArray signature
        = QMessageAuthenticationCode::hash(message, m_config.signingKey, QCryptographicHash::Sha256).toHex();
    return { { "x-kelvora-ts", ts }, { "x-kelvora-sig", signature }, { "x-kelvora-device", id.toUtf8() } };
}

QString EnrichmentAccess::normaliseLocaleTag(const QString& tag)
{
    static const QRegularExpression shape(QStringLiteral("^([a-zA-Z]{2})(?:-([a-zA-Z]{2}))?$"));
    QString text = tag.trimmed();
    text.replace(QLatin1Char('_'), QLatin1Char('-'));
    // The pattern knows "-" alone, so "_" must be replaced before this. "pt_br" gives "pt-BR" and
    // "EN" gives "en", while "zh-Hans-CN" does not match and gives "en-US".
    const auto match = shape.match(text);
    if (!match.hasMatch())
        return QStringLiteral("en-US");
    QString result = match.captured(1).toLower();
    if (match.hasCaptured(2))
        result += QLatin1Char('-') + match.captured(2).toUpper();
    return result;
}

QString EnrichmentAccess::metadataLanguage()
{
    if (m_language)
        return *m_language;
    const QString stored
        = m_preferences.stringOr(PreferenceKeys::metadataLanguage.key(), QStringLiteral("auto")).trimmed();
    // A blank preference follows the system locale, just as "auto" does.
    const bool automatic = stored.isEmpty() || stored == QLatin1String("auto");
    m_language = normaliseLocaleTag(automatic ? m_systemLocale() : stored);
    return *m_language;
}

QString EnrichmentAccess::validatedWorkerUrl(const QString& stored) const
{
    const QString trimmed = stored.trimmed();
    if (trimmed.isEmpty())
        return builtInEndpoint();
    // A backup can set this key; only a service address the app would trust gets the signed requests.
    if (!EnrichmentConfig::isAcceptableServiceUrl(QUrl(trimmed, QUrl::StrictMode), true))
        return builtInEndpoint();
    return withoutTrailingSlash(trimmed);
}

QString EnrichmentAccess::metadataWorkerUrl()
{
    // Later changes of the preference go unnoticed here until resetCaches; freshMetadataWorkerUrl
    // does not use this copy.
    if (!m_workerUrl)
        m_workerUrl = freshMetadataWorkerUrl();
    return *m_workerUrl;
}

QString EnrichmentAccess::freshMetadataWorkerUrl() const
{
    return validatedWorkerUrl(m_preferences.stringOr(PreferenceKeys::metadataWorkerUrl.key(), QString()));
}

void EnrichmentAccess::resetCaches()
{
    m_language.reset();
    m_workerUrl.reset();
}

QByteArray EnrichmentAccess::formEncode(const QList<QPair<QString, QString>>& items)
{
    const auto encode = [](const QString& text) {
        // Blanks are exempt from escaping so that the next step can turn them into "+". A real "+"
        // has already become "%2B" by then, so the two stay apart: "Tom & Jerry+" gives
        // "Tom+%26+Jerry%2B".
        QByteArray encoded = text.toUtf8().toPercentEncoding(QByteArray(" "));
        encoded.replace(' ', '+');
        return encoded;
    };
    QByteArray query;
    for (const auto& [name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        query += encode(name) + '=' + encode(value);
    }
    return query;
}

// The arguments are taken by value because the coroutine may outlive the caller's temporaries
// while it is suspended.
QCoro::Task<HttpResponse> EnrichmentAccess::signedGet(
    QString base, QString path, QList<QPair<QString, QString>> query, std::chrono::milliseconds timeout)
{
    // Checked before anything is signed or sent. As this is a coroutine, the error reaches the
    // caller when it awaits the task.
    if (!isConfigured() || base.isEmpty())
        throw HttpError(HttpError::Kind::other, QStringLiteral("enrichment not configured"));
    const QByteArray encodedQuery = formEncode(query);
    QString target = path;
    if (!encodedQuery.isEmpty())
        target += QLatin1Char('?') + QString::fromLatin1(encodedQuery);
    HttpRequest request;
    request.url = QUrl(base + target, QUrl::StrictMode);
    if (!request.url.isValid())
        throw HttpError(HttpError::Kind::other, QStringLiteral("invalid service address"));
    // Signed as it goes on the wire: the URL's own encoded path and query.
    QString signedTarget = request.url.path(QUrl::FullyEncoded);
    // The path is that of the whole URL: a base ending in "/api" signs "/api/v1/warnings", not
    // just the path passed in.
    if (request.url.hasQuery())
        signedTarget += QLatin1Char('?') + request.url.query(QUrl::FullyEncoded);
    request.headers = signedHeaders(QStringLiteral("GET"), signedTarget);
    request.headers.append(qMakePair(QByteArray("accept"), QByteArray("application/json")));
    request.timeout = timeout;
    // A redirect would move the request to a path it was not signed for.
    request.maxRedirects = 0;
    request.maxBodyBytes = maxAnswerBytes;
    co_return co_await m_http.send(std::move(request));
}
