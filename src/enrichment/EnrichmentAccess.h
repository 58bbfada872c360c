#pragma once

#include "enrichment/EnrichmentConfig.h"
#include "platform/http/HttpClient.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class Clock;
class PreferenceStore;

// How long the app waits for the enrichment service. A connect and an answer limit are taken together as one
// limit for the whole exchange.
struct EnrichmentTimeouts
{
    std::chrono::milliseconds runtime { 20'000 }; // 8 s to connect + 12 s for the answer
    std::chrono::milliseconds titles { 10'000 }; // "/v1/enrich" and "/v1/person"
    std::chrono::milliseconds warnings { 24'000 }; // 10 s to connect + 14 s for the answer
};

// What every request to the enrichment service shares: the configuration, the signing headers, the install's
// device id, the metadata language and the base URL. Device id, language and base URL are read once and kept
// for the process (resetCaches forgets the last two).
//
// Everything runs on the event loop. A signed request is only ever sent when the configuration is complete.
class EnrichmentAccess
{
public:
    // Answers above this size are failures: the service's answers are small, and a peer must not fill memory.
    static constexpr qint64 maxAnswerBytes = 1024 * 1024;

    EnrichmentAccess(EnrichmentConfig config, PreferenceStore& preferences, HttpClient& http, Clock& clock);

    bool isConfigured() const { return m_config.isComplete(); }
    // The built-in endpoint without a trailing "/" (empty when not configured).
    QString builtInEndpoint() const;

    // "x-kelvora-ts", "x-kelvora-sig" and "x-kelvora-device" for a request; pathAndQuery is the path, and "?" with
    // the encoded query when there is one, exactly as sent.
    HttpHeaders signedHeaders(const QString& method, const QString& pathAndQuery);
    QString deviceId();
    QString metadataLanguage();
    // The base URL for titles, people and advisories, without a trailing "/": the preference when it is a usable
    // service address, else the built-in endpoint.
    QString metadataWorkerUrl();
    // The same, read from the preferences again (the advisory client does not keep it).
    QString freshMetadataWorkerUrl() const;
    // Forgets the cached language and base URL, so the next request reads the preferences again.
    void resetCaches();

    // Sends a signed GET of base + path with the form-encoded query (items in order, empty query allowed) and
    // "accept: application/json". Throws HttpError when no answer came within the limit, the answer was too
    // large, or the service is not configured (nothing is sent then).
    QCoro::Task<HttpResponse> signedGet(
        QString base, QString path, QList<QPair<QString, QString>> query, std::chrono::milliseconds timeout);

    EnrichmentTimeouts& timeouts() { return m_timeouts; }
    // The system's locale name ("fr_FR"); tests replace it.
    void setSystemLocale(std::function<QString()> locale) { m_systemLocale = std::move(locale); }

    Clock& clock() const { return m_clock; }
    PreferenceStore& preferences() const { return m_preferences; }

    // Trims, turns "_" into "-", and keeps a two-letter language with an optional two-letter region ("pt-BR");
    // anything else gives "en-US".
    static QString normaliseLocaleTag(const QString& tag);
    // UTF-8, percent-escaped, a blank as "+": the form the service decodes.
    static QByteArray formEncode(const QList<QPair<QString, QString>>& items);

private:
    QString validatedWorkerUrl(const QString& stored) const;

    EnrichmentConfig m_config;
    PreferenceStore& m_preferences;
    HttpClient& m_http;
    Clock& m_clock;
    EnrichmentTimeouts m_timeouts;
    std::function<QString()> m_systemLocale;
    std::optional<QString> m_deviceId;
    std::optional<QString> m_language;
    std::optional<QString> m_workerUrl;
};
