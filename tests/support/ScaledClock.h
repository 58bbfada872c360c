#pragma once

#include "platform/Clock.h"

#include <QElapsedTimer>

// A clock that runs faster than real time, for tests over real peers (libmpv, loopback servers) whose waits of
// many seconds should pass in a fraction of that: the time reads factor times real time since the clock was made,
// and a timer of interval t fires after t / factor of real time.
class ScaledClock : public Clock
{
public:
    explicit ScaledClock(double factor, qint64 startMs = 1'704'067'200'000);

    qint64 nowMs() const override;
    std::unique_ptr<ClockTimer> createTimer() override;
    double factor() const { return m_factor; }

private:
    double m_factor;
    qint64 m_startMs;
    QElapsedTimer m_elapsed;
};
