#pragma once

#include "core/sources/InFlightCallSignal.h"
#include "platform/SignalWait.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

// Calls that overlap under one key share the work of the first: the later ones wait for its result, or its
// failure, instead of starting their own. Large playlists and catalog lists are fetched and parsed once even
// when several screens and sync tasks ask for them at the same time.
template <typename T> class InFlightCalls
{
public:
    bool isRunning(const QString& key) const { return m_calls.contains(key); }

    // The result of start()'s task, or of the call already running under key. Throws what that task threw, to
    // every caller that shared it. start is kept in this coroutine's frame until its task has finished. Runs
    // on the event loop.
    template <typename Start> QCoro::Task<T> run(QString key, Start start)
    {
        if (const auto found = m_calls.constFind(key); found != m_calls.constEnd()) {
            const std::shared_ptr<Call> call = *found;
            if (!call->done) {
                SignalWait<std::tuple<>> finishing = waitForSignal(&call->signal, &InFlightCallSignal::finished);
                co_await finishing;
            }
            if (call->failure)
                std::rethrow_exception(call->failure);
            T shared = *call->result;
            co_return shared;
        }
        const auto call = std::make_shared<Call>();
        m_calls.insert(key, call);
        try {
            auto starting = start();
            T value = co_await std::move(starting);
            call->result = std::move(value);
        } catch (...) {
            call->failure = std::current_exception();
        }
        call->done = true;
        if (m_calls.value(key) == call)
            m_calls.remove(key);
        Q_EMIT call->signal.finished();
        if (call->failure)
            std::rethrow_exception(call->failure);
        T own = *call->result;
        co_return own;
    }

private:
    struct Call
    {
        InFlightCallSignal signal;
        bool done = false;
        std::optional<T> result;
        std::exception_ptr failure;
    };
    QHash<QString, std::shared_ptr<Call>> m_calls;
};
