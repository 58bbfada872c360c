#pragma once

#include "playback/player/PlayerBackend.h"
#include "playback/player/PlayerOptions.h"
#include "playback/screen/PlayQueueItem.h"
#include "playback/screen/PlayerScreenArgs.h"
#include "playback/screen/PlayerServices.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class AudioOutputRecovery;
class BufferingWatchdogs;
class Clock;
class PlaybackProgress;
class PlaybackRecovery;
class PlayerHooks;
class TrackMemory;

// One player screen's playback, apart from anything shown: the queue, the player, the opening of items, the
// recovery from failed loads, the watchdogs, the audio-output recovery, the saving of progress and history, the
// transport (also mirrored on a cast receiver) and the volume.
//
// The concerns are their own classes, each owning its state, and reach the session through its public calls:
//   - recovery (PlaybackRecovery): the connection-limit check, the retry ladder, the final message, the resume
//     seek;
//   - buffering and watchdogs (BufferingWatchdogs): the loading indicator's delay, the stall watchdog, the
//     slow-link boost, the frozen-clock check;
//   - audio recovery (AudioOutputRecovery): moving sound off a failing device and back;
//   - progress (PlaybackProgress): saving the position, completion, next and previous, the resume reminder.
// The session knows nothing of the screen: it reports through its signals, and the screen's view model
// (PlayerScreenState) owns it and turns them into what is shown.
//
// Everything runs on the event loop. Tasks started without waiting go through spawn(); after every wait a task
// checks that the session still exists and is mounted before it changes anything.
class PlaybackSession : public QObject
{
    Q_OBJECT
public:
    // What the view shows of the item being opened and played.
    struct Status
    {
        bool loading = true; // the loading or buffering indicator is shown
        bool playing = false; // the last playing state the player reported
        bool hasError = false; // a failure message is shown over the picture
        QString errorMessage; // that message
    };

    // The player settings, read once at the start.
    struct Settings
    {
        int skipSeconds = 10; // seek step of the keys
        int bufferSizeMb = 32; // on-demand demuxer buffer in MiB
        bool autoplayNext = true; // play the next queue item at the end
        double volume = 100; // 0..100
        double lastAudibleVolume = 100; // what unmute restores
    };

    // Log tag of the player's lines.
    static const QString logTag; // "player"

    PlaybackSession(PlayerScreenArgs args, PlayerServices services, QObject* parent = nullptr);
    ~PlaybackSession() override;

    PlaybackSession(const PlaybackSession&) = delete;
    PlaybackSession& operator=(const PlaybackSession&) = delete;

    // Starts the playback: the settings, the player with its options, the subscriptions, the watchdogs and the
    // first item. Throws AppException when the player cannot be created; the screen cannot start then.
    void start();
    // Releases the playback: subscriptions, timers, the last history write and the player (unless handed to the
    // mini player). Nothing that the session started changes it afterwards. Reminders already scheduled stay.
    void dispose();
    // Gives the player to the mini player, which keeps it playing after the screen closes.
    std::unique_ptr<PlayerBackend> handOverPlayer();
    // Leaves the playback: saves the position, schedules the resume reminder (never for live), then
    // closeRequested. Never throws.
    QCoro::Task<> exitPlayer();
    // Leaves once (Back, Escape, close, the sleep timer, the remote's "stop"): exitPlayer, unless a leaving is
    // already under way.
    void requestExit();

    // The player's libmpv options: the creation configuration and the option profile of the screen's kind.
    QList<MpvOption> playerConfiguration() const;
    std::unique_ptr<PlayerBackend> createPlayer();
    // The option profile goes in with the creation options, before libmpv initialises (the kind is fixed per
    // screen), so nothing is left to set once the player runs; kept as the one place later writes go through.
    QCoro::Task<> applyMpvOptions();
    // Sets one player property; a refused one fails the task (AppException).
    static QCoro::Task<> setMpvProperty(PlayerBackend* player, QString name, QString value);
    // The same, for writes whose failure changes nothing: never throws.
    static QCoro::Task<> trySetMpvProperty(PlayerBackend* player, QString name, QString value);

    // Opens one URL in the player. Run by the start, by next and previous and by the error panel's Retry. Never
    // throws: a refused open is reported as a playback error.
    QCoro::Task<> playItem(QString url);
    // The error panel's Retry: the ladder starts over and the current item opens again.
    void retryPlayback();
    // Queue steps, also run by the keys, the view and the phone remote.
    void playNext();
    void playPrevious();
    // The Episodes sheet's choice.
    void playQueueIndex(int index);

    // The transport and the volume; play/pause and seeks are mirrored on a connected cast receiver.
    void togglePlayPause();
    void seekTo(std::chrono::milliseconds target);
    // Sets the volume (0..100) on the player and stores it for the next player.
    void setVolume(double volume);
    void changeVolume(double delta);
    void toggleMute();
    // The local sound while a cast runs (0) and after it stopped (100): shown and set on the player as
    // setVolume does, but not stored, so the next player starts at the volume the user chose.
    void applyCastVolume(double volume);
    // The player's own autoplay switch: one setting with the settings screen's, both keys are written.
    void setAutoplayNext(bool autoplay);

    // The loads of the start.
    QCoro::Task<> loadPlayerSettings();
    QCoro::Task<> loadAutoplayNextEpisode();

    // The app-lifecycle observer: leaving the foreground saves the position.
    void onLifecycleChange(Qt::ApplicationState state);
    // The player's window was minimised or hidden (true), or shows again (false). Going to the background pauses
    // the playback, which stays paused on return, and saves the position; the display is kept awake only while
    // the player plays in the foreground.
    void setInBackground(bool background);
    bool isInBackground() const { return m_inBackground; }
    // Writes the current item's position to the history (nothing for live or under 10 s). Never throws.
    QCoro::Task<> saveProgress();
    // Sends the playback state to paired phones.
    void publishRemoteState();

    // The queue item at queueIndex (an empty item while the queue is empty).
    PlayQueueItem currentItem() const;
    const QList<PlayQueueItem>& queue() const { return m_queue; }
    int queueIndex() const { return m_queueIndex; }
    // A live stream id, else "/live/" in the current item's URL.
    bool isLive() const;

    const PlayerScreenArgs& args() const { return m_args; }
    const PlayerServices& services() const { return m_services; }
    PlayerBackend* player() const { return m_player.get(); }
    TrackMemory* trackMemory() const { return m_trackMemory.get(); }
    bool isMounted() const { return m_mounted; }
    bool handedToMiniPlayer() const { return m_handedToMiniPlayer; }
    const Status& status() const { return m_status; }
    const Settings& settings() const { return m_settings; }
    // The session's clock (the system clock when none was given) and hooks (inert when none were given).
    Clock& clock() const;
    PlayerHooks& hooks() const;
    // The clock's present moment (the guide's airing test).
    QDateTime currentTime() const;
    // The last reported position and length of the current item.
    std::chrono::milliseconds position() const;
    std::chrono::milliseconds duration() const;

    const PlaybackRecovery& recovery() const { return *m_recovery; }
    PlaybackRecovery& recovery() { return *m_recovery; }
    const BufferingWatchdogs& watchdogs() const { return *m_watchdogs; }
    BufferingWatchdogs& watchdogs() { return *m_watchdogs; }
    const AudioOutputRecovery& audioRecovery() const { return *m_audioRecovery; }
    AudioOutputRecovery& audioRecovery() { return *m_audioRecovery; }
    const PlaybackProgress& progress() const { return *m_progress; }
    PlaybackProgress& progress() { return *m_progress; }

    // What the concerns change of the session.
    void setLoading(bool loading);
    void showFailure(const QString& message);
    // Steps the queue to index (the progress of the item left is the caller's).
    void setQueueIndex(int index);
    // Opens url again for the current item, keeping its track choice: the ladder (no stop first) and the
    // reconnects (stop first). Failures are ignored; a failed load comes back through the error report.
    QCoro::Task<> reopen(QString url, bool stopFirst);
    // The audio output the player was created with ("" lets libmpv choose).
    QString configuredAudioOutput() const;
    // Something shown changed: changed() while mounted.
    void notifyChanged();
    void log(const QString& message) const;

Q_SIGNALS:
    // Something the view shows changed: one rebuild.
    void changed();
    // The player exists; the view puts its picture on screen now, before the first item opens.
    void playerCreated(PlayerBackend* player);
    // The playback has ended its leaving: the screen closes.
    void closeRequested();
    // A short message for the snackbar.
    void noteRequested(const QString& text, std::chrono::milliseconds duration);
    // The current item's position moved forward (after the session handled it).
    void positionAdvanced(std::chrono::milliseconds position);
    // Next or previous is about to step the queue to a neighbouring item.
    void steppingToNeighbour();

private:
    void readPlayerSettings();
    void subscribeToPlayer();
    void onPlayingChanged(bool playing);
    // Holds the display awake while mounted, in the foreground and playing; releases it otherwise.
    void updateScreenAwake();
    void onPlaybackError(const QString& text);
    void publishStoppedState();
    // Shows volume (0..100) and sets it on the player, without storing it.
    void applyVolume(double volume);

    PlayerScreenArgs m_args;
    PlayerServices m_services;
    std::unique_ptr<PlayerBackend> m_player;
    std::unique_ptr<TrackMemory> m_trackMemory;

    QList<PlayQueueItem> m_queue;
    int m_queueIndex = 0;
    Status m_status;
    Settings m_settings;
    bool m_exiting = false;
    bool m_inBackground = false;
    bool m_screenAwake = false; // the display is held awake

    std::unique_ptr<PlaybackRecovery> m_recovery;
    std::unique_ptr<BufferingWatchdogs> m_watchdogs;
    std::unique_ptr<AudioOutputRecovery> m_audioRecovery;
    std::unique_ptr<PlaybackProgress> m_progress;

    QList<QMetaObject::Connection> m_subscriptions;
    QMetaObject::Connection m_logSubscription;
    QMetaObject::Connection m_audioDevicesSubscription;
    QMetaObject::Connection m_lifecycleSubscription;
    bool m_handedToMiniPlayer = false;
    bool m_mounted = false;
    bool m_started = false;
};
