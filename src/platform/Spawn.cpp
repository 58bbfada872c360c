#include "platform/Spawn.h"

#include "platform/AppException.h"
#include "platform/QueuedWork.h"

#include <cstdio>
#include <unordered_set>

namespace {
UncaughtErrorHandler& handlerSlot()
{
    static UncaughtErrorHandler handler;
    return handler;
}
// The detached tasks that have not finished. At the program's end some wait for ever (a timer that never fires, a
// reply that never comes); QCoro cannot destroy a suspended chain of awaits from its outer end, so they are held
// here instead: what they hold stays accounted for rather than lost, and the count shows whether something that
// should have finished is still waiting. Allocated once and never freed, so it outlives every static.
std::unordered_set<const void*>& waitingTasks()
{
    static auto* tasks = new std::unordered_set<const void*>;
    return *tasks;
}

// Lives in the frame of a detached task, from its start to its end.
class WaitingMark
{
public:
    WaitingMark() { waitingTasks().insert(this); }
    ~WaitingMark() { waitingTasks().erase(this); }
    WaitingMark(const WaitingMark&) = delete;
    WaitingMark& operator=(const WaitingMark&) = delete;
};

} // namespace

std::size_t detachedTasksWaiting()
{
    return waitingTasks().size();
}

void setUncaughtErrorHandler(UncaughtErrorHandler handler)
{
    handlerSlot() = std::move(handler);
}

void reportUncaughtError(const QString& tag, std::exception_ptr error)
{
    if (auto& handler = handlerSlot()) {
        handler(tag, error);
        return;
    }
    std::fprintf(stderr, "[%s] %s\n", qPrintable(tag), qPrintable(AppException::messageOf(error)));
}

QCoro::Task<> detail::runDetached(QCoro::Task<> task, QString tag)
{
    // A detached task still waiting when the program ends may be waiting for a queued call; deliver those then.
    finishQueuedWorkAtExit();
    const WaitingMark waiting;
    try {
        co_await std::move(task);
    } catch (...) {
        reportUncaughtError(tag, std::current_exception());
    }
}
