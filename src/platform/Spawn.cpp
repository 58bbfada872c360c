#include "platform/Spawn.h"

#include "platform/AppException.h"
#include "platform/QueuedWork.h"

#include <cstdio>

namespace {
UncaughtErrorHandler& handlerSlot()
{
    static UncaughtErrorHandler handler;
    return handler;
}
} // namespace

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
    try {
        co_await std::move(task);
    } catch (...) {
        reportUncaughtError(tag, std::current_exception());
    }
}
