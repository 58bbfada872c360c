/*
 * Refuses a cast with an AppException, raised when the task is awaited.
 */
#include "casting/CastingServices.h"

#include "platform/AppException.h"

QCoro::Task<> CastingServices::startCast(CastDevice, PlayQueueItem, QString, QString, bool, double, double)
{
    throw AppException(QStringLiteral("Casting is not available."));
    // Never reached; it makes the function a coroutine.
    co_return;
}
