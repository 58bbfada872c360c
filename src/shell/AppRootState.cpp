/*
 * Runs the start-up steps in a fixed order and derives the screen to show from what they left
 * behind. startUp() drives runSteps(), which fills in the configuration, playlist name and client;
 * then the loading flag drops and changed() is emitted, whether the steps finished or threw.
 * screen() stores nothing and reads those members afresh on each call.
 */
#include "shell/AppRootState.h"

#include "core/AppLog.h"
#include "core/CredentialRedaction.h"
#include "platform/AppException.h"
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
    // Both are needed: if building the source throws after the configuration was set, the client
    // is still null and this screen is chosen.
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
    // The object may have been destroyed while the steps were suspended, so members are touched
    // only after this check.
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
    // Not awaited, so the language filter step does not wait for the recovery to finish.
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
    const std::optional<Playlist> active = co_await m_steps.activePlaylist();
    // With no active playlist the configuration and client stay as they were, and startUp() still
    // ends the loading state.
    if (!self || !active)
        co_return;
    m_config = active->config;
    m_playlistName = active->name;
    logStep("catalog source");
    auto client = co_await m_steps.buildCatalogSource();
    if (!self)
        co_return;
    // Held in a local until the check above, because assigning the awaited result directly would
    // write into a destroyed object.
    m_client = std::move(client);
}
