/*
 * Speeds up time for tests by one shared factor: readings multiply the real time elapsed, and
 * timers divide their interval.
 */
#include "support/ScaledClock.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

class ScaledTimer : public ClockTimer
{
public:
    explicit ScaledTimer(double factor)
        : m_factor(factor)
    {
        // Coarse timers may be some percent off, an error that the factor would enlarge in scaled
        // time.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    void start(std::chrono::milliseconds interval) override
    {
        // With factor 20, 10000 ms becomes 500 ms of real time; 5 ms rounds to 0 and fires on the
        // next event loop pass.
        m_timer.start(
            std::chrono::milliseconds(std::max<qint64>(0, std::llround(double(interval.count()) / m_factor))));
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    void setSingleShot(bool singleShot) override { m_timer.setSingleShot(singleShot); }

private:
    double m_factor;
    QTimer m_timer;
};

} // namespace

ScaledClock::ScaledClock(double factor, qint64 startMs)
    : m_factor(factor)
    , m_startMs(startMs)
{
    m_elapsed.start();
}

qint64 ScaledClock::nowMs() const
{
    return m_startMs + std::llround(double(m_elapsed.elapsed()) * m_factor);
}

std::unique_ptr<ClockTimer> ScaledClock::createTimer()
{
    return std::make_unique<ScaledTimer>(m_factor);
}
