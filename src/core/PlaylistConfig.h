#pragma once

#include <QString>

// The connection settings of one playlist. An M3U playlist is marked by the user name "__m3u__" and keeps its
// URL or file path in server.
struct PlaylistConfig
{
    QString name;
    QString server;
    QString username;
    QString password;

    bool isM3u() const { return username == m3uMarker(); }
    static QString m3uMarker() { return QStringLiteral("__m3u__"); }

    friend bool operator==(const PlaylistConfig&, const PlaylistConfig&) = default;
};
