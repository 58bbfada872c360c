#include "platform/QueuedWork.h"

#include <QEvent>

namespace {

// Each round delivers what the round before queued; a chain of awaits rarely needs more than a few.
constexpr int finishRounds = 16;

} // namespace

void finishQueuedWork()
{
    if (!QCoreApplication::instance())
        return;
    for (int round = 0; round < finishRounds; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void finishQueuedWorkAtExit()
{
    static bool registered = false;
    if (registered || !QCoreApplication::instance())
        return;
    registered = true;
    qAddPostRoutine(finishQueuedWork);
}
