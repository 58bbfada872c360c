#include "core/ui/controls/FocusableTile.h"

#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/focus/TvKeys.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

// The glow spreads beyond the tile. A child could not paint there, so a sibling placed just under the tile
// draws it; the tile's parent clips it as it clips the tile.
class FocusGlowHalo : public QWidget
{
public:
    explicit FocusGlowHalo(FocusableTile* tile)
        : QWidget(tile->parentWidget())
        , m_tile(tile)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void follow(qreal amount)
    {
        m_amount = amount;
        const int margin = AppStyles::shadowMargin(AppStyles::focusGlow());
        setGeometry(m_tile->geometry().adjusted(-margin, -margin, margin, margin));
        stackUnder(m_tile);
        setVisible(amount > 0 && m_tile->isVisible() && m_tile->tileStyle().ring.glow);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(m_amount);
        const int margin = AppStyles::shadowMargin(AppStyles::focusGlow());
        AppStyles::paintShadows(painter, QRectF(rect()).adjusted(margin, margin, -margin, -margin),
            m_tile->borderRadius(), AppStyles::focusGlow());
    }

private:
    FocusableTile* m_tile;
    qreal m_amount = 0;
};

// Qt sends focus events to an active window only, so a window that has not been active yet moves its focus
// silently. While it waits, this follows the window's focus and redraws the tiles that take or lose it.
class WaitingFocusWatch : public QObject
{
public:
    static void ensure(QWidget* window)
    {
        // Found by name: without a meta-object of its own, a search by type would take any child object of the
        // window (its navigator) for the watch, and no watch would ever be made.
        QWindow* handle = window->windowHandle();
        if (!handle || window->findChild<QObject*>(watchName(), Qt::FindDirectChildrenOnly))
            return;
        new WaitingFocusWatch(window, handle);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Once the window is active, focus events tell each tile.
        if (event->type() == QEvent::WindowActivate)
            deleteLater();
        return false;
    }

private:
    static QString watchName() { return QStringLiteral("waitingFocusWatch"); }

    WaitingFocusWatch(QWidget* window, QWindow* handle)
        : QObject(window)
        , m_shown(qobject_cast<FocusableTile*>(window->focusWidget()))
    {
        setObjectName(watchName());
        window->installEventFilter(this);
        connect(handle, &QWindow::focusObjectChanged, this, [this](QObject* now) {
            auto* tile = qobject_cast<FocusableTile*>(now);
            if (tile == m_shown)
                return;
            if (m_shown)
                m_shown->showWaitingFocus();
            m_shown = tile;
            if (tile)
                tile->showWaitingFocus();
        });
    }

    QPointer<FocusableTile> m_shown;
};

namespace {

// A tile with no face: only the accent ring and glow around its content.
TileStyle bareTile()
{
    TileStyle style = theme().tile;
    style.box = BoxStyle { Qt::transparent, Qt::transparent, 0, 14, {} };
    return style;
}

} // namespace

FocusableTile::FocusableTile(QWidget* parent)
    : QWidget(parent)
    , m_style(bareTile())
    , m_animation(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::StrongFocus);
    new QVBoxLayout(this);
    setTileStyle(m_style);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] {
        update();
        updateHalo();
    });
}

FocusableTile::FocusableTile(QWidget* content, Callback onTap, QWidget* parent)
    : FocusableTile(parent)
{
    setContent(content);
    m_onTap = std::move(onTap);
}

FocusableTile::~FocusableTile()
{
    delete m_halo;
}

void FocusableTile::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (content) {
        // The tile is the one focus target; focusable parts inside it would split the directional moves.
        content->setFocusPolicy(Qt::NoFocus);
        layout()->addWidget(content);
    }
}

void FocusableTile::setBorderRadius(qreal radius)
{
    m_style.box.radius = radius;
    update();
}

void FocusableTile::setTileStyle(const TileStyle& style)
{
    m_style = style;
    // The ring and its gap sit outside the face, in room the content never takes.
    const int ring = static_cast<int>(std::ceil(style.ring.width + style.ring.gap));
    layout()->setContentsMargins(ring, ring, ring, ring);
    if (style.height > 0)
        setFixedHeight(style.height);
    else if (style.minHeight > 0)
        setMinimumHeight(style.minHeight);
    update();
    updateHalo();
}

void FocusableTile::setFaceDimmed(bool dimmed)
{
    m_faceDimmed = dimmed;
    update();
}

void FocusableTile::activate()
{
    Q_EMIT tapped();
    if (m_onTap)
        m_onTap();
}

qreal FocusableTile::focusAmount() const
{
    if (m_animation->state() == QAbstractAnimation::Running)
        return m_animation->currentValue().toReal();
    return m_focused || holdsWaitingFocus() ? 1.0 : 0.0;
}

bool FocusableTile::holdsWaitingFocus() const
{
    // A tile that has had the focus before lost it to the window's deactivation; it shows it again when the
    // window comes back, as a focus change.
    if (m_focused || m_everFocused || !isVisible())
        return false;
    const QWidget* top = window();
    return top->focusWidget() == this && !top->isActiveWindow();
}

void FocusableTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const FocusRingStyle& ring = m_style.ring;
    const qreal inset = ring.width + ring.gap;
    BoxStyle face = m_style.box;
    if (m_faceDimmed && m_style.disabledFill.alpha() > 0)
        face.fill = m_style.disabledFill;
    if (face.fill.alpha() > 0 || face.frame.alpha() > 0) {
        const qreal faceInset = ring.gap > 0 ? inset : ring.width;
        BoxFrame::paintBox(painter, QRectF(rect()).adjusted(faceInset, faceInset, -faceInset, -faceInset), face);
    }
    const qreal amount = focusAmount();
    if (amount <= 0)
        return;
    const qreal width = ring.width * amount;
    painter.setPen(QPen(ring.color, width));
    painter.setBrush(Qt::NoBrush);
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const qreal radius = m_style.box.radius + ring.gap + ring.width / 2;
    painter.drawRoundedRect(box, radius, radius);
}

void FocusableTile::keyPressEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat() || !TvKeys::isActivation(event)) {
        event->ignore();
        return;
    }
    if (TvKeys::isEnter(event) && m_enterVeto && m_enterVeto()) {
        event->ignore();
        return;
    }
    event->accept();
    activate();
}

void FocusableTile::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void FocusableTile::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click) {
        event->accept();
        activate();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void FocusableTile::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The focus the window held when it first appeared is not a move: it has been drawn, or is drawn now, at once.
    const bool held = !m_everFocused && event->reason() == Qt::ActiveWindowFocusReason;
    m_everFocused = true;
    setFocusedState(true, !held);
}

void FocusableTile::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    setFocusedState(false, true);
}

void FocusableTile::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_autofocus && !m_autofocusDone) {
        m_autofocusDone = true;
        setFocus(Qt::OtherFocusReason);
    }
    if (!m_everFocused && !window()->isActiveWindow())
        watchWaitingFocus();
    updateHalo();
}

void FocusableTile::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateHalo();
}

void FocusableTile::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    updateHalo();
}

void FocusableTile::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateHalo();
}

void FocusableTile::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange) {
        delete m_halo;
        updateHalo();
    }
}

void FocusableTile::watchWaitingFocus()
{
    WaitingFocusWatch::ensure(window());
}

void FocusableTile::showWaitingFocus()
{
    update();
    updateHalo();
}

void FocusableTile::setFocusedState(bool focused, bool animated)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    m_animation->stop();
    const int duration = animated ? AppStyles::animationMs(150) : 0;
    if (duration > 0) {
        m_animation->setDirection(focused ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
        m_animation->setDuration(duration);
        m_animation->start();
    }
    update();
    updateHalo();
    Q_EMIT focusedChanged(focused);
}

void FocusableTile::updateHalo()
{
    const qreal amount = focusAmount();
    if (amount <= 0 && !m_halo)
        return;
    if (!m_halo) {
        // Made only for a tile taking the focus on screen: a tile losing it may be losing it because its window
        // is closing, and a widget made inside a parent that is going away brings the whole window down.
        if (!(m_focused || holdsWaitingFocus()) || !parentWidget() || !isVisible())
            return;
        m_halo = new FocusGlowHalo(this);
    }
    m_halo->follow(amount);
}
