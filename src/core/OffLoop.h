#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace detail {

template <typename Function>
auto runSharedOffLoop(std::shared_ptr<Function> function) -> QCoro::Task<std::invoke_result_t<Function>>
{
    using Result = std::invoke_result_t<Function>;
    if constexpr (std::is_void_v<Result>) {
        std::exception_ptr failure = co_await QtConcurrent::run([function]() {
            try {
                (*function)();
                return std::exception_ptr();
            } catch (...) {
                return std::current_exception();
            }
        });
        if (failure)
            std::rethrow_exception(failure);
    } else {
        using Outcome = std::variant<Result, std::exception_ptr>;
        Outcome outcome = co_await QtConcurrent::run([function]() -> Outcome {
            try {
                return Outcome(std::in_place_index<0>, (*function)());
            } catch (...) {
                return Outcome(std::in_place_index<1>, std::current_exception());
            }
        });
        if (outcome.index() == 1)
            std::rethrow_exception(std::get<1>(outcome));
        co_return std::move(std::get<0>(outcome));
    }
}

} // namespace detail

// Runs a pure, CPU-heavy step (parsing a large list) on the thread pool and resumes on the event loop with its
// result. Exceptions travel back as they were thrown: QtConcurrent would otherwise wrap anything that is not a
// QException. Not a coroutine itself: GCC 12 destroys a coroutine parameter twice when a lambda init-capture
// moves it, so the function is handed over in a shared pointer that the lambdas copy.
template <typename Function> auto runOffLoop(Function function) -> QCoro::Task<std::invoke_result_t<Function>>
{
    return detail::runSharedOffLoop(std::make_shared<Function>(std::move(function)));
}
