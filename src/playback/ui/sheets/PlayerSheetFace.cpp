/*
 * Paints the rounded background of a player sheet or dialog, and shows a finished face in the
 * window, moving the focus into it once the overlay is up.
 */
#include "playback/ui/sheets/PlayerSheetFace.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"

#include <QPainter>
#include <QPointer>

PlayerSheetFace::PlayerSheetFace(const QColor& fill, qreal radius, bool topCornersOnly, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
    , m_topOnly(topCornersOnly)
{
}

QCoro::Task<QVariant> PlayerSheetFace::present(
    AppWindow* window, QWidget* face, QWidget* focus, Kind kind, qreal maxHeightShare)
{
    OverlayOptions options;
    // The face keeps its own margins: the panel the user sees is the face.
    options.padding = 0;
    options.maxHeightShare = maxHeightShare;
    QPointer<QWidget> target(focus);
    QCoro::Task<QVariant> showing
        = kind == Kind::sheet ? window->showBottomSheet(face, options) : window->showDialog(face, options);
    if (target && target->isVisible())
        target->setFocus(Qt::OtherFocusReason);
    co_return co_await std::move(showing);
}

TextStyle PlayerSheetFace::titleStyle()
{
    return TextStyle { Theme::px(18), 700, 0, theme().player.symbol };
}

void PlayerSheetFace::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRectF area = rect();
    // The box is drawn longer than the widget by one radius, so its lower round corners fall
    // outside and are clipped: with radius 20 and height 400 the box ends at 420, and the visible
    // bottom edge is square.
    if (m_topOnly)
        area.adjust(0, 0, 0, m_radius);
    BoxFrame::paintBox(painter, area, BoxStyle { m_fill, Qt::transparent, 0, m_radius, {} });
}
