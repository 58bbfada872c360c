#pragma once

#include <QCoroTask>
#include <QString>

#include <cstddef>
#include <exception>
#include <functional>

// Where failures of detached tasks go. The app points this at the crash log; the default prints to stderr.
using UncaughtErrorHandler = std::function<void(const QString& tag, std::exception_ptr error)>;
void setUncaughtErrorHandler(UncaughtErrorHandler handler);
void reportUncaughtError(const QString& tag, std::exception_ptr error);

// How many detached tasks are still waiting. Tests use it to show that a round trip (a page pushed and popped, a
// dialog answered) leaves nothing waiting behind it.
std::size_t detachedTasksWaiting();

namespace detail {
QCoro::Task<> runDetached(QCoro::Task<> task, QString tag);

template <typename T> QCoro::Task<> discardResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}
} // namespace detail

// Runs a task without waiting for it. A dropped task would swallow its exception silently, so every
// "start and do not wait" goes through here and its failure is reported under the tag. A task runs from the
// moment it is made up to its first wait, so spawn only takes over the rest; spawn itself never throws.
inline void spawn(QCoro::Task<> task, const QString& tag)
{
    detail::runDetached(std::move(task), tag);
}

template <typename T> void spawn(QCoro::Task<T> task, const QString& tag)
{
    detail::runDetached(detail::discardResult(std::move(task)), tag);
}
