#pragma once

#include "core/records/fields/JsonRead.h"

#include <QString>

// The connection settings of one saved playlist. An M3U playlist is marked by the username "__m3u__" and keeps
// its URL or file path in server; every other configuration is an Xtream Codes account.
struct PlaylistConfig
{
    static inline const QString m3uMarker = QStringLiteral("__m3u__");

    QString name;
    QString server;
    QString username;
    QString password;

    bool isM3u() const { return username == m3uMarker; }

    // Throws JsonReadError when a present value is not a string.
    static PlaylistConfig fromJson(const Json& object);
    Json toJson() const;

    // server without one trailing "/".
    QString baseUrl() const;
    // The player API address; actions are appended as further query parameters. Username and password are
    // percent-encoded so that "&", "#", "+" or "%" in them reach the provider intact.
    QString apiUrl() const;
    // The M3U download address of the account (get.php, m3u_plus), encoded like apiUrl.
    QString getPhpUrl() const;

    // Stream addresses. The credentials are path segments here and go in as stored (providers match them
    // verbatim, and players pass the address on unchanged), except that "#", "?", "/", "%", blanks and control
    // characters are percent-encoded: left as they are, they would cut the path short or split it.
    QString liveStreamUrl(qint64 streamId) const;
    QString movieStreamUrl(qint64 streamId, const QString& extension) const;
    QString episodeStreamUrl(qint64 episodeId, const QString& extension) const;

    friend bool operator==(const PlaylistConfig&, const PlaylistConfig&) = default;
};
