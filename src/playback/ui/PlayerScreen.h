#pragma once

#include "core/ui/window/Page.h"
#include "playback/screen/PlayerScreenArgs.h"
#include "playback/screen/state/PlayerScreenState.h"

#include <QPointer>

#include <memory>

class MpvVideoWidget;
class PlayerControlOverlay;
class PlayerErrorPanel;
class PlayerLoadingIndicator;
class PlayerSheets;
class PlayerUpNextCard;
class PlayerVolumeIndicator;

// The full-screen player. Every screen that plays something opens it the same way, by pushing it with the item
// and, optionally, a queue:
//
//     PlayerScreenArgs args;
//     args.title = channel.name; args.url = client->liveStreamUrl(channel.streamId);
//     args.config = config; args.icon = channel.icon; args.liveStreamId = channel.streamId; args.client = client;
//     co_await window->navigator().push(new PlayerScreen(std::move(args), playerServices));
//
// The screen starts playing as it is constructed (a player that cannot be created throws AppException, and
// there is no screen). Back and Escape leave it; the page then owns nothing more and the player goes with it,
// unless the mini player took it.
//
// Layers, bottom to top: the video surface, the volume indicator, the up-next card, the loading indicator, the
// error panel, the control overlay (never together with the error panel). The screen itself holds the focus
// while no control of it does and observes every key that reaches it (PlayerScreenState::handleKey), leaving
// it unhandled so that the window's arrow-key focus moves and Back still run. A click toggles the overlay, the
// pointer's hover shows it, a vertical drag changes the volume.
class PlayerScreen : public Page
{
    Q_OBJECT
public:
    PlayerScreen(PlayerScreenArgs args, PlayerServices services, QWidget* parent = nullptr);
    ~PlayerScreen() override;

    PlayerScreenState& state() { return *m_state; }
    const PlayerScreenState& state() const { return *m_state; }

    // For tests: the layers as shown.
    MpvVideoWidget* videoView() const { return m_video; }
    PlayerLoadingIndicator* loadingIndicator() const { return m_loading; }
    PlayerErrorPanel* errorPanel() const { return m_errorPanel; }
    PlayerControlOverlay* controls() const { return m_controls; }
    PlayerUpNextCard* upNextCard() const { return m_upNext; }
    PlayerVolumeIndicator* volumeIndicator() const { return m_volumeIndicator; }
    PlayerSheets& sheets() const { return *m_sheets; }

    // Back runs the player's own leaving; the page pops itself when that is done.
    bool onBackRequested() override;
    void leaveProgram() override;

    // Hands the running player and its picture to the mini player and closes; nothing when a mini player is
    // already shown (the full player stays).
    QCoro::Task<> openMiniPlayer();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The screen's own option: the video output the view can draw.
    static PlayerServices withVideoOutput(PlayerServices services);
    // Ends the screen's part: its sheets, its picture and then its player go, and the state saves and tells what
    // leaving the screen does. Once only; the destructor and leaving the program both come here.
    void release();
    void onPlayerCreated(PlayerBackend* player);
    void rebuild();
    void layoutLayers();
    bool isTopEntry() const;
    // Closes the sheets and dialogs that stand over the player's page.
    void closeOpenedOverlays();
    // A sheet over the player closed: the focus goes back to the control that opened it.
    void onTopChanged(QWidget* top);
    // Focus inside the screen that a hidden layer held goes back to the screen itself.
    void reclaimFocusFrom(QWidget* layer);
    // Whether the screen itself (or nothing) holds the focus, so that a layer asking for it may take it.
    bool focusIsFree() const;
    // Where the focus stands for the key table: the screen, a control of the overlay, or one of its top bar.
    PlayerKeyEvent::Focus focusPlace() const;

    std::unique_ptr<PlayerScreenState> m_state;
    MpvVideoWidget* m_video = nullptr;
    PlayerVolumeIndicator* m_volumeIndicator;
    PlayerUpNextCard* m_upNext;
    PlayerLoadingIndicator* m_loading;
    PlayerErrorPanel* m_errorPanel;
    PlayerControlOverlay* m_controls;
    std::unique_ptr<PlayerSheets> m_sheets;
    // The control whose sheet or dialog is open.
    QPointer<QWidget> m_sheetOpener;
    // The last control below the top bar that an arrow left, while the walk goes on: Back from the top bar
    // returns there.
    QPointer<QWidget> m_belowTopBar;
    QMetaObject::Connection m_navigatorWatch;
    // The top-level window whose minimising and hiding the screen follows.
    QPointer<QWidget> m_watchedWindow;

    // A press on the picture: a click toggles the overlay, a vertical drag changes the volume.
    std::optional<QPointF> m_pressAt;
    bool m_volumeDragging = false;
    double m_lastDragY = 0;
    bool m_errorShown = false;
    bool m_upNextShown = false;
};
