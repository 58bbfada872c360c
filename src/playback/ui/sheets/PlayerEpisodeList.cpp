/*
 * Lists episode titles in a view that paints its own rows, marks the one that is playing and
 * reports the row chosen by click or key. The model answers an extra role that says whether a row
 * is the playing one, and the delegate reads it to pick symbol, weight and colour. The playing row
 * is fixed at construction, while the view's current index moves with the keys. Both ways of
 * choosing end in the chosen() signal with a row counted from 0.
 */
#include "playback/ui/sheets/PlayerEpisodeList.h"

#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/focus/TvKeys.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStringListModel>
#include <QStyledItemDelegate>

namespace {

constexpr int playingRole = Qt::UserRole + 1;

class EpisodeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The same height for each row, which setUniformItemSizes(true) in the constructor depends
        // on.
        return { option.rect.width(), PlayerEpisodeList::rowHeight };
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The view uses one painter for its rows, so pen, brush and fonts set here must not leak
        // into the next one.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect.adjusted(2, 2, -2, -2);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        // The outline needs both states: when the list loses focus, the row stays selected but is
        // drawn without it.
        const bool focused = selected && option.state.testFlag(QStyle::State_HasFocus);
        const bool playing = index.data(playingRole).toBool();
        const QColor accent = theme().color.accent;
        if (focused) {
            painter->setPen(QPen(accent, 2));
            painter->setBrush(theme().player.rowFocus);
            painter->drawRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), 10, 10);
        }
        const bool rtl = option.direction == Qt::RightToLeft;
        // The row is split into a leading box for the number or play symbol and the rest for the
        // title; right to left the two change sides.
        const int lead = Theme::px(44);
        const QRect mark = rtl ? QRect(row.right() - lead, row.top(), lead, row.height())
                               : QRect(row.left(), row.top(), lead, row.height());
        const QRect text = rtl ? row.adjusted(8, 0, -lead - 4, 0) : row.adjusted(lead + 4, 0, -8, 0);
        if (playing) {
            const int size = Theme::px(22);
            painter->drawPixmap(mark.center().x() - size / 2, mark.center().y() - size / 2,
                AppIcons::pixmap(AppIcon::playCircle, size, accent, painter->device()->devicePixelRatioF()));
        } else {
            QFont number = option.font;
            number.setPixelSize(Theme::px(14));
            number.setWeight(QFont::Medium);
            painter->setFont(number);
            painter->setPen(theme().player.softText);
            painter->drawText(mark, Qt::AlignCenter, QString::number(index.row() + 1));
        }
        QFont title = option.font;
        title.setPixelSize(Theme::px(15));
        title.setWeight(playing ? QFont::DemiBold : QFont::Normal);
        painter->setFont(title);
        painter->setPen(playing ? accent : theme().player.symbol);
        // Measured with the same font the title is drawn in, as the heavier weight of the playing
        // row is wider and has to be cut sooner.
        const QString shown
            = QFontMetrics(title).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width());
        painter->drawText(text, int(Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft)), shown);
        painter->restore();
    }
};

class EpisodeModel : public QStringListModel
{
public:
    EpisodeModel(const QStringList& titles, int current, QObject* parent)
        : QStringListModel(titles, parent)
        , m_current(current)
    {
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rows count from 0, so a current of -1, or one past the end, marks no row as playing.
        if (role == playingRole)
            return index.row() == m_current;
        return QStringListModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return QStringListModel::flags(index) & ~Qt::ItemIsEditable;
    }

private:
    int m_current;
};

} // namespace

PlayerEpisodeList::PlayerEpisodeList(const QStringList& titles, int current, QWidget* parent)
    : QListView(parent)
{
    // A view does not take ownership of its model or delegate; the parent passed to each makes
    // them go with the list.
    setModel(new EpisodeModel(titles, current, this));
    setItemDelegate(new EpisodeDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    // The start row is clamped, unlike the model's own current: with 12 titles, -1 starts at row 0
    // and 20 at row 11. With no titles the inner max() keeps the upper bound at 0, and index(0, 0)
    // is simply invalid.
    const QModelIndex start = model()->index(std::clamp(current, 0, std::max(0, int(titles.size()) - 1)), 0);
    setCurrentIndex(start);
    scrollTo(start, QAbstractItemView::PositionAtCenter);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) { Q_EMIT chosen(index.row()); });
}

int PlayerEpisodeList::currentRow() const
{
    // An invalid index has row -1, so that is the answer for an empty list.
    return currentIndex().row();
}

void PlayerEpisodeList::keyPressEvent(QKeyEvent* event)
{
    // Repeats of a held key are left out, so a key kept down does not choose over and over; they
    // end at the ignore() below.
    if (!event->isAutoRepeat() && TvKeys::hasNoModifiers(event)
        && (event->key() == Qt::Key_Select || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (currentIndex().isValid())
            Q_EMIT chosen(currentIndex().row());
        // Accepted even if there was no row to choose, so the key does not go on to the parent.
        event->accept();
        return;
    }
    // Up and Down stay in the list; the other keys go on (Back closes the sheet).
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || event->key() == Qt::Key_PageUp
        || event->key() == Qt::Key_PageDown || event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
        QListView::keyPressEvent(event);
        return;
    }
    // An ignored key event is passed on to the parent widget.
    event->ignore();
}

void PlayerEpisodeList::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // The delegate draws the outline by focus, so the rows have to be repainted when it comes, and
    // likewise when it goes.
    viewport()->update();
}

void PlayerEpisodeList::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}
