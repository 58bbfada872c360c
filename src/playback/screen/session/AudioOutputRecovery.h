#pragma once

#include "playback/player/PlayerBackend.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class ClockTimer;
class PlaybackSession;

// Keeps the picture going when an audio device (HDMI and TV outputs above all) refuses to start, which leaves the
// clock stuck while libmpv reports playing.
//
// A recovery (started by the frozen-clock check or by libmpv's "can't start audio unit", at most every 8 s) moves
// sound to a built-in device, or to the null output when there is none. When the clock still does not move 3 s
// later the null output is forced; when it moves, the TV device is tried once more 6 s later. A forced null
// output is undone, restoring the output in force before it, when a device is removed, when the next item opens,
// and the first time the clock moves again within an item (a second forcing in the same item stays, so a broken
// device cannot freeze the picture over and over).
//
// Devices are matched by libmpv's names and descriptions, macOS and Windows forms alike (builtInDevice,
// tvDevice). All on the event loop; property writes that fail are ignored; the tasks never throw.
class AudioOutputRecovery
{
public:
    struct State
    {
        qint64 lastAudioRecoveryMs = 0; // the last recovery (epoch lets the next one run at once)
        bool audioForcedNull = false; // the output is the null driver because of a recovery
        bool restoredOnClockMove = false; // this item already restored a forced output when the clock moved
        int audioDeviceCount = 0; // the length of the last device list
        int audioUnitErrors = 0; // libmpv's "can't start audio unit" lines seen
        int tvAudioRetries = 0; // retries of the TV device in this item
    };

    static constexpr std::chrono::seconds recoveryInterval { 8 };
    static constexpr std::chrono::seconds recoveryCheckAfter { 3 };
    static constexpr std::chrono::seconds tvRetryAfter { 6 };
    static constexpr std::chrono::seconds tvRetryJudgedAfter { 10 };
    static constexpr std::chrono::milliseconds clockTolerance { 300 };

    explicit AudioOutputRecovery(PlaybackSession& session);
    ~AudioOutputRecovery();

    const State& state() const { return m_state; }
    bool isTvRetryPending() const;

    // The device sound moves to: a built-in output ("builtin" in the name; "macbook", "built-in", or on Windows
    // the computer's own "speakers" or "headphones" in the description), never a TV or display output.
    static std::optional<AudioDevice> builtInDevice(const QList<AudioDevice>& devices);
    // The device the TV retry goes back to: "tv", "hdmi", "lg" or "display" in the description.
    static std::optional<AudioDevice> tvDevice(const QList<AudioDevice>& devices);

    // A new item: the TV retry is forgotten and a forced null output restored.
    QCoro::Task<> resetForNewItem();
    // The frozen-clock check saw the position move again.
    void onClockMoving();
    // The frozen-clock check's first stage: a recovery now, whatever the limiter says.
    void recoverAfterFreeze();
    QCoro::Task<> recoverAudioOutput();
    void onAudioDevicesChanged(const QList<AudioDevice>& devices);
    void onMpvLog(const QString& prefix, const QString& level, const QString& text);
    // Cancels the TV retry (dispose).
    void stop();

private:
    QCoro::Task<> forceNullOutput();
    QCoro::Task<> restoreOutput();
    void scheduleTvAudioRetry();
    QCoro::Task<> retryTvAudio();

    PlaybackSession& m_session;
    State m_state;
    std::unique_ptr<ClockTimer> m_tvAudioRetryTimer;
};
