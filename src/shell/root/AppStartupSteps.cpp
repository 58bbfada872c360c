/*
 * Carries out the start-up steps by handing them to the stores and services reached through one
 * AppServices reference. The three playlist steps build a short-lived PlaylistStore over the same
 * preferences, so what one step leaves for the next has to be in the preferences, not in the store
 * object. Steps whose work is synchronous do it and then end in co_return, which makes them
 * coroutines like the awaited ones.
 */
#include "shell/root/AppStartupSteps.h"

#include "core/i18n/UiLocale.h"
#include "core/records/CatalogLanguageFilter.h"
#include "core/stores/PlaylistStore.h"
#include "downloads/DownloadServices.h"
#include "enrichment/EnrichmentServices.h"
#include "settings/ParentalControls.h"
#include "settings/ProfileStore.h"
#include "settings/SettingsServices.h"
#include "shell/services/AppServices.h"

AppStartupSteps::AppStartupSteps(AppServices& services)
    : m_services(services)
{
}

QCoro::Task<> AppStartupSteps::loadUiLanguage()
{
    // The leading :: picks the free function; without it the name finds this member, which takes
    // no argument.
    co_await ::loadUiLanguage(m_services.preferences());
}

QCoro::Task<> AppStartupSteps::restoreActiveProfile()
{
    m_services.profiles().restoreActiveProfile();
    co_return;
}

QCoro::Task<> AppStartupSteps::migrateLegacyConfig()
{
    PlaylistStore store(m_services.preferences(), m_services.clock());
    store.setLockRemapper(&m_services.parental());
    store.migrateLegacyConfig();
    co_return;
}

QCoro::Task<> AppStartupSteps::removeBlockedPlaylists()
{
    PlaylistStore store(m_services.preferences(), m_services.clock());
    store.setLockRemapper(&m_services.parental());
    auto removing = store.removeBlockedPlaylists(m_services.database());
    // The store lives in this coroutine's frame, so awaiting here keeps it alive until the removal
    // ends.
    co_await std::move(removing);
}

QCoro::Task<> AppStartupSteps::convertM3uXtreamLinks()
{
    PlaylistStore store(m_services.preferences(), m_services.clock());
    store.setLockRemapper(&m_services.parental());
    store.convertM3uXtreamLinks();
    co_return;
}

QCoro::Task<> AppStartupSteps::recoverDownloads()
{
    co_await m_services.downloads().recoverAtStartup();
}

QCoro::Task<> AppStartupSteps::loadLanguageFilter()
{
    CatalogLanguageFilter::loadFrom(m_services.preferences());
    co_return;
}

QCoro::Task<> AppStartupSteps::removeObsoleteApiKey()
{
    m_services.settings().removeObsoleteApiKey();
    co_return;
}

QCoro::Task<> AppStartupSteps::runAutoBackup()
{
    co_await m_services.settings().runAutoBackup();
}

QCoro::Task<> AppStartupSteps::fetchRuntimeDocument()
{
    co_await m_services.enrichment().fetchRuntimeDocument();
}
