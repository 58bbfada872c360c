/*
 * Scripts a loopback HTTP server as an IPTV provider, either an Xtream account or a single M3U
 * playlist. The Xtream constructor gives the account and the six catalog lists an answer up front,
 * so a test replaces just the answers it cares about. Handlers copy their JSON, status or
 * playlist, so the arguments need not outlive the call. The credentials go into config(), but no
 * handler here compares them with a request.
 */
#include "support/FakeCatalogProvider.h"

FakeXtreamProvider::FakeXtreamProvider(QString username, QString password)
    : m_username(std::move(username))
    , m_password(std::move(password))
{
    // The answer names the user "u" whatever username was passed in; a test that depends on
    // account data sets its own with answerAccount().
    answerAccount(R"({"user_info":{"username":"u","status":"Active","exp_date":null,"max_connections":"2",)"
                  R"("active_cons":"0"}})");
    for (const char* action : { "get_live_categories", "get_live_streams", "get_vod_categories", "get_vod_streams",
             "get_series_categories", "get_series" })
        answer(QString::fromLatin1(action), "[]");
}

PlaylistConfig FakeXtreamProvider::config(const QString& name) const
{
    return PlaylistConfig { name, m_server.url(QStringLiteral("/")).toString(QUrl::StripTrailingSlash), m_username,
        m_password };
}

void FakeXtreamProvider::answer(const QString& action, const QByteArray& json)
{
    m_server.setHandler(QStringLiteral("/player_api.php?action=") + action,
        [json](const RecordedRequest&) { return ScriptedAnswer::json(json); });
}

void FakeXtreamProvider::fail(const QString& action, int status)
{
    m_server.setHandler(QStringLiteral("/player_api.php?action=") + action,
        [status](const RecordedRequest&) { return ScriptedAnswer::withStatus(status, "refused"); });
}

void FakeXtreamProvider::failEverything(int status)
{
    // Routes go first: a handler set earlier would otherwise still answer its own path, and the
    // default answer would not be reached there.
    m_server.clearRoutes();
    m_server.setDefaultAnswer(ScriptedAnswer::withStatus(status, "refused"));
}

void FakeXtreamProvider::answerSeriesInfo(qint64 seriesId, const QByteArray& json)
{
    m_server.setHandler(QStringLiteral("/player_api.php?action=get_series_info&series_id=") + QString::number(seriesId),
        [json](const RecordedRequest&) { return ScriptedAnswer::json(json); });
}

void FakeXtreamProvider::answerAccount(const QByteArray& json)
{
    m_server.setHandler(
        QStringLiteral("/player_api.php"), [json](const RecordedRequest&) { return ScriptedAnswer::json(json); });
}

int FakeXtreamProvider::requestCount(const QString& action) const
{
    int count = 0;
    for (const RecordedRequest& request : m_server.requests(QStringLiteral("/player_api.php"))) {
        // An absent query item reads as an empty string, which is how account checks, sent without
        // an action, are counted under "".
        if (request.query.queryItemValue(QStringLiteral("action")) == action)
            ++count;
    }
    return count;
}

FakeM3uProvider::FakeM3uProvider(const QByteArray& playlist)
{
    m_server.setHandler(QStringLiteral("/playlist.m3u"),
        [playlist](const RecordedRequest&) { return ScriptedAnswer::text(playlist, "audio/x-mpegurl"); });
}

PlaylistConfig FakeM3uProvider::config(const QString& name) const
{
    return PlaylistConfig { name, m_server.url(QStringLiteral("/playlist.m3u")).toString(), PlaylistConfig::m3uMarker,
        QString() };
}
