#pragma once

#include "platform/AppException.h"
#include "support/FakeClock.h"
#include "support/LoadedMachine.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QList>
#include <QThread>

#include <cstdio>
#include <exception>
#include <optional>
#include <type_traits>
#include <unistd.h>

// Runs a task of a provider client to completion: real network events are delivered as they come, and
// whenever the client waits on the fake clock (a retry wait) the wait is recorded and passed at once.
template <typename T>
T runPassingWaits(
    QCoro::Task<T> task, FakeClock& clock, QList<qint64>* waits = nullptr, int timeoutMs = LoadedMachine::waitMs)
{
    bool done = false;
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result {};
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else {
                T value = co_await std::move(task);
                result.emplace(std::move(value));
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = runner();
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done)
            break;
        if (clock.activeTimerCount() > 0) {
            if (waits)
                waits->append(*clock.nextDueMs() - clock.nowMs());
            clock.advanceToNextTimer();
            continue;
        }
        if (elapsed.elapsed() > timeoutMs)
            qFatal("runPassingWaits: the task did not finish within %d ms", timeoutMs);
        QThread::usleep(500);
    }
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// The message of the exception a task ends with, or "" when it succeeds.
template <typename T> QString failureOf(QCoro::Task<T> task, FakeClock& clock, QList<qint64>* waits = nullptr)
{
    try {
        runPassingWaits(std::move(task), clock, waits);
    } catch (const std::exception& error) {
        return AppException::messageOf(error);
    }
    return {};
}

// Captures what is written to standard output while it lives.
class StdoutCapture
{
public:
    StdoutCapture()
    {
        std::fflush(stdout);
        m_file = std::tmpfile();
        m_saved = dup(fileno(stdout));
        dup2(fileno(m_file), fileno(stdout));
    }
    ~StdoutCapture() { restore(); }

    QByteArray text()
    {
        restore();
        std::rewind(m_file);
        QByteArray captured;
        char buffer[4096];
        size_t read;
        while ((read = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            captured.append(buffer, qsizetype(read));
        return captured;
    }

private:
    void restore()
    {
        if (m_saved >= 0) {
            std::fflush(stdout);
            dup2(m_saved, fileno(stdout));
            close(m_saved);
            m_saved = -1;
        }
    }

    std::FILE* m_file = nullptr;
    int m_saved = -1;
};
