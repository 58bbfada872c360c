#include "shell/AppRootState.h"

#include "platform/Spawn.h"
#include "shell/StartupSteps.h"

#include <QPointer>

AppRootState::AppRootState(StartupSteps& steps, QObject* parent)
    : QObject(parent)
    , m_steps(steps)
{
}

AppRootState::~AppRootState() = default;

AppRootState::Screen AppRootState::screen() const
{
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
        // restored. The next start tries again.
    }
    if (!self)
        co_return;
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<> AppRootState::runSteps()
{
    QPointer self(this);
    co_await m_steps.loadUiLanguage();
    co_await m_steps.restoreActiveProfile();
    co_await m_steps.migrateLegacyConfig();
    co_await m_steps.removeBlockedPlaylists();
    co_await m_steps.convertM3uXtreamLinks();
    spawn(m_steps.recoverDownloads(), QStringLiteral("uncaught"));
    co_await m_steps.loadLanguageFilter();
    spawn(m_steps.removeObsoleteApiKey(), QStringLiteral("uncaught"));
    spawn(m_steps.runAutoBackup(), QStringLiteral("uncaught"));
    co_await m_steps.fetchRuntimeDocument();
    const std::optional<Playlist> active = co_await m_steps.activePlaylist();
    if (!self || !active)
        co_return;
    m_config = active->config;
    m_playlistName = active->name;
    auto client = co_await m_steps.buildCatalogSource();
    if (!self)
        co_return;
    m_client = std::move(client);
}
