/*
 * Binds the start-up sequence to one AppServices, whose subsystems do the work behind the
 * overridden steps.
 */
#pragma once

#include "shell/root/StartupSteps.h"

class AppServices;

// The start-up steps as the program's services run them, under StartupSteps' contract.
class AppStartupSteps : public StartupSteps
{
public:
    explicit AppStartupSteps(AppServices& services);

    QCoro::Task<> loadUiLanguage() override;
    QCoro::Task<> restoreActiveProfile() override;
    QCoro::Task<> migrateLegacyConfig() override;
    QCoro::Task<> removeBlockedPlaylists() override;
    QCoro::Task<> convertM3uXtreamLinks() override;
    QCoro::Task<> recoverDownloads() override;
    QCoro::Task<> loadLanguageFilter() override;
    QCoro::Task<> removeObsoleteApiKey() override;
    QCoro::Task<> runAutoBackup() override;
    QCoro::Task<> fetchRuntimeDocument() override;

private:
    // Borrowed, not owned: the services must outlive this object and a step still suspended, such
    // as a download recovery that is not awaited.
    AppServices& m_services;
};
