#pragma once

#include <QCoroTask>

// What the start-up and the player use of the download manager. Without downloads there is nothing to
// recover.
class DownloadServices
{
public:
    virtual ~DownloadServices() = default;

    // Repairs the saved-download records after a restart; the number of records touched.
    virtual QCoro::Task<int> recoverAtStartup() { co_return 0; }
};
