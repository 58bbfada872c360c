#pragma once

#include <QCoroTask>

class DownloadManager;

// What the start-up, the home and the player use of the downloads. The inert default has no manager and
// nothing to recover; AppDownloadServices is the real one.
class DownloadServices
{
public:
    virtual ~DownloadServices() = default;

    // Repairs the saved-download records after a restart; the number of expired items deleted.
    virtual QCoro::Task<int> recoverAtStartup() { co_return 0; }
    // The process's download engine; nullptr without downloads.
    virtual DownloadManager* manager() { return nullptr; }
};
