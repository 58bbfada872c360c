/*
 * Assembles the working download engine: a record store over the preferences, and a manager that
 * refers to that store, so the store is built first and, as the earlier member, destroyed last.
 */
#include "downloads/AppDownloadServices.h"

#include "downloads/engine/InternetProbe.h"
#include "downloads/records/DownloadRecordStore.h"

AppDownloadServices::AppDownloadServices(PreferenceStore& preferences, HttpClient& http, Clock& clock,
    const QString& documentsFolder, NotificationService* notifications, DownloadManager::ReachabilityProbe probe,
    DownloadTimings timings)
    : m_records(std::make_unique<DownloadRecordStore>(preferences, clock, documentsFolder))
{
    if (!probe) {
        probe = [limit = timings.probeTimeout] { return isInternetReachable(limit); };
    }
    m_manager = std::make_unique<DownloadManager>(*m_records, http, clock, notifications, std::move(probe), timings);
}

// Defined here because the header only forward-declares DownloadRecordStore, which unique_ptr must
// see whole to delete.
AppDownloadServices::~AppDownloadServices() = default;

QCoro::Task<int> AppDownloadServices::recoverAtStartup()
{
    co_return co_await m_manager->recoverAtStartup();
}
