#include "core/records/playlists/PlaylistConfig.h"

#include <QUrl>

namespace {

QString queryValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Providers issue credentials with characters that a URL reader takes as the end of the path ("#", "?"), as
// another segment ("/"), or as an escape ("%"); such a character, a blank or a control character is
// percent-encoded so that the provider sees the credential whole. Everything else stays as the user typed it:
// providers compare the segments literally, and some never decode them.
QString pathSegment(const QString& value)
{
    QString segment;
    segment.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        const bool splits
            = c == u'#' || c == u'?' || c == u'/' || c == u'%' || c.isSpace() || c.category() == QChar::Other_Control;
        if (!splits) {
            segment.append(c);
            continue;
        }
        for (const char byte : QString(c).toUtf8())
            segment += u'%' + QString::number(uchar(byte), 16).toUpper().rightJustified(2, u'0');
    }
    return segment;
}

QString streamUrl(const PlaylistConfig& config, QLatin1StringView kind, qint64 id, const QString& extension)
{
    // Providers send "", blanks or ".mkv" as well as "mkv"; an address ending in "." or ".." reaches no file.
    QStringView written = QStringView(extension).trimmed();
    if (written.startsWith(u'.'))
        written = written.sliced(1);
    const QString shown = written.isEmpty() ? QStringLiteral("mp4") : written.toString();
    return config.baseUrl() + u'/' + kind + u'/' + pathSegment(config.username) + u'/' + pathSegment(config.password)
        + u'/' + QString::number(id) + u'.' + shown;
}

} // namespace

PlaylistConfig PlaylistConfig::fromJson(const Json& object)
{
    if (!object.is_object())
        throw JsonReadError(QStringLiteral("Invalid playlist configuration: not an object"));
    PlaylistConfig config;
    config.name = JsonRead::text(object, "name");
    config.server = JsonRead::text(object, "server");
    config.username = JsonRead::text(object, "username");
    config.password = JsonRead::text(object, "password");
    return config;
}

Json PlaylistConfig::toJson() const
{
    Json object = Json::object();
    object["name"] = JsonRead::toUtf8(name);
    object["server"] = JsonRead::toUtf8(server);
    object["username"] = JsonRead::toUtf8(username);
    object["password"] = JsonRead::toUtf8(password);
    return object;
}

QString PlaylistConfig::baseUrl() const
{
    return server.endsWith(u'/') ? server.chopped(1) : server;
}

QString PlaylistConfig::apiUrl() const
{
    return baseUrl() + QLatin1StringView("/player_api.php?username=") + queryValue(username)
        + QLatin1StringView("&password=") + queryValue(password);
}

QString PlaylistConfig::getPhpUrl() const
{
    return baseUrl() + QLatin1StringView("/get.php?username=") + queryValue(username) + QLatin1StringView("&password=")
        + queryValue(password) + QLatin1StringView("&type=m3u_plus");
}

QString PlaylistConfig::liveStreamUrl(qint64 streamId) const
{
    return streamUrl(*this, QLatin1StringView("live"), streamId, QStringLiteral("ts"));
}

QString PlaylistConfig::movieStreamUrl(qint64 streamId, const QString& extension) const
{
    return streamUrl(*this, QLatin1StringView("movie"), streamId, extension);
}

QString PlaylistConfig::episodeStreamUrl(qint64 episodeId, const QString& extension) const
{
    return streamUrl(*this, QLatin1StringView("series"), episodeId, extension);
}
