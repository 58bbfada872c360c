/*
 * Takes the root from start-up to a usable playlist and through later changes of it. startUp runs
 * the steps and then ends the loading phase, and screen() derives what to show from m_loading,
 * m_config and m_client. Adding, switching, and removing with a playlist left all end on one path:
 * the catalog is cleared, m_config and m_playlistName are set, the client is built and changed()
 * is emitted. A QPointer taken beforehand tells, after a wait, whether the state may still be
 * written.
 */
#include "shell/root/AppRootState.h"

#include "core/input/PlaylistInput.h"
#include "core/log/AppLog.h"
#include "core/log/CredentialRedaction.h"
#include "core/stores/PlaylistStore.h"
#include "platform/AppException.h"
#include "platform/Spawn.h"
#include "shell/root/RootCatalog.h"
#include "shell/root/StartupSteps.h"

#include <QPointer>

QString AppRootState::playlistLimitMessage()
{
    // The number is written out in the text, while addPlaylistAndActivate checks against
    // maxPlaylists(), so the two have to be changed together.
    return QStringLiteral("You can keep up to 10 playlists. Remove one in Settings first.");
}

QString AppRootState::addedFromPhoneMessage()
{
    return QStringLiteral("Playlist added from your phone");
}

QString AppRootState::unreadableFromPhoneMessage()
{
    return QStringLiteral("Could not read the playlist from your phone");
}

AppRootState::AppRootState(StartupSteps& steps, RootCatalog& catalog, QObject* parent)
    : QObject(parent)
    , m_steps(steps)
    , m_catalog(catalog)
{
}

AppRootState::~AppRootState() = default;

AppRootState::Screen AppRootState::screen() const
{
    // Loading wins over the rest, since during start-up a missing configuration or client may
    // simply not be restored yet. Home needs both: a configuration without a client still leads to
    // the add-playlist screen.
    if (m_loading)
        return Screen::splash;
    if (!m_config || !m_client)
        return Screen::addPlaylist;
    return Screen::home;
}

QCoro::Task<> AppRootState::startUp()
{
    QPointer self(this);
    try {
        co_await runSteps();
    } catch (...) {
        // A failing step is never shown: the sequence ends here and the first screen follows from what was
        // restored. The next start tries again; the log keeps the reason.
        AppLog::log(QStringLiteral("startup"),
            QStringLiteral("start-up ended early: ")
                + redactCredentials(AppException::messageOf(std::current_exception())));
    }
    if (!self)
        co_return;
    m_loading = false;
    Q_EMIT changed();
}

namespace {
void logStep(const char* step)
{
    AppLog::log(QStringLiteral("startup"), QString::fromLatin1(step));
}
} // namespace

QCoro::Task<> AppRootState::runSteps()
{
    QPointer self(this);
    logStep("interface language");
    co_await m_steps.loadUiLanguage();
    logStep("profile");
    co_await m_steps.restoreActiveProfile();
    logStep("legacy playlist");
    co_await m_steps.migrateLegacyConfig();
    logStep("blocked playlists");
    co_await m_steps.removeBlockedPlaylists();
    logStep("M3U links with credentials");
    co_await m_steps.convertM3uXtreamLinks();
    logStep("download recovery started");
    // Spawned, not awaited: the sequence does not wait for this step to finish, and a failure
    // inside its task does not end the start-up. The same holds for the two spawned steps further
    // down.
    spawn(m_steps.recoverDownloads(), QStringLiteral("uncaught"));
    logStep("language filter");
    co_await m_steps.loadLanguageFilter();
    logStep("obsolete key removal started");
    spawn(m_steps.removeObsoleteApiKey(), QStringLiteral("uncaught"));
    logStep("automatic backup started");
    spawn(m_steps.runAutoBackup(), QStringLiteral("uncaught"));
    logStep("runtime document");
    co_await m_steps.fetchRuntimeDocument();
    logStep("active playlist");
    const std::optional<Playlist> active = co_await m_catalog.activePlaylist();
    if (!self || !active)
        co_return;
    // Set before the source is built, so the configuration and name stay if building throws and
    // startUp catches the error.
    m_config = active->config;
    m_playlistName = active->name;
    logStep("catalog source");
    auto client = co_await m_catalog.buildCatalogSource();
    if (!self)
        co_return;
    m_client = std::move(client);
}

QCoro::Task<> AppRootState::clearCatalog()
{
    // The home of the old source must stop writing before the catalog empties, not only once the new
    // source stands.
    co_await m_catalog.clearCatalog();
}

QCoro::Task<bool> AppRootState::addPlaylistAndActivate(PlaylistConfig config)
{
    QPointer self(this);
    QList<Playlist> stored = co_await m_catalog.loadPlaylists();
    if (!self)
        co_return false;
    // Refused before anything changes: adding first and looking at the answer afterwards would leave the old
    // playlist unmarked and the root on a playlist that was never stored.
    if (stored.size() >= m_catalog.maxPlaylists()) {
        AppLog::log(QStringLiteral("playlist"), QStringLiteral("refused a new playlist: the store is full"));
        Q_EMIT message(playlistLimitMessage());
        co_return false;
    }
    Playlist playlist;
    playlist.id = m_catalog.newPlaylistId();
    playlist.name = config.name.isEmpty() ? QStringLiteral("My IPTV") : config.name;
    playlist.config = config;
    playlist.addedAt = QDateTime::currentDateTime();
    playlist.isActive = true;
    playlist.enabled = true;
    // Playlists marked active are written back before the new one is stored, because the new one
    // already carries the active mark.
    for (const Playlist& old : stored) {
        if (old.isActive)
            co_await m_catalog.updatePlaylist(old.copyWith(false));
    }
    const bool added = co_await m_catalog.addPlaylist(playlist);
    if (!added) {
        // Another operation filled the store meanwhile.
        if (self)
            Q_EMIT message(playlistLimitMessage());
        co_return false;
    }
    co_await m_catalog.setActivePlaylist(playlist.id);
    // The playlist is stored by now, so the answer is true even if the state is gone.
    if (!self)
        co_return true;
    co_await clearCatalog();
    if (!self)
        co_return true;
    // Set after the catalog is cleared: if clearing throws, these members still describe the old
    // playlist.
    m_config = config;
    m_playlistName = playlist.name;
    co_await reloadCatalogSource();
    co_return true;
}

QCoro::Task<> AppRootState::reloadCatalogSource()
{
    QPointer self(this);
    auto client = co_await m_catalog.buildCatalogSource();
    if (!self)
        co_return;
    // Replaced only once the new source is there. If building throws, the old client stays and
    // changed() is not emitted.
    m_client = std::move(client);
    Q_EMIT changed();
}

QCoro::Task<> AppRootState::switchToPlaylist(Playlist playlist)
{
    QPointer self(this);
    co_await clearCatalog();
    if (!self)
        co_return;
    m_config = playlist.config;
    m_playlistName = playlist.name;
    co_await reloadCatalogSource();
}

QCoro::Task<> AppRootState::removeActivePlaylist()
{
    QPointer self(this);
    // With no active playlist nothing is deleted, and the state still moves on to what the store
    // holds.
    if (const auto active = co_await m_catalog.activePlaylist())
        co_await m_catalog.removePlaylist(active->id);
    if (!self)
        co_return;
    co_await clearCatalog();
    const QList<Playlist> remaining = co_await m_catalog.loadPlaylists();
    if (!self)
        co_return;
    if (!remaining.isEmpty()) {
        // The reference stays valid across the awaits below because remaining lives in this
        // coroutine's frame.
        const Playlist& first = remaining.first();
        co_await m_catalog.setActivePlaylist(first.id);
        if (!self)
            co_return;
        m_config = first.config;
        m_playlistName = first.name;
        co_await reloadCatalogSource();
        co_return;
    }
    // With the configuration and the client gone, screen() answers addPlaylist once loading is
    // over.
    m_config.reset();
    m_playlistName.reset();
    m_client.reset();
    Q_EMIT changed();
}

QCoro::Task<> AppRootState::addPlaylistFromRemote(
    QString url, std::optional<QString> username, std::optional<QString> password)
{
    QPointer self(this);
    url = url.trimmed();
    if (url.isEmpty())
        co_return;
    // Only a web server: the HTTP client would also read file: and qrc: addresses, which a phone must not reach.
    const QString scheme = QUrl(url).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        Q_EMIT message(unreadableFromPhoneMessage());
        co_return;
    }
    std::optional<PlaylistConfig> config;
    // The forms are tried from the most specific to the least: credentials sent separately,
    // credentials inside the link, then a plain address. The last test would also accept a link
    // with credentials, so it has to stay behind the second. A separate password must be present
    // but may be empty, while the user name may not.
    if (username && !username->isEmpty() && password) {
        const QUrl parsed(url);
        QString name = parsed.isValid() && !parsed.host().isEmpty() ? parsed.host() : url;
        if (name.isEmpty())
            name = QStringLiteral("My IPTV");
        config = PlaylistConfig { name, url, *username, *password };
    } else if (auto fromLink = parseXtreamLink(url)) {
        config = fromLink;
    } else if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"))) {
        const QString host = QUrl(url).host();
        // For a plain link the marker takes the place of the user name and the password stays
        // empty.
        config = PlaylistConfig { host.isEmpty() ? QStringLiteral("M3U Playlist") : host, url,
            PlaylistConfig::m3uMarker, QString() };
    }
    if (!config) {
        Q_EMIT message(unreadableFromPhoneMessage());
        co_return;
    }
    const bool added = co_await addPlaylistAndActivate(*config);
    // Only success is reported here; a refusal has already sent its own message from
    // addPlaylistAndActivate.
    if (self && added)
        Q_EMIT message(addedFromPhoneMessage());
}
