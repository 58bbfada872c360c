#pragma once

#include "core/records/EpgProgram.h"
#include "playback/player/PlayerBackend.h"
#include "playback/player/PlayerOptions.h"
#include "playback/screen/PlayQueueItem.h"
#include "playback/screen/PlayerScreenArgs.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class PlayerHooks;
class PreferenceStore;
class TrackMemory;
class WatchHistoryStore;

// The state and logic of one player screen, apart from its widgets: the queue, the player it owns, the
// option profile, opening items, and the flags the view shows. The screen (ui/PlayerScreen) builds its view
// from it and rebuilds on changed().
//
// Its members are implemented by concern: PlayerScreenState.cpp (life, queue, titles), PlayerScreenOpening.cpp
// (start, player creation, playItem), PlayerScreenSettings.cpp (the loads), PlayerScreenReports.cpp (what the
// player reports). Error recovery, watchdogs, progress saving, remote and cast hooks, keys and sheets come as
// further files of the same class; their entry points are already called where the start wires them.
class PlayerScreenState : public QObject
{
    Q_OBJECT
public:
    // Makes the player from its libmpv options; the screen's default makes an MpvPlayer.
    using PlayerFactory = std::function<std::unique_ptr<PlayerBackend>(const QList<MpvOption>& options)>;

    // What the screen reaches outside itself.
    struct Services
    {
        PreferenceStore* preferences = nullptr; // required
        Clock* clock = nullptr; // the system clock when null
        PlayerHooks* hooks = nullptr; // nothing happens in the other subsystems when null
        // The active profile's history, where progress saving writes the position of on-demand items.
        WatchHistoryStore* history = nullptr;
        PlayerFactory createBackend; // an MpvPlayer when empty
        // Appended after the screen's own options (the video output; tests add "ao"="null").
        QList<MpvOption> playerOptions;
    };

    // Log tag of the player's lines.
    static const QString logTag; // "player"

    PlayerScreenState(PlayerScreenArgs args, Services services, QObject* parent = nullptr);
    ~PlayerScreenState() override;

    PlayerScreenState(const PlayerScreenState&) = delete;
    PlayerScreenState& operator=(const PlayerScreenState&) = delete;

    // Starts the screen: the loads, the player with its options, the subscriptions and the first item. Throws
    // AppException when the player cannot be created; the screen cannot start then.
    void onStart();
    // Releases the screen: subscriptions, timers and the player (unless handed to the mini player). Nothing
    // that the screen started changes it afterwards.
    void dispose();
    // Gives the player to the mini player, which keeps it playing after the screen closes.
    std::unique_ptr<PlayerBackend> handOverPlayer();
    // Leaves the screen: what the leaving saves, then closeRequested. Run by Back and Escape.
    QCoro::Task<> exitPlayer();

    // The player's libmpv options: the creation configuration and the option profile of the screen's kind.
    QList<MpvOption> playerConfiguration() const;
    std::unique_ptr<PlayerBackend> createPlayer();
    // The option profile goes in with the creation options, before libmpv initialises (the kind is fixed per
    // screen), so nothing is left to set once the player runs; kept as the one place later writes go through.
    QCoro::Task<> applyMpvOptions();
    // Sets one player property; a refused one fails the task.
    static QCoro::Task<> setMpvProperty(PlayerBackend* player, QString name, QString value);

    // Opens one URL in the player. Run by the start, by next and previous and by the error panel's Retry.
    QCoro::Task<> playItem(QString url);

    // The queue item at queueIndex (an empty item while the queue is empty).
    PlayQueueItem currentItem() const;
    // A live stream id, else "/live/" in the current item's URL.
    bool isLive() const;

    // The loads of the start.
    QCoro::Task<> loadPlayerSettings();
    QCoro::Task<> loadAutoplayNextEpisode();
    QCoro::Task<> loadNowNext();

    // What the player reports.
    void onPositionChanged(std::chrono::milliseconds position);
    void onDurationChanged(std::chrono::milliseconds duration);
    void onPlayingChanged(bool playing);
    void onBufferingChanged(bool buffering);
    void onPlaybackError(const QString& text);
    void onCompleted();
    void onMpvLog(const QString& prefix, const QString& level, const QString& text);
    void onAudioDevicesChanged(const QList<AudioDevice>& devices);
    void onLifecycleChange(Qt::ApplicationState state);
    void checkFrozenClock();
    // Seams of the progress, remote and download handling that later parts fill.
    QCoro::Task<> saveProgress();
    void publishRemoteState();

    const PlayerScreenArgs& args() const { return m_args; }
    PlayerBackend* player() const { return m_player.get(); }
    TrackMemory* trackMemory() const { return m_trackMemory.get(); }
    bool isMounted() const { return m_mounted; }

    // Shared members, as the view and the later parts read them.
    QList<PlayQueueItem> queue;
    int queueIndex = 0;
    bool controlsVisible = true;
    bool loading = true;
    bool playing = false;
    bool hasError = false;
    QString errorMessage;
    int attempts = 0;
    std::chrono::milliseconds position { 0 };
    std::chrono::milliseconds duration { 0 };
    int skipSeconds = 10;
    int bufferSizeMb = 32;
    bool resumeDone = false;
    qint64 resumePositionMs = 0;
    std::chrono::milliseconds lastSavedPosition { 0 };
    qint64 lastUiRefreshMs = 0; // epoch: any elapsed-time test against it passes at once
    qint64 lastPositionAdvanceMs = 0;
    bool switching = false;
    bool nowNextLoaded = false;
    EpgProgramList nowNext;
    bool isFavorite = false;
    bool savedOffline = false;
    bool downloading = false;
    bool downloadPaused = false;
    double downloadFraction = 0;
    bool autoplayNext = true;
    int bufferingCount = 0;
    qint64 bufferingWindowStartMs = 0;
    bool bufferBoosted = false;
    std::unique_ptr<ClockTimer> stallTimer;
    int stallReconnects = 0;
    std::chrono::milliseconds stallPositionAtArm { 0 };
    double volume = 100;
    double lastAudibleVolume = 100;
    qint64 lastAudioRecoveryMs = 0;
    bool audioForcedNull = false;
    int audioDeviceCount = 0;
    int audioUnitErrors = 0;
    int tvAudioRetries = 0;
    std::unique_ptr<ClockTimer> tvAudioRetryTimer;
    std::unique_ptr<ClockTimer> freezeTimer;
    std::chrono::milliseconds freezeReferencePosition { 0 };
    qint64 stuckSinceMs = 0;
    int freezeStage = 0;
    bool handedToMiniPlayer = false;
    QList<QMetaObject::Connection> subscriptions;

Q_SIGNALS:
    // Something the view shows changed: one rebuild.
    void changed();
    // The player exists; the view puts its picture on screen now, before the first item opens.
    void playerCreated(PlayerBackend* player);
    // After the first frame: the screen's key handler takes the focus.
    void focusRequested();
    // The screen should close (pop its page).
    void closeRequested();

private:
    Clock& clock() const;
    PlayerHooks& hooks() const;
    void rebuild();
    void log(const QString& message) const;
    void cancelStallWatchdog();
    void readPlayerSettings();
    void subscribeToPlayer();

    PlayerScreenArgs m_args;
    Services m_services;
    std::unique_ptr<PlayerBackend> m_player;
    std::unique_ptr<TrackMemory> m_trackMemory;
    QMetaObject::Connection m_logSubscription;
    QMetaObject::Connection m_audioDevicesSubscription;
    QMetaObject::Connection m_downloadSubscription;
    QMetaObject::Connection m_lifecycleSubscription;
    bool m_mounted = false;
    bool m_started = false;
};
