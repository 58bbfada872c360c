#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Where the enrichment service is and the key requests to it are signed with. Both belong to the installation,
// not to the program: they are read once at start from "enrichment.json" in the support folder
// ({"endpoint": "https://…", "signing_key": "…"}) and from the environment (KELVORA_ENRICHMENT_ENDPOINT and
// KELVORA_ENRICHMENT_KEY, which win over the file). Without both, no request is sent to the service and every
// enrichment feature stays quiet.
//
// The key never goes to the preferences (backups copy those), to a log line or to an error text.
struct EnrichmentConfig
{
    static const QString fileName; // "enrichment.json"

    // https, or http to a loopback host; no user, path, query or fragment. Empty when not configured.
    QUrl endpoint;
    // 43 characters of the URL-safe base64 alphabet; empty when not configured.
    QByteArray signingKey;

    bool isComplete() const { return !endpoint.isEmpty() && !signingKey.isEmpty(); }

    // Reads the file in supportFolder, then the environment. Values that do not pass the checks are left out
    // and logged under "runtime" (without the values).
    static EnrichmentConfig load(const QString& supportFolder);
    // Checks and keeps the two values; what does not pass is left empty.
    static EnrichmentConfig fromValues(const QString& endpoint, const QByteArray& signingKey);

    static bool isValidKey(const QByteArray& key);
    // https with a host, or http to 127.0.0.0/8, ::1 or localhost; never user info. withPath: a path is allowed.
    static bool isAcceptableServiceUrl(const QUrl& url, bool withPath = false);
};
