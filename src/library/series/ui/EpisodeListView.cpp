/*
 * Draws episodes as rows and lets keys and mouse play one or reach its record control. The model
 * holds only a row count; the delegate and the input handlers ask lookOf for what a row shows, so
 * a page whose data has changed calls setRows again. Each row has two focus spots, the row itself
 * and its control, told apart by m_controlFocused together with the current index. Actions leave
 * as signals for the page to carry out. The list asks for the height of all its rows and leaves
 * scrolling to an enclosing scroll area.
 */
#include "library/series/ui/EpisodeListView.h"

#include "core/ui/Theme.h"
#include "core/ui/focus/TvKeys.h"
#include "library/series/ui/SeriesPainting.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// A model of row numbers only: the looks come from the page through the view.
class RowCountModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    int rows = 0;
    // A reset makes the view forget its current index, so setRows puts it back afterwards.
    void reset(int count)
    {
        beginResetModel();
        rows = count;
        endResetModel();
    }
    void refresh()
    {
        // With no rows the range would run from an invalid index to row -1.
        if (rows > 0)
            Q_EMIT dataChanged(index(0), index(rows - 1));
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(index.row()) : QVariant();
    }
};

// The blank strip below each row. It is part of the item's height, so the delegate's size hint,
// its painting and the list's own height must all count it.
int gap()
{
    return Theme::px(6);
}

int controlWidth()
{
    return Theme::px(96);
}

} // namespace

class EpisodeRowDelegate : public QStyledItemDelegate
{
public:
    explicit EpisodeRowDelegate(EpisodeListView* view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The height is the same for each row, which setUniformItemSizes relies on. The width is
        // only a nominal value, as rows in a vertical list stretch to the viewport.
        return QSize(100, m_view->m_rowHeight + gap());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Theme& t = theme();
        const EpisodeRowLook look = m_view->lookOf(index.row());
        const bool focusedRow = m_view->hasFocus() && m_view->currentIndex() == index;
        // Focus is drawn either around the whole row or around the control, never both.
        const bool rowFocus = focusedRow && !m_view->m_controlFocused;
        const bool controlFocus = focusedRow && m_view->m_controlFocused;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The gap is left free at the bottom, and 1 px on each side makes room for the outer half
        // of the 2 px focus outline. A 60 px row with a 6 px gap has a 66 px cell and a 58 px box.
        const QRectF box = QRectF(option.rect).adjusted(1, 1, -1, -gap() - 1);
        QPainterPath shape;
        shape.addRoundedRect(box, 10, 10);
        QColor fill = t.library.row;
        if (look.current)
            fill = QColor::fromRgbF(t.color.accent.redF(), t.color.accent.greenF(), t.color.accent.blueF(), 0.15);
        painter->fillPath(shape, fill);
        if (look.current) {
            QColor outline = t.color.accent;
            outline.setAlphaF(0.4);
            painter->setPen(QPen(outline, 1));
            painter->drawPath(shape);
        }
        const bool rtl = m_view->layoutDirection() == Qt::RightToLeft;
        // Leading square.
        const qreal square = 36;
        // The painter works in plain left-to-right coordinates, so the delegate mirrors positions
        // itself: the square sits 12 px in from the right edge in a right-to-left layout, from the
        // left edge otherwise.
        const QRectF lead(
            rtl ? box.right() - 12 - square : box.left() + 12, box.center().y() - square / 2, square, square);
        QPainterPath leadShape;
        leadShape.addRoundedRect(lead, 8, 8);
        // A finished episode shows a check in place of its number.
        if (look.watched) {
            QColor faint = t.library.watched;
            faint.setAlphaF(0.15);
            painter->fillPath(leadShape, faint);
            SeriesPainting::check(*painter, lead.adjusted(6, 6, -6, -6), t.library.watched);
        } else {
            painter->fillPath(leadShape, t.library.chip);
            QFont font = t.text.label.font(painter->font());
            font.setPixelSize(Theme::px(14));
            font.setWeight(QFont::Bold);
            painter->setFont(font);
            painter->setPen(look.current ? t.color.accent : t.color.mutedText);
            painter->drawText(lead, Qt::AlignCenter, look.number);
        }
        // Trailing: the record control, then the play mark.
        const QRectF play(rtl ? box.left() + 12 : box.right() - 12 - 28, box.center().y() - 14, 28, 28);
        // controlRect covers the full cell; the adjustment trims it to the same top and bottom as
        // the box. Asking the view for it keeps the drawn control where mouse clicks are tested.
        const QRectF control = QRectF(m_view->controlRect(option.rect)).adjusted(0, 1, 0, -gap() - 1);
        if (controlFocus) {
            painter->setPen(QPen(t.color.white, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(control.adjusted(2, 6, -2, -6), 8, 8);
        }
        const QRectF mark(
            rtl ? control.right() - 34 : control.left() + control.width() - 34, box.center().y() - 11, 22, 22);
        switch (look.trailing) {
        case EpisodeRowLook::Trailing::saved:
            SeriesPainting::checkCircle(*painter, mark, t.library.watched);
            break;
        case EpisodeRowLook::Trailing::recording: {
            // The angle comes from the view's timer, which runs only while some recording has no
            // positive fraction yet.
            SeriesPainting::recordingRing(*painter, mark, look.recordingFraction, m_view->m_angle, t.color.accent);
            QFont font = t.text.caption.font(painter->font());
            painter->setFont(font);
            painter->setPen(t.color.accent);
            const QRectF textRect = rtl ? QRectF(mark.right() + 4, box.top(), 50, box.height())
                                        : QRectF(mark.left() - 54, box.top(), 50, box.height());
            painter->drawText(textRect, (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute | Qt::AlignVCenter,
                look.progressText);
            break;
        }
        case EpisodeRowLook::Trailing::record:
            SeriesPainting::recordDot(*painter, mark, t.color.mutedText);
            break;
        }
        SeriesPainting::playCircle(*painter, play, look.current ? t.library.play : t.color.accent, false);
        // Title and its line.
        const qreal textLeft = rtl ? control.right() + 8 : lead.right() + 12;
        const qreal textRight = rtl ? lead.left() - 12 : control.left() - 8;
        const QRectF textBox(textLeft, box.top() + 8, textRight - textLeft, box.height() - 16);
        QFont titleFont = t.text.body.font(painter->font());
        titleFont.setPixelSize(Theme::px(13));
        painter->setFont(titleFont);
        painter->setPen(look.current ? t.color.accent : t.color.lightText);
        // Absolute: the painter would mirror the side once more in a right-to-left view.
        const Qt::Alignment side = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
        // A lone title gets the full height and is centred; with a second line it gets 55 percent
        // and sits at the bottom of that part. In a 58 px box the text area is 42 px high, so the
        // title takes about 23 px and the second line about 17 px after a 2 px space.
        const qreal titleHeight
            = look.subtitle.isEmpty() && !look.nowBadge ? textBox.height() : textBox.height() * 0.55;
        painter->drawText(QRectF(textBox.left(), textBox.top(), textBox.width(), titleHeight),
            side | (look.subtitle.isEmpty() && !look.nowBadge ? Qt::AlignVCenter : Qt::AlignBottom),
            painter->fontMetrics().elidedText(look.title, Qt::ElideRight, int(textBox.width())));
        if (!look.subtitle.isEmpty() || look.nowBadge) {
            QFont small = t.text.caption.font(painter->font());
            painter->setFont(small);
            painter->setPen(t.color.mutedText);
            const QRectF line(
                textBox.left(), textBox.top() + titleHeight + 2, textBox.width(), textBox.height() - titleHeight - 2);
            painter->drawText(line, side | Qt::AlignTop, look.subtitle);
            if (look.nowBadge) {
                // The badge follows the subtitle, so the subtitle and one blank are measured, with
                // the small font already set on the painter. An empty subtitle leaves just the
                // blank before the badge.
                const int advance = painter->fontMetrics().horizontalAdvance(look.subtitle + u' ');
                const QRectF badge(rtl ? line.right() - advance - 34 : line.left() + advance, line.top(), 34, 15);
                QPainterPath badgeShape;
                badgeShape.addRoundedRect(badge, 4, 4);
                painter->fillPath(badgeShape, t.library.play);
                painter->setPen(t.color.white);
                QFont bold = small;
                bold.setWeight(QFont::Bold);
                bold.setPixelSize(Theme::px(10));
                painter->setFont(bold);
                painter->drawText(badge, Qt::AlignCenter, QStringLiteral("NOW"));
            }
        }
        // The resume bar along the bottom edge.
        if (look.watchBar >= 0) {
            const QRectF track(box.left() + 6, box.bottom() - 4, box.width() - 12, 3);
            painter->fillRect(track, t.library.track);
            // Keeps the played part inside the track: 1.3 fills it completely instead of running
            // past its end.
            const qreal share = std::clamp(look.watchBar, 0.0, 1.0);
            // In a right-to-left layout the played part grows from the right edge.
            const QRectF played = rtl
                ? QRectF(track.right() - track.width() * share, track.top(), track.width() * share, 3)
                : QRectF(track.left(), track.top(), track.width() * share, 3);
            painter->fillRect(played, t.library.play);
        }
        // Drawn last, so that the outline lies over the fill and the resume bar.
        if (rowFocus) {
            painter->setPen(QPen(t.color.accent, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(shape);
        }
        // The view uses one painter for many rows; without the restore, this row's pen, brush and
        // font would carry over to the next.
        painter->restore();
    }

private:
    EpisodeListView* m_view;
};

EpisodeListView::EpisodeListView(QWidget* parent)
    : QListView(parent)
    , m_model(new RowCountModel(this))
    , m_spin(new QTimer(this))
{
    setObjectName(QStringLiteral("episodeList"));
    setModel(m_model);
    setItemDelegate(new EpisodeRowDelegate(this));
    setUniformItemSizes(true);
    // Nothing is ever selected; the highlighted row is the current index while the list has the
    // focus.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // The fixed height takes sizeHint as it is, which is the height of all rows together.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spin->setInterval(60);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // A turn of 360 in steps of 18 takes 20 ticks of 60 ms, so 1.2 seconds.
        m_angle = (m_angle + 18) % 360;
        viewport()->update();
    });
}

void EpisodeListView::setRows(int rows, RowLook look)
{
    // Stored before the model changes, because restoring the current row and repainting may
    // already ask for the new looks.
    m_look = std::move(look);
    // Valid because the constructor makes m_model a RowCountModel.
    auto* model = static_cast<RowCountModel*>(m_model);
    // The model is reset only when the count changes, since a reset loses the current row. That
    // row is then restored as far as it exists: from row 7, a list of 5 rows goes to row 4. An
    // equal count only announces changed data.
    if (model->rows != rows) {
        const int current = currentIndex().isValid() ? currentIndex().row() : 0;
        model->reset(rows);
        if (rows > 0)
            setCurrentIndex(model->index(std::min(current, rows - 1)));
        updateGeometry();
    } else {
        model->refresh();
    }
    bool spinning = false;
    // The search ends at the first recording without a positive fraction, as one is enough to need
    // the animation.
    for (int row = 0; row < rows && !spinning; ++row) {
        const EpisodeRowLook rowLook = m_look(row);
        spinning = rowLook.trailing == EpisodeRowLook::Trailing::recording && rowLook.recordingFraction <= 0;
    }
    // A running timer is not started again: start() would begin its interval anew, and frequent
    // updates could keep it from ever firing.
    if (spinning && !m_spin->isActive())
        m_spin->start();
    else if (!spinning)
        m_spin->stop();
    viewport()->update();
}

void EpisodeListView::setRowHeight(int height)
{
    m_rowHeight = Theme::px(height);
    // The delegate's size hint depends on m_rowHeight, so the items must be laid out again before
    // the list reports its new height.
    doItemsLayout();
    updateGeometry();
}

void EpisodeListView::focusRow(int row)
{
    // A row outside the list is ignored, and the focus stays where it was.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Focus arriving from the page starts on the row itself, so the first activation plays instead
    // of recording.
    m_controlFocused = false;
    setCurrentIndex(m_model->index(row));
    setFocus(Qt::OtherFocusReason);
}

QSize EpisodeListView::sizeHint() const
{
    // With 10 rows of 60 px and a 6 px gap the list asks for 660 px.
    return QSize(200, m_model->rowCount() * (m_rowHeight + gap()));
}

QSize EpisodeListView::minimumSizeHint() const
{
    // The minimum equals the wanted height, so that a layout does not squeeze the list and hide
    // rows in a view without scroll bars.
    return sizeHint();
}

QRect EpisodeListView::controlRect(const QRect& rowRect) const
{
    // The 48 px must stay in step with the play mark's position in the delegate. Painting and
    // mouse clicks both use this rectangle, so a change here moves the two together.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The control sits before the play mark (12 px margin, 28 px mark, 8 px gap()).
    return rtl ? QRect(rowRect.left() + 48, rowRect.top(), controlWidth(), rowRect.height())
               : QRect(rowRect.right() - 48 - controlWidth(), rowRect.top(), controlWidth(), rowRect.height());
}

// A row that can be recorded asks for a recording, and one being recorded asks for its menu. A
// saved row has nothing to do here.
void EpisodeListView::activateControl(int row)
{
    const EpisodeRowLook look = lookOf(row);
    if (look.trailing == EpisodeRowLook::Trailing::record)
        Q_EMIT recordRequested(row);
    else if (look.trailing == EpisodeRowLook::Trailing::recording)
        Q_EMIT menuRequested(row);
}

void EpisodeListView::keyPressEvent(QKeyEvent* event)
{
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    if (TvKeys::isActivation(event)) {
        // A held key acts once: its repeats are accepted below but do nothing, so they do not
        // start playback again or reach other widgets.
        if (!event->isAutoRepeat() && m_model->rowCount() > 0) {
            if (m_controlFocused)
                activateControl(row);
            else
                Q_EMIT playRequested(row);
        }
        event->accept();
        return;
    }
    const auto direction = TvKeys::arrowDirection(event);
    if (!direction) {
        QListView::keyPressEvent(event);
        return;
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The control lies towards the end of the line, which is the right arrow in a left-to-right
    // layout and the left arrow in a right-to-left one.
    const bool towardsEnd = *direction == (rtl ? FocusDirection::left : FocusDirection::right);
    const bool towardsStart = *direction == (rtl ? FocusDirection::right : FocusDirection::left);
    // A saved row's control does nothing, so it cannot take the focus.
    if (towardsEnd && !m_controlFocused && lookOf(row).trailing != EpisodeRowLook::Trailing::saved) {
        m_controlFocused = true;
    } else if (towardsStart && m_controlFocused) {
        m_controlFocused = false;
    } else if (*direction == FocusDirection::up) {
        // Up on the first row leaves the list through a signal, and the page decides where the
        // focus goes. Down on the last row moves nothing, yet the key is still accepted.
        if (row == 0) {
            Q_EMIT leaveUp();
        } else {
            setCurrentIndex(m_model->index(row - 1));
        }
    } else if (*direction == FocusDirection::down && row + 1 < m_model->rowCount()) {
        setCurrentIndex(m_model->index(row + 1));
    }
    // The control keeps the focus while moving up and down, so several rows can be recorded in
    // turn. On reaching a saved row the focus falls back to the row itself.
    if (m_controlFocused && lookOf(currentIndex().row()).trailing == EpisodeRowLook::Trailing::saved)
        m_controlFocused = false;
    viewport()->update();
    event->accept();
}

void EpisodeListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    setCurrentIndex(index);
    // A click on a saved row's control counts as a click on the row and plays the episode.
    if (controlRect(visualRect(index)).contains(event->position().toPoint())
        && lookOf(index.row()).trailing != EpisodeRowLook::Trailing::saved)
        activateControl(index.row());
    else
        Q_EMIT playRequested(index.row());
    event->accept();
}

void EpisodeListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // Key handling and the focus outline need a current row, so the first one is taken if none is
    // set; an earlier one is kept.
    if (!currentIndex().isValid() && m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0));
    viewport()->update();
}

void EpisodeListView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    // The outline depends on hasFocus(), which the delegate reads while painting, so the rows must
    // be drawn again.
    viewport()->update();
}

void EpisodeListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    // Without the focus the page must not scroll, for instance when setRows restores the current
    // row while the user is elsewhere on the page.
    if (!current.isValid() || !hasFocus())
        return;
    // The list is as tall as its rows; the page's scroll area brings the current row into view.
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(ancestor); area && area->widget()) {
            const QRect row = visualRect(current);
            // ensureVisible expects coordinates of the scroll area's content widget, so the row's
            // centre is mapped from the viewport to it.
            const QPoint centre = viewport()->mapTo(area->widget(), row.center());
            // The margin is a full row height around the centre: for a 66 px cell, the row itself
            // and 33 px beyond it on either side come into view, so a part of the neighbouring row
            // shows too.
            area->ensureVisible(centre.x(), centre.y(), 0, row.height());
            break;
        }
    }
}
