#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

#include <chrono>
#include <memory>

// A timer whose time comes from a Clock, so tests can move time forward without waiting.
class ClockTimer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setSingleShot(bool singleShot) = 0;

Q_SIGNALS:
    void timeout();
};

// The source of the current time and of timers. Services take one in their constructor; the app passes the
// system clock, tests pass a fake one they advance by hand.
class Clock
{
public:
    virtual ~Clock() = default;

    // Milliseconds since the epoch.
    virtual qint64 nowMs() const = 0;
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

    virtual std::unique_ptr<ClockTimer> createTimer() = 0;

    // Completes after the given time has passed on this clock. Never throws; resumes on the event loop.
    QCoro::Task<> sleep(std::chrono::milliseconds duration);

    // The process's real clock.
    static Clock& system();
};

class SystemClock : public Clock
{
public:
    qint64 nowMs() const override;
    std::unique_ptr<ClockTimer> createTimer() override;
};
