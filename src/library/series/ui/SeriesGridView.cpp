#include "library/series/ui/SeriesGridView.h"

#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/artwork/PosterImages.h"
#include "core/ui/controls/TextDirection.h"
#include "core/ui/focus/TvKeys.h"
#include "library/series/SeriesSort.h"
#include "library/series/ui/SeriesPainting.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <cmath>

namespace {

enum Role { nameRole = Qt::UserRole + 1, coverRole, ratingRole };

QFont nameFont(const QFont& base)
{
    QFont font = theme().text.caption.font(base);
    font.setPixelSize(Theme::px(13));
    return font;
}

// Two whole lines of the name under the poster, descenders and all, and a small gap above them.
qreal nameHeight(const QFont& font)
{
    return std::ceil(2 * QFontMetricsF(font).lineSpacing()) + 4;
}

qreal starsHeight()
{
    return qreal(Theme::px(16));
}

// The name in at most two centred lines, broken between words; a name that goes on past them ends the second
// in an ellipsis (cutting the name short to twice the width first would wrap into a third line, out of sight, and
// the name would just stop).
void drawName(QPainter& painter, const QRectF& box, const QString& name)
{
    const QFontMetricsF metrics(painter.font());
    QTextLayout layout(name, painter.font());
    QTextOption option;
    option.setTextDirection(painter.layoutDirection());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = box.top();
    for (int line = 0; line < 2; ++line) {
        QTextLine text = layout.createLine();
        if (!text.isValid())
            break;
        text.setLineWidth(box.width());
        QString part = name.mid(text.textStart(), text.textLength());
        if (line == 1 && text.textStart() + text.textLength() < name.size())
            part = metrics.elidedText(name.mid(text.textStart()), Qt::ElideRight, box.width());
        painter.drawText(
            QRectF(box.left(), y, box.width(), metrics.lineSpacing()), Qt::AlignHCenter | Qt::AlignTop, part.trimmed());
        y += metrics.lineSpacing();
    }
    layout.endLayout();
}

// Paints one tile: the poster (or a TV mark on a dark box), the stars and the name.
class SeriesTileDelegate : public QStyledItemDelegate
{
public:
    SeriesTileDelegate(PosterImages* posters, QListView* view)
        : QStyledItemDelegate(view)
        , m_posters(posters)
        , m_view(view)
    {
    }

    QSize tileSize;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return tileSize; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Theme& t = theme();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF tile = QRectF(option.rect).adjusted(2, 2, -2, -2);
        const bool focused = m_view->hasFocus() && m_view->currentIndex() == index;
        const QString rating = index.data(ratingRole).toString();
        const bool rated = !rating.isEmpty() && rating != QStringLiteral("0");
        const QFont font = nameFont(painter->font());
        const qreal nameBox = nameHeight(font);
        const QRectF posterRect(
            tile.left(), tile.top(), tile.width(), tile.height() - nameBox - (rated ? starsHeight() : 0));
        QPainterPath clip;
        clip.addRoundedRect(posterRect, 10, 10);
        const QPixmap poster = m_posters->poster(
            index.data(coverRole).toString(), posterRect.size().toSize() * m_view->devicePixelRatioF());
        if (!poster.isNull()) {
            painter->setClipPath(clip);
            painter->drawPixmap(posterRect, poster, QRectF(poster.rect()));
            painter->setClipping(false);
        } else {
            painter->fillPath(clip, t.library.chip);
            SeriesPainting::tvMark(*painter, posterRect, t.color.mutedText);
        }
        qreal y = posterRect.bottom() + 4;
        if (rated) {
            SeriesPainting::stars(*painter, QRectF(tile.left(), y, tile.width(), starsHeight() - 4),
                SeriesSort::ratingValue(rating), t.library.rating, t.color.hintText);
            y += starsHeight();
        }
        painter->setFont(font);
        painter->setPen(focused ? t.color.accent : t.color.lightText);
        // The name runs in its own script's direction, so a Latin name on an Arabic page ends in its ellipsis
        // rather than starts its last line with it; centred, its lines sit the same either way.
        const QString name = index.data(nameRole).toString();
        painter->setLayoutDirection(textDirection(name));
        drawName(*painter, QRectF(tile.left(), y, tile.width(), nameBox - 4), name);
        if (focused) {
            painter->setPen(QPen(t.color.accent, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(posterRect.adjusted(-1, -1, 1, 1), 11, 11);
        }
        painter->restore();
    }

private:
    PosterImages* m_posters;
    QListView* m_view;
};

} // namespace

void SeriesGridModel::setSeries(SeriesList series)
{
    beginResetModel();
    m_series = std::move(series);
    endResetModel();
}

int SeriesGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_series.size());
}

QVariant SeriesGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_series.size())
        return {};
    const Series& series = m_series[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case nameRole:
        return series.name;
    case coverRole:
        return series.cover;
    case ratingRole:
        return series.rating;
    default:
        return {};
    }
}

SeriesGridView::SeriesGridView(QWidget* parent)
    : PosterGridView(parent)
    , m_model(new SeriesGridModel(this))
    , m_posters(new PosterImages(this))
{
    setObjectName(QStringLiteral("seriesGrid"));
    setModel(m_model);
    setItemDelegate(new SeriesTileDelegate(m_posters, this));
    setSelectionMode(QAbstractItemView::NoSelection);
    connect(m_posters, &PosterImages::ready, viewport(), qOverload<>(&QWidget::update));
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (m_onOpen)
            m_onOpen(index.row());
    });
}

void SeriesGridView::setSeries(SeriesList series)
{
    m_model->setSeries(std::move(series));
    if (m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0));
    layoutTiles();
}

void SeriesGridView::keyPressEvent(QKeyEvent* event)
{
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    if (TvKeys::isActivation(event)) {
        if (!event->isAutoRepeat() && m_onOpen && m_model->rowCount() > 0)
            m_onOpen(row);
        event->accept();
        return;
    }
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const int key = event->key();
    const bool towardsStart = (key == Qt::Key_Left && !rightToLeft) || (key == Qt::Key_Right && rightToLeft);
    if (towardsStart && row % 6 == 0 && m_onLeaveLeft) {
        m_onLeaveLeft();
        event->accept();
        return;
    }
    if (key == Qt::Key_Up && row < columns() && m_onLeaveUp) {
        m_onLeaveUp();
        event->accept();
        return;
    }
    // An arrow with no tile that way (past the last row, say) is left unused by the list view, so the window's
    // directional focus takes it on: from the Series tab of the home, Down past the last row reaches the tab bar.
    QListView::keyPressEvent(event);
}

void SeriesGridView::setTileSize(QSize size)
{
    static_cast<SeriesTileDelegate*>(itemDelegate())->tileSize = size;
}
