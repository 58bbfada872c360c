/*
 * Lays the player's controls over the picture and keeps them in step with the screen's state. The
 * constructor builds the rows once, from the top bar down to the bottom row, and connects each
 * button to the state, its session or one of the caller's actions. The handlers do not touch the
 * widgets themselves: sync copies the state into them and picks which ones show for live, local
 * and queued playback. Here it runs at the end of construction and when the width crosses 800. The
 * volume slider floats outside the rows and is placed by hand.
 */
#include "playback/ui/controls/PlayerControlOverlay.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/StyledLabel.h"
#include "platform/Spawn.h"
#include "playback/screen/PlayerHooks.h"
#include "playback/screen/PlayerOptionLists.h"
#include "playback/screen/PlayerTexts.h"
#include "playback/screen/PlayerTitles.h"
#include "playback/screen/state/PlayerScreenState.h"
#include "playback/tracks/TrackMemory.h"
#include "playback/ui/controls/PlayerControlButton.h"
#include "playback/ui/controls/PlayerElidedLabel.h"
#include "playback/ui/controls/PlayerNowNextPanel.h"
#include "playback/ui/controls/PlayerSeekBar.h"
#include "playback/ui/controls/PlayerVolumeSlider.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// The sizes are functions rather than constants, so Theme::px is asked when a button is built and
// not during static initialisation.
int topSymbol()
{
    return Theme::px(26);
}

int skipSymbol()
{
    return Theme::px(44);
}

int stepSymbol()
{
    return Theme::px(40);
}

int playSymbol()
{
    return Theme::px(68);
}

int sidePadding()
{
    return Theme::px(24);
}

// The saving button's ring while a recording runs: the share done, or turning while it is unknown, around a
// small square (the stop sign of a recording).
class SaveProgressRing : public QWidget
{
public:
    SaveProgressRing()
    {
        setFixedSize(Theme::px(22), Theme::px(22));
        // The timer is only set up here; setFraction starts it. At 18 degrees every 50 ms a full
        // turn takes 20 ticks, about one second.
        m_spin.setInterval(50);
        QObject::connect(&m_spin, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 18) % 360;
            update();
        });
    }
    // A share above zero stops the turning and shows a fixed arc; zero counts as unknown and
    // turns. The isActive test leaves a running timer alone, since restarting it on every call
    // would hold the ring still when calls come faster than its interval.
    void setFraction(double fraction)
    {
        m_fraction = fraction;
        if (fraction > 0)
            m_spin.stop();
        else if (!m_spin.isActive())
            m_spin.start();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor white = theme().player.symbol;
        // A pen 2 wide reaches one unit to either side of its line, so the circle is drawn one
        // unit inside the edges to avoid being clipped.
        const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(theme().player.dimmed, 2));
        painter.drawEllipse(ring);
        painter.setPen(QPen(white, 2, Qt::SolidLine, Qt::RoundCap));
        // Qt measures arcs in sixteenths of a degree from three o'clock, with positive spans
        // running counterclockwise. A known share starts at 90 degrees, the top, and runs
        // clockwise: 0.25 gives a span of -1440, a quarter of the circle. An unknown share is
        // drawn as a quarter arc whose start moves clockwise as m_angle grows.
        if (m_fraction > 0)
            painter.drawArc(ring, 90 * 16, -int(360 * 16 * m_fraction));
        else
            painter.drawArc(ring, -m_angle * 16, 90 * 16);
        painter.fillRect(QRectF(width() / 2.0 - 3.5, height() / 2.0 - 3.5, 7, 7), white);
    }

private:
    QTimer m_spin;
    double m_fraction = 0;
    int m_angle = 0;
};

// Hands the new layout out through the reference and returns its widget without a parent; the
// caller has to add the widget to a layout, which gives it an owner.
QWidget* row(QHBoxLayout*& layout, int spacing)
{
    auto* widget = new QWidget;
    layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

} // namespace

PlayerControlOverlay::PlayerControlOverlay(PlayerScreenState& state, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("PlayerControlOverlay"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(sidePadding(), Theme::px(12), sidePadding(), Theme::px(12));
    column->setSpacing(Theme::px(8));
    m_topBar = buildTopBar();
    column->addWidget(m_topBar);
    m_mediaInfoBand = new BoxFrame(BoxStyle { theme().player.infoBand, Qt::transparent, 0, 6, {} });
    m_mediaInfo = new StyledLabel(TextStyle { Theme::px(11), 400, 0, theme().player.softText });
    auto* band = new QHBoxLayout(m_mediaInfoBand);
    band->setContentsMargins(Theme::px(8), Theme::px(3), Theme::px(8), Theme::px(3));
    band->addWidget(m_mediaInfo);
    column->addWidget(m_mediaInfoBand, 0, Qt::AlignHCenter);
    // This stretch and the equal one after the transport row share the spare height, so the row
    // floats midway between what stands above and below it.
    column->addStretch(1);
    column->addWidget(buildTransportRow(), 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_lowerRows = buildSeekRows();
    column->addWidget(m_lowerRows);
    m_nowNext = new PlayerNowNextPanel;
    column->addWidget(m_nowNext);
    column->addWidget(buildBottomRow());

    // The hover slider stands above the volume control, outside the row; the pointer may move onto it without
    // ending the hover that shows it.
    m_volumeSlider = new PlayerVolumeSlider(this);
    m_volumeSlider->hide();
    // The hide timer is cancelled when a drag starts, so that it cannot take the overlay away
    // under the pointer; the end of the drag goes through showControls.
    connect(m_volumeSlider, &PlayerVolumeSlider::dragStarted, this, [this] { m_state.cancelControlsHideTimer(); });
    connect(
        m_volumeSlider, &PlayerVolumeSlider::volumeDragged, this, [this](double v) { m_state.session().setVolume(v); });
    connect(m_volumeSlider, &PlayerVolumeSlider::dragEnded, this, [this] { m_state.showControls(); });
    connect(m_volumeSlider, &PlayerVolumeSlider::hoverChanged, this, [this] { updateVolumeHover(); });
    // Hover and wheel over the volume control arrive through eventFilter. The control exists only
    // once buildBottomRow has run.
    m_volume->installEventFilter(this);
    // Comes last because sync writes to widgets of every row and to the slider, all of which must
    // exist by then.
    sync();
}

QWidget* PlayerControlOverlay::buildTopBar()
{
    QHBoxLayout* layout = nullptr;
    QWidget* bar = row(layout, 4);
    m_back = new PlayerTransportButton(AppIcon::chevronBack, topSymbol(), [this] { m_state.requestExit(); });
    m_title = new PlayerElidedLabel(TextStyle { Theme::px(14), 600, 0, theme().player.symbol });
    m_title->setAlignment(Qt::AlignCenter);
    // The action is tested at the press, so one that was left empty makes the button do nothing.
    m_cast = new PlayerTransportButton(AppIcon::cast, topSymbol(), [this] {
        if (m_actions.openCast)
            m_actions.openCast();
    });
    // A press handler cannot wait for a coroutine, so the returned task is handed to spawn.
    m_favorite = new PlayerTransportButton(AppIcon::favoriteBorder, topSymbol(),
        [this] { spawn(m_state.toggleFavorite(), QStringLiteral("player.favorite")); });
    m_mini = new PlayerTransportButton(AppIcon::pictureInPicture, topSymbol(), [this] {
        if (m_actions.openMiniPlayer)
            m_actions.openMiniPlayer();
    });
    m_close = new PlayerTransportButton(AppIcon::close, topSymbol(), [this] { m_state.requestExit(); });
    layout->addWidget(m_back);
    // Only the title stretches: it takes the width the buttons leave, and a long title cannot push
    // them out of the bar.
    layout->addWidget(m_title, 1);
    layout->addWidget(m_cast);
    layout->addWidget(m_favorite);
    layout->addWidget(m_mini);
    layout->addWidget(m_close);
    return bar;
}

// Two pairs of step buttons share playPrevious and playNext. sync shows the item pair for a live
// queue and the episode pair when there is episode navigation; only the episode pair calls
// showControls after the step.
QWidget* PlayerControlOverlay::buildTransportRow()
{
    QHBoxLayout* layout = nullptr;
    QWidget* transport = row(layout, 0);
    m_skipBack = new PlayerTransportButton(AppIcon::replay10, skipSymbol(), [this] { m_state.skipBack(); });
    m_previousItem = new PlayerTransportButton(AppIcon::skipPrevious, stepSymbol(), [this] { m_state.playPrevious(); });
    m_previousEpisode = new PlayerTransportButton(AppIcon::skipPrevious, stepSymbol(), [this] {
        m_state.playPrevious();
        m_state.showControls();
    });
    m_previousEpisode->setToolTip(PlayerTexts::previousEpisode());
    m_playPause = new PlayerTransportButton(AppIcon::playCircle, playSymbol(), [this] {
        m_state.session().togglePlayPause();
        m_state.showControls();
    });
    m_skipForward = new PlayerTransportButton(AppIcon::forward10, skipSymbol(), [this] { m_state.skipForward(); });
    m_nextItem = new PlayerTransportButton(AppIcon::skipNext, stepSymbol(), [this] { m_state.playNext(); });
    m_nextEpisode = new PlayerTransportButton(AppIcon::skipNext, stepSymbol(), [this] {
        m_state.playNext();
        m_state.showControls();
    });
    m_nextEpisode->setToolTip(PlayerTexts::nextEpisode());
    layout->addWidget(m_skipBack);
    layout->addWidget(m_previousItem);
    layout->addSpacing(Theme::px(24));
    layout->addWidget(m_previousEpisode);
    layout->addSpacing(Theme::px(40));
    layout->addWidget(m_playPause);
    layout->addSpacing(Theme::px(40));
    layout->addWidget(m_skipForward);
    layout->addWidget(m_nextItem);
    layout->addSpacing(Theme::px(24));
    layout->addWidget(m_nextEpisode);
    // Media transport reads left to right in every language (back on the left, forward on the right), as the
    // time line does.
    transport->setLayoutDirection(Qt::LeftToRight);
    return transport;
}

// The live row and the seek row share one holder, so lowerRowsTop has a single widget to measure
// whichever of the two is showing. sync shows exactly one of them.
QWidget* PlayerControlOverlay::buildSeekRows()
{
    auto* holder = new QWidget;
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    QHBoxLayout* live = nullptr;
    m_liveRow = row(live, 8);
    auto* dot = new BoxFrame(BoxStyle { theme().player.liveRed, Qt::transparent, 0, 4, {} });
    dot->setFixedSize(Theme::px(8), Theme::px(8));
    live->addWidget(dot);
    live->addWidget(new StyledLabel(PlayerTexts::live(), TextStyle { Theme::px(14), 700, 0, theme().player.liveRed }));
    m_liveTitle = new PlayerElidedLabel(TextStyle { Theme::px(13), 400, 0, theme().player.softText });
    live->addWidget(m_liveTitle, 1);
    stack->addWidget(m_liveRow);

    QHBoxLayout* seek = nullptr;
    m_seekRow = row(seek, 12);
    m_speedLabel = new StyledLabel(TextStyle { Theme::px(14), 600, 0, theme().player.softText });
    m_seekBar = new PlayerSeekBar;
    m_timeLabel = new StyledLabel(TextStyle { Theme::px(13), 500, 0, theme().player.symbol });
    seek->addWidget(m_speedLabel);
    seek->addWidget(m_seekBar, 1);
    seek->addWidget(m_timeLabel);
    // The bar only reports where it is dragged; the state handles the seek, and sync writes the
    // state's value back into the bar.
    connect(m_seekBar, &PlayerSeekBar::dragStarted, this, [this](double v) { m_state.onSeekStart(v); });
    connect(m_seekBar, &PlayerSeekBar::dragChanged, this, [this](double v) { m_state.onSeekChanged(v); });
    connect(m_seekBar, &PlayerSeekBar::dragEnded, this, [this](double v) { m_state.onSeekEnd(v); });
    m_seekRow->setLayoutDirection(Qt::LeftToRight);
    stack->addWidget(m_seekRow);
    return holder;
}

QWidget* PlayerControlOverlay::buildBottomRow()
{
    QWidget* bottom = row(m_bottomRow, 4);
    // The returned handler refers to the action itself and not to a copy, so it must be given a
    // member of m_actions, never a temporary, and that member has to live as long as the button.
    auto open = [](const std::function<void()>& action) {
        return [&action] {
            if (action)
                action();
        };
    };
    // The label starts empty; sync fills in the percentage or the muted text.
    m_volume = new PlayerControlButton(AppIcon::volumeUp, QString(), [this] { m_state.toggleMute(); });
    m_episodes = new PlayerControlButton(AppIcon::videoLibrary, PlayerTexts::episodes(), open(m_actions.openEpisodes));
    m_save = new PlayerControlButton(AppIcon::downloadForOffline, PlayerTexts::record(),
        [this] { spawn(m_state.recordCurrentStream(), QStringLiteral("player.record")); });
    m_audioSubtitles = new PlayerControlButton(
        AppIcon::subtitles, PlayerTexts::audioAndSubtitles(), open(m_actions.openAudioSubtitles));
    m_speed = new PlayerControlButton(AppIcon::speed, PlayerTexts::speed(), [this] { m_state.cyclePlaybackSpeed(); });
    m_fit = new PlayerControlButton(AppIcon::aspectRatio, PlayerTexts::fit(), open(m_actions.openFit));
    m_sleep = new PlayerControlButton(AppIcon::bedtime, PlayerTexts::sleep(), open(m_actions.openSleepTimer));
    m_autoplay = new PlayerControlButton(
        AppIcon::playlistPlay, PlayerTexts::autoOn(), [this] { m_state.toggleAutoplayNext(); });
    m_next
        = new PlayerControlButton(AppIcon::skipNextOutlined, PlayerTexts::nextButton(), [this] { m_state.playNext(); });
    for (PlayerControlButton* button :
        { m_volume, m_episodes, m_save, m_audioSubtitles, m_speed, m_fit, m_sleep, m_autoplay, m_next }) {
        // An equal stretch before each button, and one more after the last, spread the buttons
        // over the width of the row.
        m_bottomRow->addStretch(1);
        m_bottomRow->addWidget(button);
    }
    m_bottomRow->addStretch(1);
    return bottom;
}

// The save button is hidden for live streams and local files; the audio and subtitles button,
// which sync never hides, then stands in. isVisibleTo tells whether the button would show if the
// overlay did, so the answer also holds while the overlay is hidden.
PlayerControlButton* PlayerControlOverlay::bottomFocusButton() const
{
    return m_save->isVisibleTo(this) ? m_save : m_audioSubtitles;
}

int PlayerControlOverlay::lowerRowsTop()
{
    // Finishes pending layout work first: after sync has shown or hidden a row, y would otherwise
    // still give the old position.
    layout()->activate();
    return m_lowerRows->y();
}

// Works from the whole state instead of from a change, so a caller does not have to say what
// happened.
void PlayerControlOverlay::sync()
{
    const PlayerScreenState& state = m_state;
    const PlaybackSession& session = state.session();
    const PlaybackSession::Settings& settings = session.settings();
    const PlayerScreenState::Offline& offline = state.offline();
    const PlayerScreenState::Options& options = state.options();
    const bool live = state.isLive();
    const bool local = state.isLocalFile();
    const bool inQueue = session.queue().size() >= 2;
    const bool episodes = state.hasEpisodeNavigation();
    const int index = session.queueIndex();
    // Converted to int before the subtraction, so an empty queue gives -1 and cannot wrap around.
    const int last = int(session.queue().size()) - 1;
    m_wide = width() > 800;

    // Top bar.
    m_title->setText(dedupeTitle(applyNameRules(session.currentItem().title)));
    const bool casting = session.hooks().isCasting();
    m_cast->setVisible(!local);
    m_cast->setIcon(casting ? AppIcon::castConnected : AppIcon::cast);
    m_cast->setColor(casting ? theme().color.accent : theme().player.symbol);
    m_favorite->setIcon(offline.isFavorite ? AppIcon::favorite : AppIcon::favoriteBorder);
    m_favorite->setColor(offline.isFavorite ? theme().player.favorite : theme().player.symbol);

    // Media information.
    QStringList info;
    const TrackMemory* tracks = session.trackMemory();
    // The track memory can be null and either dimension can be unset, so all are tested before the
    // values are read. The audio label is added only after a picture size; without one the list
    // stays empty and the band is hidden.
    if (tracks && tracks->videoWidth() && tracks->videoHeight()) {
        info << QStringLiteral("%1x%2").arg(*tracks->videoWidth()).arg(*tracks->videoHeight());
        if (!tracks->audioLabel().isEmpty())
            info << tracks->audioLabel();
    }
    m_mediaInfo->setText(info.join(QStringLiteral(" • ")));
    m_mediaInfoBand->setVisible(!info.isEmpty());

    // Transport.
    m_skipBack->setVisible(!live);
    m_skipForward->setVisible(!live);
    m_previousItem->setVisible(live && inQueue);
    m_nextItem->setVisible(live && inQueue);
    m_previousEpisode->setVisible(episodes);
    m_nextEpisode->setVisible(episodes);
    // With five items last is 4: index 0 dims the previous button and index 4 the next one.
    // Dimming instead of hiding keeps the row from shifting at the ends of the queue.
    m_previousEpisode->setDimmed(index < 1);
    m_nextEpisode->setDimmed(index >= last);
    m_playPause->setIcon(session.status().playing ? AppIcon::pauseCircle : AppIcon::playCircle);

    // Live or seek row.
    m_liveRow->setVisible(live);
    m_seekRow->setVisible(!live);
    const EpgProgramList& programs = state.nowNext().programs;
    m_liveTitle->setText(programs.isEmpty() ? QString() : programs.first().title);
    m_speedLabel->setVisible(options.speedIndex != 2);
    // The text is looked up even while the label is hidden, so speedIndex must be a valid position
    // in playbackSpeeds at all times.
    m_speedLabel->setText(PlayerOptionLists::speedLabel(PlayerOptionLists::playbackSpeeds.at(options.speedIndex)));
    m_speedLabel->setTextStyle(m_speedLabel->textStyle().withSize(m_wide ? 14 : 12));
    m_seekBar->setValue(state.seekBarValue());
    // During a drag the time follows the bar instead of the player. The dragged value is a share
    // of the duration: 0.25 of 3,600,000 ms shows the time for 900,000 ms.
    const std::chrono::milliseconds shownPosition = state.view().seekDragging
        ? std::chrono::milliseconds(std::llround(state.view().seekDragValue * double(session.duration().count())))
        : session.position();
    m_timeLabel->setText(PlayerOptionLists::formatPlayerTime(shownPosition) + QStringLiteral(" / ")
        + PlayerOptionLists::formatPlayerTime(session.duration()));
    // Without a live stream the test stops at its first half, so setPrograms is not called and the
    // panel is hidden. For a live stream the result of setPrograms decides whether the panel
    // shows.
    m_nowNext->setVisible(live && m_nowNext->setPrograms(programs, session.currentTime()));

    // Bottom row.
    const double volume = settings.volume;
    m_volume->setIcon(AppIcons::volumeIcon(volume));
    // The volume is already on a percent scale and is only rounded: 67.6 shows 68%.
    m_volume->setLabel(volume > 0 ? QString::number(std::lround(volume)) + QLatin1Char('%') : PlayerTexts::muted());
    m_episodes->setVisible(inQueue);
    m_save->setVisible(!live && !local);
    syncSaveButton();
    // Whole minutes, rounded down: 119 seconds left show 1 and 59 show 0. A sleepMinutes below 1
    // means that no timer is set, and the button keeps its plain label.
    const int sleepMinutes = options.sleepMinutes < 1 ? 0 : options.sleepRemainingSeconds / 60;
    m_sleep->setLabel(options.sleepMinutes < 1 ? PlayerTexts::sleep() : PlayerTexts::sleepMinutesLeft(sleepMinutes));
    m_autoplay->setVisible(inQueue);
    m_autoplay->setIcon(settings.autoplayNext ? AppIcon::playlistPlay : AppIcon::playlistRemove);
    m_autoplay->setLabel(settings.autoplayNext ? PlayerTexts::autoOn() : PlayerTexts::autoOff());
    m_next->setVisible(inQueue && index < last);
    for (PlayerControlButton* button :
        { m_volume, m_episodes, m_save, m_audioSubtitles, m_speed, m_fit, m_sleep, m_autoplay, m_next })
        button->setWide(m_wide);

    m_volumeSlider->setVolume(volume);
    m_volumeSlider->setVisible(state.view().volumeSliderShown);
    // The slider belongs to no layout, so it is placed again on each sync while it shows, and
    // raised above the rows it overlaps.
    if (m_volumeSlider->isVisible()) {
        placeVolumeSlider();
        m_volumeSlider->raise();
    }
}

// The order of the tests sets the precedence: a running recording wins over a saved one, and saved
// wins over paused. The early return keeps the code below from removing the ring while a recording
// runs.
void PlayerControlOverlay::syncSaveButton()
{
    const PlayerScreenState::Offline& offline = m_state.offline();
    if (offline.downloading) {
        // Finding the existing ring by its name keeps one ring for the whole recording, so its
        // turning goes on from sync to sync. SaveProgressRing has no Q_OBJECT, so it is looked up
        // as a QWidget and narrowed with dynamic_cast.
        auto* ring = dynamic_cast<SaveProgressRing*>(m_save->findChild<QWidget*>(QStringLiteral("saveRing")));
        if (!ring) {
            ring = new SaveProgressRing;
            ring->setObjectName(QStringLiteral("saveRing"));
            m_save->setIconWidget(ring);
        }
        ring->setFraction(offline.downloadFraction);
        // Uses the same limit as the ring: 0.42 shows 42% beside a fixed arc, while 0 shows the
        // saving text beside the turning one.
        m_save->setLabel(offline.downloadFraction > 0
                ? QString::number(std::lround(offline.downloadFraction * 100)) + QLatin1Char('%')
                : PlayerTexts::saving());
        return;
    }
    // Discards the ring and brings the symbol back; with no ring in place the call returns at
    // once.
    m_save->setIconWidget(nullptr);
    if (offline.savedOffline) {
        m_save->setIcon(AppIcon::check);
        m_save->setLabel(PlayerTexts::saved());
    } else if (offline.downloadPaused) {
        m_save->setIcon(AppIcon::playCircleOutline);
        m_save->setLabel(PlayerTexts::resume());
    } else {
        m_save->setIcon(AppIcon::downloadForOffline);
        m_save->setLabel(PlayerTexts::record());
    }
}

void PlayerControlOverlay::placeVolumeSlider()
{
    // The control's own position is relative to its row, so it is mapped into the overlay, where
    // the slider lives.
    const QRect button(m_volume->mapTo(this, QPoint(0, 0)), m_volume->size());
    const int x = button.center().x() - PlayerVolumeSlider::panelWidth / 2;
    // The panel is centred on the control and its lower end sits 54 above the control's bottom: a
    // bottom of 699 gives 645. Both coordinates stop at 0, so the panel does not start beyond the
    // left or top edge.
    const int bottom = button.bottom() - 54;
    m_volumeSlider->move(std::max(0, x), std::max(0, bottom - PlayerVolumeSlider::panelHeight));
}

// Enter and Leave of the control and the slider's hoverChanged all come here, and one test over
// both widgets decides. With the overlay as the timer's context, a pending check is dropped if the
// overlay is destroyed first.
void PlayerControlOverlay::updateVolumeHover()
{
    // Leaving the control for the slider (or back) keeps it: the check waits until the pointer has arrived.
    QTimer::singleShot(
        0, this, [this] { m_state.setVolumeSliderShown(m_volume->underMouse() || m_volumeSlider->underMouse()); });
}

bool PlayerControlOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_volume) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
            updateVolumeHover();
            break;
        // Only the direction counts, not how far the wheel turned: an upward turn adds 5.
        // Returning true ends the event here, so the control does not handle it as well, while
        // Enter and Leave still reach it.
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            m_state.changeVolume(wheel->angleDelta().y() > 0 ? 5 : -5);
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PlayerControlOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only crossing the limit needs a sync, for example going from 790 to 810; other resizes are
    // left to the layout. sync stores the new m_wide itself.
    const bool wide = width() > 800;
    if (wide != m_wide)
        sync();
}

void PlayerControlOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    const QColor clear(Qt::transparent);
    // The shading fades out over the top fifth and begins again at 65 percent: at a height of 1000
    // the picture stays untinted from 200 to 650.
    gradient.setColorAt(0, theme().player.overlayTop);
    gradient.setColorAt(0.2, clear);
    gradient.setColorAt(0.65, clear);
    gradient.setColorAt(1, theme().player.overlayBottom);
    painter.fillRect(rect(), gradient);
}
