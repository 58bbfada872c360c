/*
 * Implements the real clock on QTimer and the system time, and builds sleep() on createTimer()
 * alone, so it works with any Clock.
 */
#include "platform/Clock.h"

#include "platform/SignalWait.h"

#include <QTimer>

namespace {

class SystemTimer : public ClockTimer
{
public:
    SystemTimer()
    {
        // Qt's default coarse timers may be off by 5%, about 50 ms in a second.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    void start(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    void setSingleShot(bool singleShot) override { m_timer.setSingleShot(singleShot); }

private:
    QTimer m_timer;
};

} // namespace

QCoro::Task<> Clock::sleep(std::chrono::milliseconds duration)
{
    // Held in the coroutine's frame, so the timer lives until the wait ends.
    auto timer = createTimer();
    timer->setSingleShot(true);
    // A negative duration counts as 0.
    timer->start(std::max(duration, std::chrono::milliseconds(0)));
    SignalWait<std::tuple<>> elapsed = waitForSignal(timer.get(), &ClockTimer::timeout);
    co_await elapsed;
}

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

qint64 SystemClock::nowMs() const
{
    // Wall-clock time: it can jump, even backwards, when the system time is changed.
    return QDateTime::currentMSecsSinceEpoch();
}

std::unique_ptr<ClockTimer> SystemClock::createTimer()
{
    return std::make_unique<SystemTimer>();
}
