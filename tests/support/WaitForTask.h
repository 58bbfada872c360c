#pragma once

#include <QCoroTask>
#include <QString>
#include <QTest>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Runs the event loop until a task finishes and returns its result or rethrows its failure. Unlike
// QCoro::waitFor of QCoro 0.8 it also returns when the task finished before the loop started (fakes that
// complete at once), and it gives up after the time-out instead of hanging the test.
template<typename T>
T waitForTask(QCoro::Task<T> task, int timeoutMs = 15000)
{
    bool done = false;
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto runner = [](QCoro::Task<T> inner, bool& finished, std::exception_ptr& failure) -> QCoro::Task<> {
            try {
                co_await std::move(inner);
            } catch (...) {
                failure = std::current_exception();
            }
            finished = true;
        }(std::move(task), done, error);
        if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
            throw std::runtime_error("task did not finish in time");
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> value;
        auto runner = [](QCoro::Task<T> inner, bool& finished, std::exception_ptr& failure,
                         std::optional<T>& result) -> QCoro::Task<> {
            try {
                result = co_await std::move(inner);
            } catch (...) {
                failure = std::current_exception();
            }
            finished = true;
        }(std::move(task), done, error, value);
        if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
            throw std::runtime_error("task did not finish in time");
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
}
