#pragma once

#include <QThreadPool>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// A pure step begun on the thread pool ahead of the moment its result is needed, which the event loop then takes
// without a turn of the loop: at once when a pool thread has made it, by waiting for the thread that is making it
// now, or by making it itself when no thread has begun on it yet (so a busy pool never holds it back longer than
// making it on the loop would). The step runs once, on whichever thread comes first; its result may be taken any
// number of times, from any thread.
//
// The step must not throw and must touch nothing that the event loop may change meanwhile. done, when given, is
// called once, on the thread that made the result, right after it was made (the event loop may be taking it at the
// same time).
//
//     auto decoding = ParallelStep<QImage>::start([bytes] { return QImage::fromData(bytes); });
//     ...
//     const QImage image = decoding->take();
template <typename Result> class ParallelStep
{
public:
    static std::shared_ptr<ParallelStep> start(
        std::function<Result()> step, std::function<void()> done = {}, QThreadPool* pool = nullptr)
    {
        auto made = std::shared_ptr<ParallelStep>(new ParallelStep(std::move(step), std::move(done)));
        (pool ? pool : QThreadPool::globalInstance())->start([made] { made->runUnlessBegun(); });
        return made;
    }

    bool isDone() const
    {
        const std::lock_guard lock(m_mutex);
        return m_stage == Stage::done;
    }

    Result take()
    {
        runUnlessBegun();
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [this] { return m_stage == Stage::done; });
        return *m_result;
    }

private:
    enum class Stage { waiting, running, done };

    ParallelStep(std::function<Result()> step, std::function<void()> done)
        : m_step(std::move(step))
        , m_done(std::move(done))
    {
    }

    void runUnlessBegun()
    {
        std::function<Result()> step;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stage != Stage::waiting)
                return;
            m_stage = Stage::running;
            step = std::move(m_step);
        }
        Result result = step();
        {
            const std::lock_guard lock(m_mutex);
            m_result = std::move(result);
            m_stage = Stage::done;
        }
        m_finished.notify_all();
        if (m_done)
            m_done();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_finished;
    Stage m_stage = Stage::waiting;
    std::function<Result()> m_step;
    std::function<void()> m_done;
    std::optional<Result> m_result;
};
