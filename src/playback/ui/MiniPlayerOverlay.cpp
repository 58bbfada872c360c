/*
 * Builds the small floating player window: the picture at the bottom, a layer of controls above
 * it, and mouse handling that tells a drag of the window from a tap. Reports from the player are
 * stored in the position, duration and playing members, and sync() copies these to the widgets.
 * Buttons act the other way, starting player commands without waiting for them or asking the
 * owning MiniPlayer to close or expand. Visibility of the controls and their hide timer change
 * together in setControlsShown(), whether the cause is a tap, the keyboard focus or the timer
 * itself.
 */
#include "playback/ui/MiniPlayerOverlay.h"

#include "core/ui/AppIcon.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/window/AppWindow.h"
#include "platform/Spawn.h"
#include "playback/player/PlayerBackend.h"
#include "playback/screen/PlayerOptionLists.h"
#include "playback/ui/MiniPlayer.h"
#include "playback/ui/MpvVideoWidget.h"
#include "playback/ui/controls/PlayerControlButton.h"
#include "playback/ui/controls/PlayerElidedLabel.h"
#include "playback/ui/controls/PlayerSeekBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

using std::chrono::milliseconds;

namespace {

constexpr int radius = 14;
constexpr milliseconds firstHide { 3000 };
constexpr milliseconds tapHide { 4000 };
constexpr milliseconds seekStep { 10000 };
// Compared with the sum of the horizontal and vertical distance: 3 right and 3 down makes 6 and
// starts a drag, 3 and 2 is still a tap.
constexpr double dragThreshold = 6;

// A round translucent button of the mini player: a symbol on dark black. It takes the focus from the keyboard only
// (a click leaves the focus where it was on the page), shows the accent ring and symbol while focused, and acts on
// a click, Select, Enter or Space.
class RoundButton : public FocusableTile
{
public:
    RoundButton(AppIcon icon, int symbol, int diameter, std::function<void()> onTap)
        : m_icon(new IconView(icon, symbol, theme().player.symbol))
    {
        TileStyle style = PlayerControlButton::buttonStyle();
        // Half the diameter as radius turns the square tile into a circle, for example 14 for a
        // button of 28.
        style.box = BoxStyle {}.withFill(theme().player.miniButton).withRadius(diameter / 2.0);
        setTileStyle(style);
        setFixedSize(diameter, diameter);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setOnTap(std::move(onTap));
        auto* content = new QWidget;
        // Lets the mouse reach the tile itself, which handles the tap, instead of the content
        // lying over it.
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* box = new QVBoxLayout(content);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(m_icon, 0, Qt::AlignCenter);
        setContent(content);
        connect(this, &FocusableTile::focusedChanged, this,
            [this](bool focused) { m_icon->setColor(focused ? theme().color.accent : theme().player.symbol); });
    }
    void setIcon(AppIcon icon) { m_icon->setIcon(icon); }
    AppIcon icon() const { return m_icon->icon(); }

protected:
    // A press on a button is no start of a drag of the window.
    void mousePressEvent(QMouseEvent* event) override
    {
        FocusableTile::mousePressEvent(event);
        // Accepted after the base call, so that its outcome does not matter. An ignored press
        // would travel up to the overlay and set m_pressAt there.
        event->accept();
    }

private:
    IconView* m_icon;
};

} // namespace

MiniPlayerOverlay::MiniPlayerOverlay(MiniPlayer& mini, QWidget* window)
    : FloatingLayer(window)
    , m_mini(mini)
    , m_controls(new QWidget(this))
    , m_title(new PlayerElidedLabel(TextStyle { Theme::px(12), 600, 0, theme().player.symbol }, 2))
    , m_positionText(new StyledLabel(TextStyle { Theme::px(10), 500, 0, theme().player.softText }))
    , m_durationText(new StyledLabel(TextStyle { Theme::px(10), 500, 0, theme().player.softText }))
    , m_progress(new PlayerSeekBar)
{
    setObjectName(QStringLiteral("MiniPlayerOverlay"));
    setFixedSize(windowWidth, windowHeight);
    setFocusPolicy(Qt::NoFocus);
    // Mouse events the overlay leaves alone end here and do not reach the page underneath, which
    // belongs to its parent window.
    setAttribute(Qt::WA_NoMousePropagation);

    if (MpvVideoWidget* video = mini.videoView()) {
        m_video = video;
        // Changing the parent hides a widget, hence the show() below. The picture is lowered
        // beneath the controls and ignores the mouse, so that presses on it arrive at the overlay
        // for dragging and tapping.
        video->setParent(this);
        video->setAttribute(Qt::WA_TransparentForMouseEvents);
        video->setGeometry(rect());
        video->lower();
        video->show();
    }

    m_close = new RoundButton(AppIcon::close, 15, 28, [this] { closeMini(); });
    m_expand = new RoundButton(AppIcon::openInFull, 15, 28, [this] { expandMini(); });
    m_back10 = new RoundButton(AppIcon::replay10, 20, 36, [this] { seekBy(-seekStep); });
    m_playPause = new RoundButton(AppIcon::pause, 28, 46, [this] { togglePlaying(); });
    m_forward10 = new RoundButton(AppIcon::forward10, 20, 36, [this] { seekBy(seekStep); });
    // The bar only displays progress here. A press on it falls through to the overlay and can
    // start a drag.
    m_progress->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_progress->setFixedHeight(Theme::px(10));

    auto* column = new QVBoxLayout(m_controls);
    column->setContentsMargins(Theme::px(8), Theme::px(8), Theme::px(8), Theme::px(6));
    column->setSpacing(Theme::px(2));
    auto* top = new QHBoxLayout;
    top->addWidget(m_close);
    top->addStretch(1);
    top->addWidget(m_expand);
    column->addLayout(top);
    auto* transportRow = new QWidget;
    // Back stays on the left and forward on the right even when the application's layout runs
    // right to left. The progress row is fixed in the same way.
    transportRow->setLayoutDirection(Qt::LeftToRight);
    auto* transport = new QHBoxLayout(transportRow);
    transport->setContentsMargins(0, 0, 0, 0);
    transport->setSpacing(Theme::px(14));
    transport->addStretch(1);
    transport->addWidget(m_back10, 0, Qt::AlignVCenter);
    transport->addWidget(m_playPause, 0, Qt::AlignVCenter);
    transport->addWidget(m_forward10, 0, Qt::AlignVCenter);
    transport->addStretch(1);
    column->addWidget(transportRow, 1);
    m_title->setAlignment(Qt::AlignLeading | Qt::AlignBottom);
    column->addWidget(m_title);
    auto* progressRow = new QWidget;
    progressRow->setLayoutDirection(Qt::LeftToRight);
    auto* progress = new QHBoxLayout(progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(Theme::px(6));
    progress->addWidget(m_positionText);
    progress->addWidget(m_progress, 1);
    progress->addWidget(m_durationText);
    column->addWidget(progressRow);
    m_controls->setGeometry(rect());
    m_controls->installEventFilter(this);

    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] { setControlsShown(false); });
    // The controls stay while the keyboard is on them, and hide as after a tap once it leaves.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        // The signal comes for every focus change in the application. Only a step into or out of
        // the overlay counts; without this check, moving between widgets of the page would bring
        // the controls up again and again.
        const bool focused = holdsFocus();
        if (focused == m_keyboardInside)
            return;
        m_keyboardInside = focused;
        setControlsShown(true, focused ? std::nullopt : std::optional<milliseconds>(tapHide));
    });

    if (PlayerBackend* player = mini.player()) {
        // The signals report later changes only, so the values the player already has are read
        // once at the start.
        m_position = player->position();
        m_duration = player->duration();
        connect(player, &PlayerBackend::playingChanged, this, [this](bool playing) {
            m_playing = playing;
            sync();
        });
        connect(player, &PlayerBackend::positionChanged, this, [this](milliseconds position) {
            m_position = position;
            sync();
        });
        connect(player, &PlayerBackend::durationChanged, this, [this](milliseconds duration) {
            m_duration = duration;
            sync();
        });
    }
    m_title->setText(mini.title());
    // The window keeps it above the pages pushed later.
    if (auto* app = qobject_cast<AppWindow*>(window)) {
        connect(&app->navigator(), &Navigator::topChanged, this, [this] { raise(); });
    }
    placeInWindow();
    // Needs the finished controls and timer, so it comes after the setup above. The controls show
    // for 3 seconds at first, against 4 after a tap.
    setControlsShown(true, firstHide);
    sync();
}

QString MiniPlayerOverlay::timeText() const
{
    return m_positionText->text() + QStringLiteral(" / ") + m_durationText->text();
}

bool MiniPlayerOverlay::takeFocus()
{
    // Shown first, because a button in a hidden layer cannot take the keyboard focus at once.
    setControlsShown(true);
    m_playPause->setFocus(Qt::OtherFocusReason);
    return true;
}

void MiniPlayerOverlay::setControlsShown(bool shown, std::optional<milliseconds> hideAfter)
{
    m_controlsShown = shown;
    // Stopped on every call, so that a delay from an earlier tap cannot hide controls that have
    // since been shown for longer or without a limit.
    m_hideTimer.stop();
    if (shown && hideAfter)
        m_hideTimer.start(*hideAfter);
    m_controls->setVisible(shown);
    update();
}

void MiniPlayerOverlay::sync()
{
    // The cast holds because the constructor creates m_playPause as a RoundButton; a different
    // type there would break it.
    static_cast<RoundButton*>(m_playPause)->setIcon(m_playing ? AppIcon::pause : AppIcon::play);
    m_positionText->setText(PlayerOptionLists::formatPlayerTime(m_position));
    m_durationText->setText(PlayerOptionLists::formatPlayerTime(m_duration));
    // A duration below 1 ms counts as not known and gives an empty bar, which also avoids dividing
    // by zero. Otherwise 30 s of 120 s gives 0.25, and a position past the end is held at 1.
    m_progress->setValue(m_duration < milliseconds(1)
            ? 0.0
            : std::clamp(double(m_position.count()) / double(m_duration.count()), 0.0, 1.0));
}

void MiniPlayerOverlay::placeInWindow()
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    // Only the first call picks the starting corner, at the bottom right. Later calls keep the
    // place the user dragged the window to.
    if (!m_positioned) {
        m_positioned = true;
        move(window->width() - windowWidth - 12, window->height() - windowHeight - 100);
    }
    // A move by nothing still applies the limits, which brings the overlay back inside a window
    // that has become smaller.
    moveBy(QPointF(0, 0));
}

void MiniPlayerOverlay::moveBy(QPointF delta)
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    // The inner max keeps the upper limit from falling below 0, as std::clamp requires, when the
    // window is smaller than the overlay; it then sits at 0. From x = 5, a delta of -9 would give
    // -4 and ends at 0.
    const int left = std::clamp(int(x() + delta.x()), 0, std::max(0, window->width() - windowWidth));
    const int top = std::clamp(int(y() + delta.y()), 0, std::max(0, window->height() - windowHeight));
    move(left, top);
}

void MiniPlayerOverlay::seekBy(milliseconds delta)
{
    PlayerBackend* player = m_mini.player();
    if (!player)
        return;
    // Counts from the last position the player reported. Going back 10 s from 4 s gives -6 s,
    // which is raised to 0; no upper limit is applied here.
    spawn(player->seek(std::max(milliseconds(0), m_position + delta)), QStringLiteral("player.mini"));
}

void MiniPlayerOverlay::togglePlaying()
{
    PlayerBackend* player = m_mini.player();
    if (!player)
        return;
    spawn(m_playing ? player->pause() : player->play(), QStringLiteral("player.mini"));
    // Flipped at once, so that the symbol changes without waiting for the command. It must come
    // after the choice between pause and play above, and the next playingChanged report overwrites
    // it.
    m_playing = !m_playing;
    sync();
}

void MiniPlayerOverlay::closeMini()
{
    // Runs inside a tap on one of the overlay's own buttons. That works because MiniPlayer hides
    // the overlay and deletes it later from the event loop, not during this call; expanding relies
    // on the same.
    m_mini.close();
}

void MiniPlayerOverlay::expandMini()
{
    m_mini.expand();
}

void MiniPlayerOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    // The mask cuts the corners off the whole widget, children included, which rounding the
    // painted box alone would not do to the picture.
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void MiniPlayerOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    BoxFrame::paintBox(painter, rect(), BoxStyle { Qt::black, theme().player.dimmed, 1, radius, {} });
}

bool MiniPlayerOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The layer of the controls paints the shade over the picture (the picture is a native surface where
    // OpenGL exists, which a parent's painting cannot cover).
    if (watched == m_controls && event->type() == QEvent::Paint) {
        QPainter painter(m_controls);
        painter.fillRect(m_controls->rect(), theme().player.miniShade);
    }
    // The event is passed on and not consumed, so the controls layer still gets its own paint
    // event after the shade is drawn.
    return QWidget::eventFilter(watched, event);
}

void MiniPlayerOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Kept in global coordinates, because the overlay moves under the pointer and local ones would
    // shift with it.
    m_pressAt = event->globalPosition();
    m_dragging = false;
    event->accept();
}

void MiniPlayerOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressAt)
        return;
    const QPointF delta = event->globalPosition() - *m_pressAt;
    // The press point stays put below the threshold, so small steps add up: two moves of 3 pixels
    // in one direction start the drag. Once dragging, the distance no longer matters.
    if (!m_dragging && delta.manhattanLength() < dragThreshold)
        return;
    m_dragging = true;
    moveBy(delta);
    // Each step is measured from the previous one, as moveBy() adds the delta to the current
    // place. Keeping the first point would add the same distance again with every move.
    m_pressAt = event->globalPosition();
}

void MiniPlayerOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressAt)
        return;
    m_pressAt.reset();
    event->accept();
    // The end of a drag must not count as a tap, or each move of the window would also switch the
    // controls.
    if (m_dragging) {
        m_dragging = false;
        return;
    }
    const bool show = !m_controlsShown;
    // Hiding the controls under the keyboard's focus first gives that focus back to the page.
    if (!show && holdsFocus()) {
        if (auto* app = qobject_cast<AppWindow*>(parentWidget()))
            app->returnFromFloatingLayer();
    }
    // A tap that shows the controls gives them 4 seconds; one that hides them needs no timer.
    setControlsShown(show, show ? std::optional<milliseconds>(tapHide) : std::nullopt);
}
