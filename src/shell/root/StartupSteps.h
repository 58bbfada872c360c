#pragma once

#include <QCoroTask>

// The steps of the program's start-up sequence, each as the subsystem that owns it provides it. The root state
// runs them in its fixed order under one guard; tests replace single steps to make them throw or hang. Every step
// runs on the event loop; a step that may throw says nothing below, and the guard ends the sequence on it.
class StartupSteps
{
public:
    virtual ~StartupSteps() = default;

    // 1. The interface language; catches its own errors.
    virtual QCoro::Task<> loadUiLanguage() = 0;
    // 2. The profile in force.
    virtual QCoro::Task<> restoreActiveProfile() = 0;
    // 3. to 5. The stored playlists' migrations.
    virtual QCoro::Task<> migrateLegacyConfig() = 0;
    virtual QCoro::Task<> removeBlockedPlaylists() = 0;
    virtual QCoro::Task<> convertM3uXtreamLinks() = 0;
    // 6. Started, not awaited; a failure reaches the error guard.
    virtual QCoro::Task<> recoverDownloads() = 0;
    // 7. The English-only catalog filter setting.
    virtual QCoro::Task<> loadLanguageFilter() = 0;
    // 8. and 9. Started, not awaited; each catches its own errors.
    virtual QCoro::Task<> removeObsoleteApiKey() = 0;
    virtual QCoro::Task<> runAutoBackup() = 0;
    // 10. The enrichment runtime document; never raises.
    virtual QCoro::Task<> fetchRuntimeDocument() = 0;
    // 11. The active playlist and its catalog source come from the root's RootCatalog.
};
