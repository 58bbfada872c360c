#include "playback/ui/PlayerScreen.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/stores/WatchHistoryStore.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/focus/TvKeys.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/FloatingLayer.h"
#include "platform/Spawn.h"
#include "playback/player/MpvPlayer.h"
#include "playback/screen/PlayerCastSheet.h"
#include "playback/screen/PlayerTexts.h"
#include "playback/ui/MiniPlayer.h"
#include "playback/ui/MpvVideoWidget.h"
#include "playback/ui/PlayerLoadingIndicator.h"
#include "playback/ui/controls/PlayerControlButton.h"
#include "playback/ui/controls/PlayerControlOverlay.h"
#include "playback/ui/controls/PlayerErrorPanel.h"
#include "playback/ui/controls/PlayerUpNextCard.h"
#include "playback/ui/controls/PlayerVolumeIndicator.h"
#include "playback/ui/sheets/PlayerSheets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>

#include <cmath>
#include <utility>

namespace {

// Movement that turns a press on the picture into a drag.
constexpr double dragThreshold = 8;

} // namespace

PlayerScreen::PlayerScreen(PlayerScreenArgs args, PlayerServices services, QWidget* parent)
    : Page(parent)
    , m_state(std::make_unique<PlayerScreenState>(std::move(args), withVideoOutput(std::move(services))))
    , m_volumeIndicator(new PlayerVolumeIndicator(this))
    , m_upNext(new PlayerUpNextCard(
          [this] {
              m_state->playNext();
              m_state->showControls();
          },
          [this] { m_state->dismissUpNext(); }, this))
    , m_loading(new PlayerLoadingIndicator(this))
    , m_errorPanel(new PlayerErrorPanel(
          [this] { m_state->session().retryPlayback(); }, [this] { m_state->requestExit(); }, this))
    , m_sheets(std::make_unique<PlayerSheets>(*m_state, this))
{
    setObjectName(QStringLiteral("PlayerScreen"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::black);
    setPalette(background);
    // The screen itself carries the player's keys; what it does not use travels on to the window (Back).
    setFocusPolicy(Qt::StrongFocus);
    // The arrows seek here: one that finds no control beside it never wanders into a mini player (F6 still does).
    setProperty(FloatingLayer::arrowsStayOnPageProperty, true);
    setMouseTracking(true);

    // Each sheet remembers the control that opened it: the focus goes back there when the sheet closes.
    PlayerControlOverlay::Actions actions;
    actions.openAudioSubtitles = [this] {
        m_sheetOpener = m_controls->audioSubtitlesButton();
        spawn(m_sheets->openAudioSubtitlesSheet(), QStringLiteral("player.sheet"));
    };
    actions.openFit = [this] {
        m_sheetOpener = m_controls->fitButton();
        spawn(m_sheets->showFitDialog(), QStringLiteral("player.sheet"));
    };
    actions.openSleepTimer = [this] {
        m_sheetOpener = m_controls->sleepButton();
        spawn(m_sheets->showSleepTimerMenu(), QStringLiteral("player.sheet"));
    };
    actions.openEpisodes = [this] {
        m_sheetOpener = m_controls->episodesButton();
        spawn(m_sheets->showEpisodesSheet(), QStringLiteral("player.sheet"));
    };
    actions.openCast = [this] {
        m_sheetOpener = m_controls->castButton();
        spawn(m_state->openCastSheet(), QStringLiteral("player.cast"));
    };
    actions.openMiniPlayer = [this] { spawn(openMiniPlayer(), QStringLiteral("player.mini")); };
    m_controls = new PlayerControlOverlay(*m_state, std::move(actions), this);
    m_volumeIndicator->hide();
    m_upNext->hide();
    m_errorPanel->hide();
    m_state->setConsentPrompt([this] {
        m_sheetOpener = m_controls->saveButton();
        return m_sheets->showRecordingConsentDialog();
    });
    if (PlayerCastSheet* castSheet = m_state->services().castSheet) {
        m_state->setCastSheetPrompt([this, castSheet] { return castSheet->showOver(*m_state, this); });
    }

    connect(m_state.get(), &PlayerScreenState::playerCreated, this, &PlayerScreen::onPlayerCreated);
    connect(m_state.get(), &PlayerScreenState::changed, this, &PlayerScreen::rebuild);
    // After the first frame the screen itself takes the keys (the window focused its first control meanwhile).
    connect(m_state.get(), &PlayerScreenState::focusRequested, this, [this] {
        if (isVisible() && isTopEntry())
            setFocus(Qt::OtherFocusReason);
    });
    connect(m_state.get(), &PlayerScreenState::bottomControlsFocusRequested, this, [this] {
        PlayerControlButton* button = m_controls->bottomFocusButton();
        if (m_controls->isVisible() && button->isVisible())
            button->setFocus(Qt::OtherFocusReason);
    });
    connect(m_state.get(), &PlayerScreenState::controlsHidden, this, [this] { reclaimFocusFrom(m_controls); });
    connect(m_state.get(), &PlayerScreenState::closeRequested, this, [this] {
        // What the player opened goes with it, before its page: nothing of it may outlive the state it acts on.
        closeOpenedOverlays();
        finish();
    });
    connect(m_state.get(), &PlayerScreenState::noteRequested, this,
        [this](const QString& text, std::chrono::milliseconds duration) {
            if (AppWindow* window = appWindow())
                spawn(window->showSnackbar(text, duration), QStringLiteral("player.note"));
        });

    m_state->onStart();
    rebuild();
}

PlayerScreen::~PlayerScreen()
{
    release();
    m_state.reset();
}

void PlayerScreen::leaveProgram()
{
    // What leaving the screen saves and tells (the position in the history, paired phones told that nothing
    // plays) is what leaving the program must not lose.
    release();
}

void PlayerScreen::release()
{
    // Removed by another route change with a sheet still open: the sheet goes too.
    m_sheets->closeAll();
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = nullptr;
    // The picture's render context must go while the player still exists.
    delete m_video;
    m_video = nullptr;
    m_state->dispose();
}

PlayerServices PlayerScreen::withVideoOutput(PlayerServices services)
{
    // Drawn through the render API where the platform may draw; elsewhere libmpv must not open a window of its
    // own. Whether OpenGL works is found when the view makes its render context: finding it out here would load
    // OpenGL before the player, instead of while the first item opens.
    const QString output = MpvVideoWidget::mayDrawVideo() ? QStringLiteral("libmpv") : QStringLiteral("null");
    services.playerOptions.prepend(MpvOption { QStringLiteral("vo"), output });
    return services;
}

bool PlayerScreen::onBackRequested()
{
    m_state->requestExit();
    return true;
}

void PlayerScreen::onPlayerCreated(PlayerBackend* player)
{
    delete m_video;
    m_video = new MpvVideoWidget(qobject_cast<MpvPlayer*>(player), this);
    m_video->setFocusPolicy(Qt::NoFocus);
    m_video->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_video->lower();
    m_video->show();
    layoutLayers();
}

void PlayerScreen::closeOpenedOverlays()
{
    AppWindow* window = appWindow();
    if (!window)
        return;
    Navigator& navigator = window->navigator();
    // The sheets and dialogs over the player's page are the player's; a page pushed over it is not.
    while (navigator.topPage() == this && navigator.top() != this) {
        const int depth = navigator.depth();
        navigator.pop();
        if (navigator.depth() == depth)
            break;
    }
}

void PlayerScreen::onTopChanged(QWidget* top)
{
    if (top != this || !m_sheetOpener)
        return;
    // Back from a sheet: the overlay shows (it may have hidden meanwhile) and the control that opened the
    // sheet holds the focus again, so that the keys reach the player.
    QPointer<QWidget> opener = std::exchange(m_sheetOpener, nullptr);
    m_state->showControls();
    if (opener && opener->isVisible())
        opener->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

bool PlayerScreen::isTopEntry() const
{
    const AppWindow* window = AppWindow::of(this);
    return !window || const_cast<AppWindow*>(window)->navigator().top() == this;
}

bool PlayerScreen::focusIsFree() const
{
    const QWidget* focused = QApplication::focusWidget();
    return !focused || focused == this || focused == window() || !isAncestorOf(focused);
}

void PlayerScreen::reclaimFocusFrom(QWidget* layer)
{
    const QWidget* focused = QApplication::focusWidget();
    if (focused && layer->isAncestorOf(focused) && isTopEntry())
        setFocus(Qt::OtherFocusReason);
}

void PlayerScreen::rebuild()
{
    const PlayerScreenState& state = *m_state;
    const PlaybackSession& session = state.session();
    const PlaybackSession::Status& status = session.status();

    m_loading->setVisible(status.loading);

    m_errorPanel->setMessage(status.errorMessage);
    const bool errorWasShown = m_errorShown;
    m_errorShown = status.hasError;
    if (!m_errorShown)
        reclaimFocusFrom(m_errorPanel);
    m_errorPanel->setVisible(m_errorShown);

    const bool controlsVisible = state.view().controlsVisible;
    const bool controls = controlsVisible && !status.hasError;
    if (!controls)
        reclaimFocusFrom(m_controls);
    m_controls->setVisible(controls);
    if (controls)
        m_controls->sync();
    // The pointer shows with the overlay only.
    setCursor(controlsVisible ? Qt::ArrowCursor : Qt::BlankCursor);

    const bool upNext = state.isUpNextDue();
    if (upNext) {
        const int next = session.queueIndex() + 1;
        const qint64 leftMs = (session.duration() - session.position()).count();
        m_upNext->setContent(applyNameRules(session.queue().at(next).title),
            session.settings().autoplayNext ? std::optional<int>(int(leftMs / 1000)) : std::nullopt);
    } else {
        reclaimFocusFrom(m_upNext);
    }
    const bool upNextWasShown = m_upNextShown;
    m_upNextShown = upNext;
    m_upNext->setVisible(upNext);

    m_volumeIndicator->setVolume(session.settings().volume);
    m_volumeIndicator->setVisible(state.view().volumeOverlayShown);
    layoutLayers();

    // Retry and "Play next" ask for the focus when they come up, and take it while no control of the screen
    // holds it.
    if (m_errorShown && !errorWasShown && focusIsFree() && isTopEntry())
        m_errorPanel->retryButton()->setFocus(Qt::OtherFocusReason);
    else if (upNext && !upNextWasShown && focusIsFree() && isTopEntry())
        m_upNext->playNextButton()->setFocus(Qt::OtherFocusReason);
}

void PlayerScreen::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    if (!m_navigatorWatch) {
        if (AppWindow* window = appWindow())
            m_navigatorWatch = connect(&window->navigator(), &Navigator::topChanged, this, &PlayerScreen::onTopChanged);
    }
    // The window going to the background (minimised or hidden) pauses the player.
    QWidget* top = window();
    if (top != this && top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
        m_state->session().setInBackground(top->isMinimized() || !top->isVisible());
    }
}

bool PlayerScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
        case QEvent::Show:
            m_state->session().setInBackground(m_watchedWindow->isMinimized() || !m_watchedWindow->isVisible());
            break;
        case QEvent::Hide:
            m_state->session().setInBackground(true);
            break;
        default:
            break;
        }
    }
    return Page::eventFilter(watched, event);
}

void PlayerScreen::resizeEvent(QResizeEvent* event)
{
    Page::resizeEvent(event);
    layoutLayers();
}

void PlayerScreen::layoutLayers()
{
    const QRect area = rect();
    const bool controls = m_controls->isVisibleTo(this);
    if (m_video)
        m_video->setGeometry(area);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    auto placeAtEnd = [&](QWidget* layer, QSize size, int endMargin, int bottomMargin) {
        const int x = rtl ? endMargin : area.width() - endMargin - size.width();
        layer->setGeometry(x, area.height() - bottomMargin - size.height(), size.width(), size.height());
    };
    placeAtEnd(m_volumeIndicator, m_volumeIndicator->size(), 32, controls ? 170 : 48);
    // The card keeps room for its shadow around it. Its height is the one its width needs: a long next title
    // wraps to a second line at the bounded width, and the buttons go below it rather than over it.
    const int cardWidth = std::min(m_upNext->sizeHint().width(), m_upNext->maximumWidth());
    const int cardHeight = std::min(m_upNext->layout()->totalHeightForWidth(cardWidth), area.height());
    const int shadow = (m_upNext->maximumWidth() - PlayerUpNextCard::maxWidth) / 2;
    placeAtEnd(m_upNext, QSize(cardWidth, cardHeight), 28 - shadow, (controls ? 190 : 40) - shadow);
    m_loading->setGeometry(area);
    const QSize panel(m_errorPanel->width(), m_errorPanel->layout()->totalHeightForWidth(m_errorPanel->width()));
    m_errorPanel->setGeometry(
        QRect(QPoint(0, 0), panel).translated(area.center() - QPoint(panel.width() / 2, panel.height() / 2)));
    m_controls->setGeometry(area);
    // Subtitles drawn at their own margin would sit under the button row: while the overlay shows they stand
    // above its lower rows, and go back down when it hides.
    double covered = 0;
    if (controls && area.height() > 0)
        covered = double(area.height() - m_controls->lowerRowsTop()) / area.height();
    m_state->liftSubtitles(covered);

    if (m_video)
        m_video->lower();
    m_volumeIndicator->raise();
    m_upNext->raise();
    m_loading->raise();
    m_errorPanel->raise();
    m_controls->raise();
}

PlayerKeyEvent::Focus PlayerScreen::focusPlace() const
{
    const QWidget* focused = QApplication::focusWidget();
    if (!focused || !m_controls->isVisible())
        return PlayerKeyEvent::Focus::screen;
    if (m_controls->topBar()->isAncestorOf(focused))
        return PlayerKeyEvent::Focus::topBar;
    // The up-next card stands between the bottom row and the top bar: a walk up from one to the other passes it.
    if (m_controls->isAncestorOf(focused) || m_upNext->isAncestorOf(focused))
        return PlayerKeyEvent::Focus::overlay;
    return PlayerKeyEvent::Focus::screen;
}

void PlayerScreen::keyPressEvent(QKeyEvent* event)
{
    const PlayerKeyEvent::Focus place = focusPlace();
    // Back on the top bar, reached by the arrows from a control below, is one step back to that control, not out
    // of the player.
    if (place == PlayerKeyEvent::Focus::topBar && TvKeys::isBack(event) && m_belowTopBar && m_belowTopBar->isVisible()
        && isTopEntry()) {
        event->accept();
        if (!event->isAutoRepeat()) {
            m_state->showControls();
            std::exchange(m_belowTopBar, nullptr)->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    if (place == PlayerKeyEvent::Focus::overlay && TvKeys::arrowDirection(event))
        m_belowTopBar = QApplication::focusWidget();
    else if (place == PlayerKeyEvent::Focus::screen)
        m_belowTopBar = nullptr;
    const PlayerKeyEvent key { event->isAutoRepeat() ? PlayerKeyEvent::Kind::repeat : PlayerKeyEvent::Kind::down,
        event->key(), event->modifiers(), place };
    m_state->handleKey(key, isTopEntry());
    // Observed only: the window's focus moves and Back still see it.
    event->ignore();
}

void PlayerScreen::keyReleaseEvent(QKeyEvent* event)
{
    // A release that comes with every repeat of a held key (X11) is no release: the key is still down.
    if (!event->isAutoRepeat())
        m_state->handleKey(PlayerKeyEvent { PlayerKeyEvent::Kind::up, event->key(), event->modifiers() }, isTopEntry());
    event->ignore();
}

void PlayerScreen::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        Page::mousePressEvent(event);
        return;
    }
    m_pressAt = event->position();
    m_volumeDragging = false;
    m_lastDragY = event->position().y();
    event->accept();
}

void PlayerScreen::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt) {
        m_state->onPointerHover();
        return;
    }
    const QPointF moved = event->position() - *m_pressAt;
    if (!m_volumeDragging && std::abs(moved.y()) > dragThreshold && std::abs(moved.y()) > std::abs(moved.x())) {
        m_volumeDragging = true;
        m_state->onVolumeDragStart();
    }
    if (m_volumeDragging) {
        m_state->onVolumeDragUpdate(event->position().y() - m_lastDragY, height());
        m_lastDragY = event->position().y();
    }
}

void PlayerScreen::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressAt || event->button() != Qt::LeftButton) {
        Page::mouseReleaseEvent(event);
        return;
    }
    m_pressAt.reset();
    if (m_volumeDragging) {
        m_volumeDragging = false;
        m_state->onVolumeDragEnd();
        return;
    }
    m_state->toggleControls();
}

QCoro::Task<> PlayerScreen::openMiniPlayer()
{
    m_state->hideControls();
    AppWindow* window = appWindow();
    if (!window)
        co_return;
    MiniPlayer& mini = MiniPlayer::of(*window);
    if (mini.isActive())
        co_return;

    PlaybackSession& session = m_state->session();
    const PlayQueueItem item = session.currentItem();
    const PlayerScreenArgs& old = session.args();
    PlayerScreenArgs reopen;
    reopen.title = item.title;
    reopen.url = item.url;
    reopen.icon = item.icon;
    reopen.config = old.config;
    reopen.queue = session.queue();
    reopen.startIndex = session.queueIndex();
    reopen.seriesId = item.seriesId;
    reopen.liveStreamId = old.liveStreamId;
    reopen.client = old.client;
    PlayerServices services = session.services();
    // The video output is the screen's own: a new screen adds it again.
    if (!services.playerOptions.isEmpty())
        services.playerOptions.removeFirst();
    const bool live = item.url.contains(QLatin1String("/live/"));
    QPointer<AppWindow> home(window);
    MiniPlayer::ExpandCallback expand = [home, reopen, services, live](std::chrono::milliseconds position) mutable {
        if (!home)
            return;
        reopen.resumePositionMs = live ? 0 : position.count();
        auto* screen = new PlayerScreen(std::move(reopen), services);
        spawn(
            [](QPointer<AppWindow> window, QWidget* page) -> QCoro::Task<> {
                if (window)
                    co_await window->navigator().push(page);
            }(home, screen),
            QStringLiteral("player.expand"));
    };

    MpvVideoWidget* video = m_video;
    m_video = nullptr;
    const std::chrono::milliseconds position = session.position();
    const std::chrono::milliseconds duration = session.duration();
    std::unique_ptr<PlayerBackend> player = session.handOverPlayer();
    if (!mini.show(video, std::move(expand), std::move(player), item.title)) {
        // Cannot happen after the check above; the player is gone with the mini player's refusal.
        co_return;
    }
    if (position >= std::chrono::seconds(10)) {
        if (WatchHistoryStore* history = services.history) {
            try {
                history->record(item.title, item.url, QStringLiteral("media"), item.icon, position.count(),
                    duration.count(), item.seriesId);
            } catch (const std::exception&) {
            }
        }
    }
    finish();
}
