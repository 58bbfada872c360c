/*
 * Makes a download request fail by default, through its task.
 */
#include "playback/screen/PlayerHooks.h"

#include "platform/AppException.h"

QCoro::Task<> PlayerHooks::enqueueDownload(QString, QString, QString, QString)
{
    throw AppException(QStringLiteral("Saving for offline viewing is not available."));
    // Never reached, but makes this a coroutine, so the exception surfaces when the task is
    // awaited.
    co_return;
}
