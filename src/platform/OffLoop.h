#pragma once

#include "platform/SignalWait.h"
#include "platform/Spawn.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// GCC 12 destroys some temporaries of a co_await expression twice (the captures of a lambda made there, a
// result that is discarded or assigned), so every lambda and task here and in the callers is made in a statement
// of its own, and every awaited result initialises a named variable. QCoro 0.8 moves from a non-const lvalue
// given to co_return, so members and cached lists are returned through std::as_const.
//
// Runs a pure, CPU-heavy step (parsing a large list) on the thread pool and resumes on the event loop with its
// result. The step and what it captured are destroyed on the pool before the task resumes, so a large capture
// (a list's text, its records) is never freed later by whoever happens to drop the pool's job last. Exceptions travel
// back as they were thrown: QtConcurrent would otherwise wrap anything that is not a QException. The step must touch
// nothing the event loop may change meanwhile; the task throws exactly what the step threw and nothing else.
template <typename Function> auto runOffLoop(Function function) -> QCoro::Task<std::invoke_result_t<Function>>
{
    using Result = std::invoke_result_t<Function>;
    if constexpr (std::is_void_v<Result>) {
        auto job = [function = std::move(function)]() mutable {
            try {
                Function step = std::move(function);
                step();
                return std::exception_ptr();
            } catch (...) {
                return std::current_exception();
            }
        };
        QFuture<std::exception_ptr> future = QtConcurrent::run(std::move(job));
        std::exception_ptr failure = co_await future;
        if (failure)
            std::rethrow_exception(failure);
    } else {
        using Outcome = std::variant<Result, std::exception_ptr>;
        auto job = [function = std::move(function)]() mutable -> Outcome {
            try {
                Function step = std::move(function);
                return Outcome(std::in_place_index<0>, step());
            } catch (...) {
                return Outcome(std::in_place_index<1>, std::current_exception());
            }
        };
        QFuture<Outcome> future = QtConcurrent::run(std::move(job));
        // The result is taken out of the future, not copied: a copy would stay shared with the future's store,
        // and the first change to a large list on the event loop would then copy it whole.
        QFutureWatcher<Outcome> watcher;
        watcher.setFuture(future);
        SignalWait<std::tuple<>> finished = waitForSignal(&watcher, &QFutureWatcherBase::finished);
        co_await finished;
        Outcome outcome = future.takeResult();
        if (outcome.index() == 1)
            std::rethrow_exception(std::get<1>(outcome));
        co_return std::move(std::get<0>(outcome));
    }
}

// Releases held on the thread pool, without waiting: freeing a list of hundreds of thousands of records takes
// longer than a frame. Only for what nothing on the loop uses any more; what held shares with others (Qt's
// implicitly shared lists and texts) is only unreferenced there, which their atomic counts allow.
template <typename Held> void releaseOffLoop(Held held)
{
    auto release = [held = std::move(held)]() mutable { Held released = std::move(held); };
    spawn(runOffLoop(std::move(release)), QStringLiteral("release"));
}
