#include "core/stores/PlaylistStore.h"

#include "core/catalog/CatalogLayout.h"

#include "core/catalog/CatalogDatabase.h"
#include "core/log/AppLog.h"
#include "platform/Clock.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

#include <QUrl>
#include <QUrlQuery>

namespace {
const QString kLogTag = QStringLiteral("playlist");
}

struct PlaylistStore::Stored
{
    QList<Playlist> playlists;
    QList<Json> unreadable;
    qsizetype elementCount() const { return playlists.size() + unreadable.size(); }
};

PlaylistStore::PlaylistStore(PreferenceStore& preferences, Clock& clock, QStringList blockedHostFragments)
    : m_preferences(preferences)
    , m_clock(clock)
    , m_blockedHostFragments(std::move(blockedHostFragments))
{
}

PlaylistStore::Stored PlaylistStore::read() const
{
    Stored stored;
    const std::optional<QString> text = m_preferences.getString(PreferenceKeys::playlistsList.key());
    if (!text)
        return stored;
    const Json list = Json::parse(JsonRead::toUtf8(*text), nullptr, false);
    if (list.is_discarded() || !list.is_array()) {
        AppLog::log(kLogTag, QStringLiteral("stored playlists are not a JSON list; reading none"));
        return stored;
    }
    for (const Json& element : list) {
        try {
            stored.playlists.append(Playlist::fromJson(element));
        } catch (const std::exception& error) {
            AppLog::log(kLogTag, QStringLiteral("skipped an unreadable stored playlist: ") + AppException::messageOf(error));
            stored.unreadable.append(element);
        }
    }
    return stored;
}

void PlaylistStore::write(const QList<Playlist>& playlists, const QList<Json>& unreadable)
{
    const CatalogLayout before = m_lockRemapper ? CatalogLayout::of(read().playlists) : CatalogLayout();
    Json list = Json::array();
    for (const Playlist& playlist : playlists)
        list.push_back(playlist.toJson());
    for (const Json& element : unreadable)
        list.push_back(element);
    m_preferences.setString(PreferenceKeys::playlistsList.key(), JsonRead::fromUtf8(list.dump()));
    if (m_lockRemapper) {
        const CatalogLayout after = CatalogLayout::of(playlists);
        if (after != before)
            m_lockRemapper->remapLockedCategories(before, after);
    }
}

QList<Playlist> PlaylistStore::load() const
{
    return read().playlists;
}

void PlaylistStore::save(const QList<Playlist>& playlists)
{
    write(playlists, read().unreadable);
}

std::optional<Playlist> PlaylistStore::active()
{
    const QList<Playlist> playlists = load();
    if (playlists.isEmpty())
        return std::nullopt;
    for (const Playlist& playlist : playlists) {
        if (playlist.isActive)
            return playlist;
    }
    setActive(playlists.first().id);
    Playlist first = playlists.first();
    first.isActive = true;
    return first;
}

void PlaylistStore::setActive(const QString& id)
{
    Stored stored = read();
    for (Playlist& playlist : stored.playlists)
        playlist.isActive = playlist.id == id;
    write(stored.playlists, stored.unreadable);
}

void PlaylistStore::update(const Playlist& playlist)
{
    Stored stored = read();
    for (Playlist& existing : stored.playlists) {
        if (existing.id == playlist.id) {
            existing = playlist;
            write(stored.playlists, stored.unreadable);
            return;
        }
    }
}

bool PlaylistStore::add(Playlist playlist)
{
    Stored stored = read();
    if (stored.playlists.size() >= maxPlaylists)
        return false;
    if (stored.playlists.isEmpty())
        playlist.isActive = true;
    stored.playlists.append(std::move(playlist));
    write(stored.playlists, stored.unreadable);
    return true;
}

void PlaylistStore::remove(const QString& id)
{
    Stored stored = read();
    bool removedActive = false;
    stored.playlists.removeIf([&](const Playlist& playlist) {
        if (playlist.id != id)
            return false;
        removedActive = removedActive || playlist.isActive;
        return true;
    });
    if (removedActive && !stored.playlists.isEmpty()) {
        for (qsizetype i = 0; i < stored.playlists.size(); ++i)
            stored.playlists[i].isActive = i == 0;
    }
    write(stored.playlists, stored.unreadable);
}

void PlaylistStore::setEnabled(const QString& id, bool enabled)
{
    Stored stored = read();
    for (Playlist& playlist : stored.playlists) {
        if (playlist.id == id)
            playlist.enabled = enabled;
    }
    write(stored.playlists, stored.unreadable);
}

QString PlaylistStore::newPlaylistId() const
{
    return QStringLiteral("pl_") + QString::number(m_clock.nowMs());
}

bool PlaylistStore::migrateLegacyConfig()
{
    if (read().elementCount() > 0)
        return false;
    const std::optional<QString> legacy = m_preferences.getString(PreferenceKeys::xtreamConfig.key());
    if (!legacy)
        return false;
    try {
        const Json object = Json::parse(JsonRead::toUtf8(*legacy));
        if (!object.is_object())
            return false;
        const PlaylistConfig config = PlaylistConfig::fromJson(object);
        Playlist playlist;
        playlist.id = newPlaylistId();
        playlist.name = config.name.isEmpty() ? legacyDefaultName : config.name;
        playlist.config = config;
        playlist.addedAt = m_clock.now();
        playlist.isActive = true;
        playlist.enabled = true;
        add(playlist);
        m_preferences.remove(PreferenceKeys::xtreamConfig.key());
        return true;
    } catch (const std::exception& error) {
        AppLog::log(kLogTag, QStringLiteral("legacy configuration not migrated: ") + AppException::messageOf(error));
        return false;
    }
}

QCoro::Task<> PlaylistStore::removeBlockedPlaylists(CatalogDatabase& database)
{
    const QList<Playlist> playlists = load();
    for (const Playlist& playlist : playlists) {
        QString server = playlist.config.server;
        if (server.endsWith(QLatin1Char('/')))
            server.chop(1);
        server = server.toLower();
        const bool blocked = std::any_of(m_blockedHostFragments.begin(), m_blockedHostFragments.end(),
                                         [&](const QString& fragment) { return server.contains(fragment); });
        if (!blocked)
            continue;
        remove(playlist.id);
        co_await database.clearCatalog();
    }
}

void PlaylistStore::convertM3uXtreamLinks()
{
    const QList<Playlist> playlists = load();
    for (const Playlist& playlist : playlists) {
        if (!playlist.config.isM3u() || !playlist.config.server.contains(QStringLiteral("get.php")))
            continue;
        if (const std::optional<PlaylistConfig> config = parseXtreamLink(playlist.config.server))
            update(playlist.copyWith(std::nullopt, *config));
    }
}

std::optional<PlaylistConfig> parseXtreamLink(const QString& url)
{
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty())
        return std::nullopt;
    const QUrlQuery query(parsed);
    if (!query.hasQueryItem(QStringLiteral("username")) || !query.hasQueryItem(QStringLiteral("password")))
        return std::nullopt;
    const QString scheme = parsed.scheme().toLower();
    const QString host = parsed.host().toLower();
    QString server = scheme + QStringLiteral("://") + host;
    // QUrl keeps a port that repeats the scheme's default; only a port that changes something is kept.
    const int port = parsed.port();
    const int defaultPort = scheme == QStringLiteral("http") ? 80 : scheme == QStringLiteral("https") ? 443 : -1;
    if (port >= 0 && port != defaultPort)
        server += QLatin1Char(':') + QString::number(port);
    PlaylistConfig config;
    config.name = host;
    config.server = server;
    config.username = query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded);
    config.password = query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    return config;
}
