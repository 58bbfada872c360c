#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QObject>

#include <coroutine>
#include <memory>

// Coroutines here resume through queued calls, never from inside a signal. A queued call only runs while the
// event loop does, so when a window is torn down after the loop has ended (a test's last window, the program's
// exit), the coroutines that awaited its pages or its snackbar would stay suspended for good and their frames
// would never be freed. finishQueuedWork delivers what is still queued, so those coroutines run to their end.

// Delivers the queued calls and deferred deletions that are waiting, including those they queue in turn (up to a
// bound, so a call that always queues another cannot hold the exit). Call on the event loop's thread, after the
// windows are gone and while the services they used still exist.
void finishQueuedWork();

// Makes finishQueuedWork run once more when the application object is destroyed, for whatever the last windows
// left queued (tests tear their windows down after the event loop has ended). Registering twice does nothing.
void finishQueuedWorkAtExit();

// Resumes when sender emits signal or is destroyed, whichever comes first. Awaiting the signal alone would leave
// the caller suspended for ever when the sender is deleted first (a snackbar whose window closes). The resumption
// is queued on the application object, so it does not depend on the sender still existing.
template <typename Sender, typename Signal> QCoro::Task<> signalOrDestroyed(Sender* sender, Signal signal)
{
    struct Awaiter
    {
        Sender* sender;
        Signal signal;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const
        {
            auto resumed = std::make_shared<bool>(false);
            const auto resume = [handle, resumed] {
                if (!std::exchange(*resumed, true))
                    handle.resume();
            };
            QObject* context = QCoreApplication::instance();
            QObject::connect(sender, signal, context, resume, Qt::QueuedConnection);
            QObject::connect(sender, &QObject::destroyed, context, resume, Qt::QueuedConnection);
        }
        void await_resume() const noexcept { }
    };
    // Named, not a temporary inside the co_await (GCC 12, see docs/developing.md).
    Awaiter awaiter { sender, signal };
    co_await awaiter;
}
