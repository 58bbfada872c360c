/*
 * Sorts pasted text by fixed marks and draws account credentials out of links. The two jobs are
 * independent: detection looks at the characters alone, while parsePlaylistCredentials needs a
 * valid URL with scheme and host, and tries its query before its path. Nothing is kept between
 * calls.
 */
#include "core/input/PlaylistInput.h"

#include <QStringList>

QString playlistTypeText(PlaylistType type)
{
    // Without a default branch the compiler can warn about an enumerator that is not handled; the
    // return below serves values outside the enum.
    switch (type) {
    case PlaylistType::unknown:
        return QStringLiteral("PlaylistType.unknown");
    case PlaylistType::xtreamUrl:
        return QStringLiteral("PlaylistType.xtreamUrl");
    case PlaylistType::m3uContent:
        return QStringLiteral("PlaylistType.m3uContent");
    case PlaylistType::m3uUrl:
        return QStringLiteral("PlaylistType.m3uUrl");
    }
    return {};
}

PlaylistType detectPlaylistInput(const QString& text)
{
    const QString t = text.trimmed();
    if (t.contains(QLatin1String("get.php")) || t.contains(QLatin1String("player_api.php"))
        || t.contains(QLatin1String("xmltv.php")))
        return PlaylistType::xtreamUrl;
    if (t.startsWith(QLatin1String("#EXTM3U")))
        return PlaylistType::m3uContent;
    // These marks need no scheme, so "tv.example/list.m3u" is an m3uUrl as well.
    if (t.endsWith(QLatin1String(".m3u")) || t.endsWith(QLatin1String(".m3u8"))
        || t.contains(QLatin1String("type=m3u")))
        return PlaylistType::m3uUrl;
    if (t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://")))
        return PlaylistType::m3uUrl;
    return PlaylistType::unknown;
}

namespace {

// scheme://host, with the effective port unless it is 80 or 443.
QString serverOf(const QUrl& url)
{
    // The encoded form gives an international host name in ASCII.
    QString server = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    int defaultPort = -1;
    if (url.scheme() == QLatin1String("http"))
        defaultPort = 80;
    else if (url.scheme() == QLatin1String("https"))
        defaultPort = 443;
    const int port = url.port(defaultPort);
    if (port >= 0 && port != 80 && port != 443)
        server += QLatin1Char(':') + QString::number(port);
    return server;
}

// Splits before decoding, so an encoded slash stays inside its segment: "/live/bob/a%2Fb/7.ts"
// gives "live", "bob", "a/b" and "7.ts". Empty segments are kept and count as positions.
QStringList pathSegments(const QUrl& url)
{
    QString path = url.path(QUrl::FullyEncoded);
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path.isEmpty())
        return {};
    QStringList segments;
    for (const QString& segment : path.split(QLatin1Char('/')))
        segments << QUrl::fromPercentEncoding(segment.toUtf8());
    return segments;
}

} // namespace

std::optional<PlaylistConfig> parsePlaylistCredentials(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;

    const auto username = formQueryValue(url, QStringLiteral("username"));
    const auto password = formQueryValue(url, QStringLiteral("password"));
    // Both values are needed; with just one of them the path is tried.
    if (username && password)
        return PlaylistConfig { url.host(), serverOf(url), *username, *password };

    const QStringList segments = pathSegments(url);
    // Three segments are enough, the stream's own name is not needed: /movie/bob/pw gives "bob"
    // and "pw".
    if (segments.size() >= 3
        && (segments[0] == QLatin1String("live") || segments[0] == QLatin1String("movie")
            || segments[0] == QLatin1String("series")))
        return PlaylistConfig { url.host(), serverOf(url), segments[1], segments[2] };
    return std::nullopt;
}
