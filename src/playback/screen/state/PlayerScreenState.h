#pragma once

#include "core/records/EpgProgram.h"
#include "playback/screen/PlayQueueItem.h"
#include "playback/screen/PlayerDownloadEvent.h"
#include "playback/screen/PlayerKeyEvent.h"
#include "playback/screen/PlayerScreenArgs.h"
#include "playback/screen/PlayerServices.h"
#include "playback/screen/session/PlaybackSession.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

class ClockTimer;

// The player screen's view model: what the screen (ui/PlayerScreen) shows over the picture and what its keys,
// controls and sheets do. The playback itself is the session it owns (PlaybackSession); the view model reads it
// through its public calls and hears of it through its signals, and the view reads both and never writes them.
//
// By concern, each owning its members:
//   - the overlays (PlayerScreenView.cpp): the control overlay and its hide timer, the volume indicator, the
//     up-next card, the seek-bar drag, and the time display's refresh while the position moves;
//   - the keys (PlayerScreenKeys.cpp): the key table and the acceleration of held arrows;
//   - the options (PlayerScreenOptions.cpp): speed, fit, subtitle size, the sleep timer, the autoplay switch and
//     the Episodes sheet's choice;
//   - the favourite, the offline copy and the phone remote's commands (PlayerScreenHooks.cpp);
//   - the start, the close and the live channel's now and next (PlayerScreenState.cpp).
//
// Everything runs on the event loop. Tasks started without waiting go through spawn(); after every wait a task
// checks that the view model still exists and its session is mounted before it changes anything.
class PlayerScreenState : public QObject
{
    Q_OBJECT
public:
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
        bool controlsVisible = true; // the control overlay is shown
        bool volumeSliderShown = false; // the pointer is over the volume control
        bool volumeOverlayShown = false; // the volume indicator of a vertical drag is shown
        int dismissedUpNextIndex = -1; // the queue index whose up-next card the user dismissed
        int keyRepeatCount = 0; // repeats of the arrow key being held
        bool keysSuspended = false; // the Audio & Subtitles sheet or the Sleep Timer dialog is open
        bool seekDragging = false;
        double seekDragValue = 0; // a fraction of the length, 0..1
        qint64 lastUiRefreshMs = 0; // the last periodic rebuild of the time display (epoch at first)
        bool upNextDue = false; // the up-next card was due at the last position report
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

    PlayerScreenState(PlayerScreenArgs args, PlayerServices services, QObject* parent = nullptr);
    ~PlayerScreenState() override;

    PlayerScreenState(const PlayerScreenState&) = delete;
    PlayerScreenState& operator=(const PlayerScreenState&) = delete;

    // Starts the screen: the session (which throws AppException when the player cannot be created; the screen
    // cannot start then), the phone remote's handler, the favourite and offline state, the overlay's timer and
    // the live channel's now and next.
    void onStart();
    // Releases the screen: its timers, the remote's handler, the download and cast watches and the session.
    void dispose();

    // The playback: the queue, the player, its status and settings.
    PlaybackSession& session() { return *m_session; }
    const PlaybackSession& session() const { return *m_session; }
    const PlayerServices& services() const { return m_session->services(); }
    // What the screen was opened with.
    const PlayerScreenArgs& args() const { return m_session->args(); }
    // What casting's device sheet reads and changes of the player.
    PlayQueueItem currentItem() const { return m_session->currentItem(); }
    bool isLive() const { return m_session->isLive(); }
    bool isMounted() const { return m_session->isMounted(); }
    void applyCastVolume(double volume) { m_session->applyCastVolume(volume); }
    // A short message in the snackbar (4 s).
    void showNote(const QString& text);

    // Leaves the screen through the session (Back, Escape, the close button, the sleep timer).
    void requestExit();
    void playNext();
    void playPrevious();

    // Hooks: the phone remote, the volume, the favourite and the offline copy.
    void handleRemoteCommand(const QString& type, const nlohmann::ordered_json& payload = {});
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

    // The view: the control overlay and its 5 s hide timer, pointer hover, the volume drag, the seek bar.
    static constexpr std::chrono::seconds controlsHideDelay { 5 };
    static constexpr std::chrono::milliseconds volumeOverlayDelay { 900 };
    static constexpr std::chrono::seconds upNextLead { 40 };
    static constexpr std::chrono::milliseconds uiRefreshInterval { 750 };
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
    // Keeps the subtitles clear of the overlay's lower rows while they cover the lower coveredFraction (0..1)
    // of the picture; 0 puts them back at their own margin.
    void liftSubtitles(double coveredFraction);
    void setSleepTimer(int minutes);
    void toggleAutoplayNext();
    void playQueueIndex(int index);
    // Runs a sheet or dialog with the player's keys at rest; they work again when it ends, also by a failure
    // (which goes on to the caller).
    QCoro::Task<QVariant> runWithKeysSuspended(std::function<QCoro::Task<QVariant>()> action);

    // The live channel's now and next, asked once per screen.
    QCoro::Task<> loadNowNext();

    const Offline& offline() const { return m_offline; }
    const NowNext& nowNext() const { return m_nowNext; }
    const View& view() const { return m_view; }
    const Options& options() const { return m_options; }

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
    void rebuild();
    // The session's position moved on: the time display and the up-next card follow, at most every 0.75 s.
    void onPositionAdvanced();
    // A timer of the session's clock that runs onTimeout on the event loop.
    std::unique_ptr<ClockTimer> makeTimer(bool singleShot, std::function<void()> onTimeout);
    void applyFitMode();
    void onSleepTick();

    std::unique_ptr<PlaybackSession> m_session;
    Offline m_offline;
    NowNext m_nowNext;
    View m_view;
    Options m_options;
    int m_subtitleMarginY = 0; // last margin given to the player; 0 before the first
    ConsentPrompt m_consentPrompt;
    CastSheetPrompt m_castSheetPrompt;
    std::unique_ptr<ClockTimer> m_controlsHideTimer;
    std::unique_ptr<ClockTimer> m_volumeOverlayTimer;
    std::unique_ptr<ClockTimer> m_sleepTimer;
    std::unique_ptr<ClockTimer> m_sleepTick;
    // The URL whose recording is being enqueued (empty: none), and whether a press meanwhile asked to pause it.
    QString m_enqueuingUrl;
    bool m_pauseAfterEnqueue = false;
    QMetaObject::Connection m_downloadSubscription;
    QMetaObject::Connection m_castLossSubscription;
    bool m_started = false;
};
