#pragma once

#include "core/records/EpgProgram.h"
#include "playback/player/PlayerBackend.h"
#include "playback/player/PlayerOptions.h"
#include "playback/screen/PlayQueueItem.h"
#include "playback/screen/PlayerDownloadEvent.h"
#include "playback/screen/PlayerKeyEvent.h"
#include "playback/screen/PlayerScreenArgs.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

class AudioOutputRecovery;
class BufferingWatchdogs;
class Clock;
class ClockTimer;
class FavoritesStore;
class NotificationService;
class PlaybackProgress;
class PlaybackRecovery;
class PlayerHooks;
class PreferenceStore;
class QWidget;
class ScreenSaverInhibitor;
class TrackMemory;
class WatchHistoryStore;

// The state and logic of one player screen, apart from its widgets. The screen (ui/PlayerScreen) builds its view
// from it and rebuilds on changed().
//
// The state is split by concern, and each concern owns its members; the view reads them through the const
// accessors and never writes them:
//   - opening (this class: PlayerScreenState.cpp, PlayerScreenOpening.cpp, PlayerScreenSettings.cpp,
//     PlayerScreenReports.cpp): the queue, the player, the option profile, the loads, and the status the view
//     shows (loading, error message);
//   - recovery (PlaybackRecovery): the connection-limit check, the retry ladder, the final message, the resume
//     seek;
//   - buffering and watchdogs (BufferingWatchdogs): the loading indicator's delay, the stall watchdog, the
//     slow-link boost, the frozen-clock check;
//   - audio recovery (AudioOutputRecovery): moving sound off a failing device and back;
//   - progress (PlaybackProgress): saving the position, completion, next and previous, the resume reminder;
//   - offline copy and favourite (Offline below): written by the download and favourite hooks
//     (PlayerScreenHooks.cpp), which also hold the remote commands, casting's mirror and the volume;
//   - the view's own state (View below: PlayerScreenView.cpp): the control overlay and its hide timer, the
//     volume indicator, the up-next card, the seek-bar drag;
//   - the keys (PlayerScreenKeys.cpp): the key table and the acceleration of held arrows;
//   - the options (Options below: PlayerScreenOptions.cpp): speed, fit, subtitle size, the sleep timer, the
//     autoplay switch and the Episodes sheet's choice.
// The concerns reach each other and the status only through the state's private members (they are friends), so
// a member has one writer.
//
// Everything runs on the event loop. Tasks started without waiting go through spawn(); after every wait a task
// checks that the state still exists and is mounted before it changes anything.
class PlayerScreenState : public QObject
{
    Q_OBJECT
public:
    // Makes the player from its libmpv options; the screen's default makes an MpvPlayer.
    using PlayerFactory = std::function<std::unique_ptr<PlayerBackend>(const QList<MpvOption>& options)>;
    // Shows the cast device sheet over the player's screen (a widget of its view) and completes when the sheet
    // has closed. Casting's own screens provide it; the player knows nothing of the devices.
    using CastDeviceSheet = std::function<QCoro::Task<>(PlayerScreenState& state, QWidget* screen)>;

    // What the screen reaches outside itself.
    struct Services
    {
        PreferenceStore* preferences = nullptr; // required
        Clock* clock = nullptr; // the system clock when null
        PlayerHooks* hooks = nullptr; // nothing happens in the other subsystems when null
        // The active profile's history, where progress saving writes the position of on-demand items.
        WatchHistoryStore* history = nullptr;
        // The active profile's favourites, toggled by the favourite control; none: the control does nothing.
        FavoritesStore* favorites = nullptr;
        // Shows the resume reminder; no reminder when null.
        NotificationService* notifications = nullptr;
        PlayerFactory createBackend; // an MpvPlayer when empty
        // Appended after the screen's own options (the video output; tests add "ao"="null").
        QList<MpvOption> playerOptions;
        // The cast button's sheet; none: the button only shows the controls.
        CastDeviceSheet castDeviceSheet;
        // Keeps the display awake while the player plays in a window in the foreground; none: nothing is held.
        ScreenSaverInhibitor* screenSaver = nullptr;
    };

    // What the view shows of the item being opened and played.
    struct Status
    {
        bool loading = true; // the loading or buffering indicator is shown
        bool playing = false; // the last playing state the player reported
        bool hasError = false; // a failure message is shown over the picture
        QString errorMessage; // that message
        bool controlsVisible = true; // the control overlay is shown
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

    // The current item's favourite and offline-copy state, as the favourite and download hooks report it.
    struct Offline
    {
        bool isFavorite = false;
        bool savedOffline = false;
        bool downloading = false;
        bool downloadPaused = false;
        double downloadFraction = 0; // the last fraction seen
    };

    // The view's own state: the overlays, the keys and the seek-bar drag.
    struct View
    {
        bool volumeSliderShown = false; // the pointer is over the volume control
        bool volumeOverlayShown = false; // the volume indicator of a vertical drag is shown
        int dismissedUpNextIndex = -1; // the queue index whose up-next card the user dismissed
        int keyRepeatCount = 0; // repeats of the arrow key being held
        bool keysSuspended = false; // the Audio & Subtitles sheet or the Sleep Timer dialog is open
        bool seekDragging = false;
        double seekDragValue = 0; // a fraction of the length, 0..1
    };

    // What the option sheets chose; nothing of it is stored, every screen starts from these.
    struct Options
    {
        int speedIndex = 2; // in PlayerOptionLists::playbackSpeeds: 1.0
        int fitModeIndex = 0; // "Normal"
        int subtitleScaleIndex = 2; // "M"
        int sleepMinutes = 0; // 0: no sleep timer
        int sleepRemainingSeconds = 0;
    };

    // Asks the user to accept the recording terms before the first recording: true (accepted), false
    // (cancelled) or none (dismissed). The view shows the dialog; without one nothing is accepted.
    using ConsentPrompt = std::function<QCoro::Task<std::optional<bool>>()>;
    // Shows the cast device sheet and completes when it has closed. The view shows it; without one nothing opens.
    using CastSheetPrompt = std::function<QCoro::Task<>()>;

    // The live channel's current and next programme.
    struct NowNext
    {
        bool loaded = false; // the lookup has run (once per screen)
        EpgProgramList programs;
    };

    // Log tag of the player's lines.
    static const QString logTag; // "player"

    PlayerScreenState(PlayerScreenArgs args, Services services, QObject* parent = nullptr);
    ~PlayerScreenState() override;

    PlayerScreenState(const PlayerScreenState&) = delete;
    PlayerScreenState& operator=(const PlayerScreenState&) = delete;

    // Starts the screen: the loads, the player with its options, the subscriptions, the watchdogs and the first
    // item. Throws AppException when the player cannot be created; the screen cannot start then.
    void onStart();
    // Releases the screen: subscriptions, timers, the last history write and the player (unless handed to the
    // mini player). Nothing that the screen started changes it afterwards. Reminders already scheduled stay.
    void dispose();
    // Gives the player to the mini player, which keeps it playing after the screen closes.
    std::unique_ptr<PlayerBackend> handOverPlayer();
    // Leaves the screen: saves the position, schedules the resume reminder (never for live), then
    // closeRequested. Run by Back and Escape. Never throws.
    QCoro::Task<> exitPlayer();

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
    // Leaves the player once (Back, Escape, close, the sleep timer, the remote's "stop"): exitPlayer, unless a
    // leaving is already under way.
    void requestExit();

    // Hooks: the phone remote, casting's mirror, the volume, the favourite and the offline copy.
    void handleRemoteCommand(const QString& type, const nlohmann::ordered_json& payload = {});
    void togglePlayPause();
    void seekTo(std::chrono::milliseconds target);
    void setVolume(double volume);
    void changeVolume(double delta);
    void toggleMute();
    QCoro::Task<> loadFavoriteState();
    QCoro::Task<> toggleFavorite();
    QCoro::Task<> checkOfflineCopy();
    void onDownloadProgress(const PlayerDownloadEvent& event);
    QCoro::Task<> recordCurrentStream();
    void setConsentPrompt(ConsentPrompt prompt) { m_consentPrompt = std::move(prompt); }
    // The cast button: keeps the overlay up (its hide timer stopped) while the cast device sheet is open, and
    // restarts the timer once the sheet has closed. Never throws.
    QCoro::Task<> openCastSheet();
    void setCastSheetPrompt(CastSheetPrompt prompt) { m_castSheetPrompt = std::move(prompt); }
    // The local sound while a cast runs (0) and after it stopped (100): shown and set on the player as
    // setVolume does, but not stored, so the next player starts at the volume the user chose.
    void applyCastVolume(double volume);
    // A short message in the snackbar (4 s).
    void showNote(const QString& text);

    // The view: the control overlay and its 5 s hide timer, pointer hover, the volume drag, the seek bar.
    static constexpr std::chrono::seconds controlsHideDelay { 5 };
    static constexpr std::chrono::milliseconds volumeOverlayDelay { 900 };
    static constexpr std::chrono::seconds upNextLead { 40 };
    void showControls();
    void hideControls();
    void toggleControls();
    void restartControlsHideTimer();
    void cancelControlsHideTimer();
    void onPointerHover();
    void setVolumeSliderShown(bool shown);
    bool isLocalFile() const;
    bool hasEpisodeNavigation() const;
    bool isUpNextDue() const;
    void dismissUpNext();
    void onVolumeDragStart();
    // dy: the vertical movement, downward positive; height: the screen's.
    void onVolumeDragUpdate(double dy, double height);
    void onVolumeDragEnd();
    void skipBack();
    void skipForward();
    void onSeekStart(double value);
    void onSeekChanged(double value);
    void onSeekEnd(double value);
    // The seek bar's value: the drag's while dragging, else position / duration clamped to 0..1.
    double seekBarValue() const;

    // The keys. pageOnTop: the player's page is the navigator's top entry (no sheet or dialog over it).
    void handleKey(const PlayerKeyEvent& event, bool pageOnTop);
    int repeatSeekStep();
    // Shows the overlay and asks the view to focus the bottom row's focus button after the next frame.
    void focusBottomControls();

    // The options.
    void cyclePlaybackSpeed();
    void setFitMode(int index);
    void setSubtitleScale(int index);
    void setSleepTimer(int minutes);
    void toggleAutoplayNext();
    void playQueueIndex(int index);
    // Runs a sheet or dialog with the player's keys at rest; they work again when it ends, also by a failure
    // (which goes on to the caller).
    QCoro::Task<QVariant> runWithKeysSuspended(std::function<QCoro::Task<QVariant>()> action);

    // The queue item at queueIndex (an empty item while the queue is empty).
    PlayQueueItem currentItem() const;
    const QList<PlayQueueItem>& queue() const { return m_queue; }
    int queueIndex() const { return m_queueIndex; }
    // A live stream id, else "/live/" in the current item's URL.
    bool isLive() const;

    // The loads of the start.
    QCoro::Task<> loadPlayerSettings();
    QCoro::Task<> loadAutoplayNextEpisode();
    QCoro::Task<> loadNowNext();

    // The app-lifecycle observer: leaving the foreground saves the position.
    void onLifecycleChange(Qt::ApplicationState state);
    // The view: the player's window was minimised or hidden (true), or shows again (false). Going to the
    // background pauses the playback, which stays paused on return, and saves the position; the display is
    // kept awake only while the player plays in the foreground.
    void setInBackground(bool background);
    bool isInBackground() const { return m_inBackground; }
    // Writes the current item's position to the history (nothing for live or under 10 s). Never throws.
    QCoro::Task<> saveProgress();
    void publishRemoteState();

    const PlayerScreenArgs& args() const { return m_args; }
    PlayerBackend* player() const { return m_player.get(); }
    TrackMemory* trackMemory() const { return m_trackMemory.get(); }
    bool isMounted() const { return m_mounted; }
    bool handedToMiniPlayer() const { return m_handedToMiniPlayer; }

    const Status& status() const { return m_status; }
    const Settings& settings() const { return m_settings; }
    const Offline& offline() const { return m_offline; }
    const NowNext& nowNext() const { return m_nowNext; }
    const View& view() const { return m_view; }
    const Options& options() const { return m_options; }
    const Services& services() const { return m_services; }
    // The screen clock's present moment (the guide's airing test).
    QDateTime currentTime() const;
    const PlaybackRecovery& recovery() const { return *m_recovery; }
    const BufferingWatchdogs& watchdogs() const { return *m_watchdogs; }
    const AudioOutputRecovery& audioRecovery() const { return *m_audioRecovery; }
    const PlaybackProgress& progress() const { return *m_progress; }
    // The last reported position and length of the current item.
    std::chrono::milliseconds position() const;
    std::chrono::milliseconds duration() const;

Q_SIGNALS:
    // Something the view shows changed: one rebuild.
    void changed();
    // The player exists; the view puts its picture on screen now, before the first item opens.
    void playerCreated(PlayerBackend* player);
    // After the first frame: the screen's key handler takes the focus.
    void focusRequested();
    // The screen should close (pop its page).
    void closeRequested();
    // A short message for the snackbar.
    void noteRequested(const QString& text, std::chrono::milliseconds duration);
    // After the next frame the bottom row's focus button takes the focus (focusBottomControls).
    void bottomControlsFocusRequested();
    // The control overlay was hidden: a button of it that held the focus gives it back to the screen.
    void controlsHidden();

private:
    friend class AudioOutputRecovery;
    friend class BufferingWatchdogs;
    friend class PlaybackProgress;
    friend class PlaybackRecovery;

    Clock& clock() const;
    PlayerHooks& hooks() const;
    void rebuild();
    void log(const QString& message) const;
    void readPlayerSettings();
    void subscribeToPlayer();
    void onPlayingChanged(bool playing);
    // Holds the display awake while mounted, in the foreground and playing; releases it otherwise.
    void updateScreenAwake();
    void onPlaybackError(const QString& text);

    // The status, as recovery, the watchdogs and progress change it.
    void setLoading(bool loading);
    void showFailure(const QString& message);
    // Steps the queue to index (the progress of the item left is the caller's).
    void setQueueIndex(int index);
    // Opens url again for the current item, keeping its track choice: the ladder (no stop first) and the
    // reconnects (stop first). Failures are ignored; a failed load comes back through the error report.
    QCoro::Task<> reopen(QString url, bool stopFirst);
    // The audio output the player was created with ("" lets libmpv choose).
    QString configuredAudioOutput() const;
    // A timer of the screen's clock that runs onTimeout on the event loop.
    std::unique_ptr<ClockTimer> makeTimer(bool singleShot, std::function<void()> onTimeout);
    void publishStoppedState();
    // Shows volume (0..100) and sets it on the player, without storing it.
    void applyVolume(double volume);
    void applyFitMode();
    void onSleepTick();

    PlayerScreenArgs m_args;
    Services m_services;
    std::unique_ptr<PlayerBackend> m_player;
    std::unique_ptr<TrackMemory> m_trackMemory;

    QList<PlayQueueItem> m_queue;
    int m_queueIndex = 0;
    Status m_status;
    Settings m_settings;
    Offline m_offline;
    NowNext m_nowNext;
    View m_view;
    Options m_options;
    ConsentPrompt m_consentPrompt;
    CastSheetPrompt m_castSheetPrompt;
    std::unique_ptr<ClockTimer> m_controlsHideTimer;
    std::unique_ptr<ClockTimer> m_volumeOverlayTimer;
    std::unique_ptr<ClockTimer> m_sleepTimer;
    std::unique_ptr<ClockTimer> m_sleepTick;
    bool m_exiting = false;
    bool m_inBackground = false;
    bool m_screenAwake = false; // the display is held awake
    // The URL whose recording is being enqueued (empty: none), and whether a press meanwhile asked to pause it.
    QString m_enqueuingUrl;
    bool m_pauseAfterEnqueue = false;

    std::unique_ptr<PlaybackRecovery> m_recovery;
    std::unique_ptr<BufferingWatchdogs> m_watchdogs;
    std::unique_ptr<AudioOutputRecovery> m_audioRecovery;
    std::unique_ptr<PlaybackProgress> m_progress;

    QList<QMetaObject::Connection> m_subscriptions;
    QMetaObject::Connection m_logSubscription;
    QMetaObject::Connection m_audioDevicesSubscription;
    QMetaObject::Connection m_downloadSubscription;
    QMetaObject::Connection m_lifecycleSubscription;
    bool m_handedToMiniPlayer = false;
    bool m_mounted = false;
    bool m_started = false;
};
