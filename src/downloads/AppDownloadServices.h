#pragma once

#include "downloads/DownloadServices.h"
#include "downloads/engine/DownloadManager.h"

#include <memory>

class Clock;
class DownloadRecordStore;
class HttpClient;
class NotificationService;
class PreferenceStore;

// The downloads as the program runs them: the record list in the preferences, the media files in
// "<documents>/timeshift_downloads", the engine, and the expiry reminders through the notification service.
class AppDownloadServices : public DownloadServices
{
public:
    // Every transfer goes through http, the process's client. notifications may be nullptr: then no expiry
    // reminder is shown. probe defaults to the real connection check.
    AppDownloadServices(PreferenceStore& preferences, HttpClient& http, Clock& clock, const QString& documentsFolder,
        NotificationService* notifications, DownloadManager::ReachabilityProbe probe = {},
        DownloadTimings timings = {});
    ~AppDownloadServices() override;

    QCoro::Task<int> recoverAtStartup() override;
    DownloadManager* manager() override { return m_manager.get(); }

private:
    std::unique_ptr<DownloadRecordStore> m_records;
    std::unique_ptr<DownloadManager> m_manager;
};
