/*
 * Finds the service address and signing key and keeps only values that pass the checks. load()
 * collects raw text from the file and lets the environment replace it, then fromValues() trims and
 * checks each value on its own. A rejected value is logged without its text and left empty, so a
 * half-filled result is possible and isComplete() has to be asked.
 */
#include "enrichment/EnrichmentConfig.h"

#include "core/log/AppLog.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>

#include <nlohmann/json.hpp>

const QString EnrichmentConfig::fileName = QStringLiteral("enrichment.json");

namespace {

const QString logTag = QStringLiteral("runtime");

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Only "localhost" and numeric addresses can count: any other name gives a null QHostAddress,
    // as no name lookup is done here.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool EnrichmentConfig::isValidKey(const QByteArray& key)
{
    if (key.size() != 43)
        return false;
    // The alphabet leaves out "=", so a padded key fails.
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

bool EnrichmentConfig::isAcceptableServiceUrl(const QUrl& url, bool withPath)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    if (!withPath && !url.path().isEmpty() && url.path() != QLatin1String("/"))
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

EnrichmentConfig EnrichmentConfig::fromValues(const QString& endpoint, const QByteArray& signingKey)
{
    EnrichmentConfig config;
    const QString trimmed = endpoint.trimmed();
    if (!trimmed.isEmpty()) {
        QUrl url(trimmed, QUrl::StrictMode);
        if (isAcceptableServiceUrl(url)) {
            url.setPath(QString());
            config.endpoint = url;
        } else {
            AppLog::log(logTag,
                QStringLiteral("enrichment endpoint ignored: it must be https (or http to this "
                               "computer) without user, path or query"));
        }
    }
    const QByteArray key = signingKey.trimmed();
    if (!key.isEmpty()) {
        if (isValidKey(key))
            config.signingKey = key;
        else
            AppLog::log(logTag, QStringLiteral("enrichment signing key ignored: it must be 43 URL-safe characters"));
    }
    return config;
}

EnrichmentConfig EnrichmentConfig::load(const QString& supportFolder)
{
    QString endpoint;
    QByteArray key;
    QFile file(QDir(supportFolder).filePath(fileName));
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.read(64 * 1024);
        // With exceptions off, malformed text gives a discarded value, which is not an object and
        // takes the logging branch below. A file cut at 64 KiB usually ends up there too.
        const auto json = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (json.is_object()) {
            if (const auto it = json.find("endpoint"); it != json.end() && it->is_string())
                endpoint = QString::fromStdString(it->get<std::string>());
            if (const auto it = json.find("signing_key"); it != json.end() && it->is_string())
                key = QByteArray::fromStdString(it->get<std::string>());
        } else {
            AppLog::log(logTag, QStringLiteral("%1 is not a JSON object; enrichment stays off").arg(fileName));
        }
    }
    // A variable that is set but empty still replaces the file's value, which leaves the endpoint
    // unconfigured.
    if (qEnvironmentVariableIsSet("KELVORA_ENRICHMENT_ENDPOINT"))
        endpoint = qEnvironmentVariable("KELVORA_ENRICHMENT_ENDPOINT");
    if (qEnvironmentVariableIsSet("KELVORA_ENRICHMENT_KEY"))
        key = qgetenv("KELVORA_ENRICHMENT_KEY");
    return fromValues(endpoint, key);
}
