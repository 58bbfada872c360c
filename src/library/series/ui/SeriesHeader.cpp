/*
 * Paints a series' backdrop and poster by hand and lays the title, stars, rating, genres and year
 * over them as child widgets. posterRect is the shared anchor: paintEvent draws the poster there
 * and placeTexts sets the text column beside it, so both have to follow a change of width, height
 * or reading direction. setArtwork just stores the addresses; the pictures are asked of
 * PosterImages while painting, and its ready signal brings another paint.
 */
#include "library/series/ui/SeriesHeader.h"

#include "core/ui/Theme.h"
#include "core/ui/artwork/PosterImages.h"
#include "core/ui/controls/StyledLabel.h"
#include "library/series/ui/SeriesPainting.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace {

// Stars painted in a fixed strip.
class StarsStrip : public QWidget
{
public:
    double rating = 0;
    StarsStrip() { setFixedSize(Theme::px(96), Theme::px(16)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SeriesPainting::stars(painter, rect(), rating, theme().library.rating, theme().color.hintText);
    }
};

} // namespace

SeriesHeader::SeriesHeader(QWidget* parent)
    : QWidget(parent)
    , m_images(new PosterImages(this))
{
    const Theme& t = theme();
    // No layout manages this box: placeTexts sets its geometry, because it has to follow a poster
    // that is painted and not a widget.
    m_texts = new QWidget(this);
    auto* column = new QVBoxLayout(m_texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::px(6));
    column->addStretch();
    m_title = new StyledLabel(QString(), t.text.headline.withWeight(800));
    m_title->setObjectName(QStringLiteral("seriesTitle"));
    m_title->setWordWrap(true);
    // Two lines of text and 4 pixels of slack, so a long name can't push the rows under it out of
    // the column.
    m_title->setMaximumHeight(m_title->fontMetrics().lineSpacing() * 2 + 4);
    column->addWidget(m_title);
    auto* ratingRow = new QHBoxLayout;
    m_starsRow = new StarsStrip;
    m_starsRow->hide();
    ratingRow->addWidget(m_starsRow);
    m_rating = new StyledLabel(QString(), t.text.label.withColor(t.library.rating).withWeight(700));
    m_rating->setObjectName(QStringLiteral("seriesRating"));
    ratingRow->addWidget(m_rating);
    ratingRow->addStretch();
    column->addLayout(ratingRow);
    m_genres = new StyledLabel(QString(), t.text.label.withColor(t.color.accent));
    m_genres->setObjectName(QStringLiteral("seriesGenres"));
    column->addWidget(m_genres);
    m_year = new StyledLabel(QString(), t.text.label);
    m_year->setObjectName(QStringLiteral("seriesYear"));
    column->addWidget(m_year);
    connect(m_images, &PosterImages::ready, this, qOverload<>(&QWidget::update));
    // Comes last because it calls placeTexts, which needs m_texts. m_wide is true already, but the
    // fixed height is still unset.
    setWide(true);
}

void SeriesHeader::setArtwork(const QString& backdropUrl, const QString& posterUrl)
{
    m_backdropUrl = backdropUrl;
    m_posterUrl = posterUrl;
    update();
}

void SeriesHeader::setStars(double rating)
{
    m_stars = rating;
    // The cast holds because the constructor stores nothing but a StarsStrip in m_starsRow.
    static_cast<StarsStrip*>(m_starsRow)->rating = rating;
    // A rating of 0 still shows five empty stars; a negative one hides the strip.
    m_starsRow->setVisible(rating >= 0);
}

void SeriesHeader::setWide(bool wide)
{
    m_wide = wide;
    setFixedHeight(Theme::px(wide ? 400 : 250));
    // The poster's size depends on m_wide, so the texts are placed here without waiting for a
    // resize.
    placeTexts();
    update();
}

// The poster keeps 24 pixels from the reading side and 20 from the bottom. In a wide header of
// 1000 by 400 it starts at x 24, y 200; in a right-to-left layout at x 856.
QRectF SeriesHeader::posterRect() const
{
    const QSizeF size = m_wide ? QSizeF(120, 180) : QSizeF(80, 120);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal x = rtl ? width() - 24 - size.width() : 24;
    return QRectF(QPointF(x, height() - 20 - size.height()), size);
}

void SeriesHeader::paintEvent(QPaintEvent*)
{
    const Theme& t = theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Asked for in device pixels, so the picture stays sharp on a scaled display.
    const QPixmap backdrop = m_images->poster(m_backdropUrl, size() * devicePixelRatioF());
    if (!backdrop.isNull())
        painter.drawPixmap(rect(), backdrop, backdrop.rect());
    else
        painter.fillRect(rect(), t.library.row);
    // The shade covers the lower end most, where the poster and the texts sit.
    QLinearGradient shade(0, 0, 0, height());
    QColor clear = t.library.detailsScreen;
    clear.setAlphaF(0);
    shade.setColorAt(0, clear);
    shade.setColorAt(1, t.library.detailsScreen);
    painter.fillRect(rect(), shade);
    const QRectF poster = posterRect();
    QPainterPath clip;
    clip.addRoundedRect(poster, 8, 8);
    const QPixmap cover = m_images->poster(m_posterUrl, (poster.size() * devicePixelRatioF()).toSize());
    if (!cover.isNull()) {
        painter.setClipPath(clip);
        painter.drawPixmap(poster, cover, QRectF(cover.rect()));
        painter.setClipping(false);
    } else {
        painter.fillPath(clip, t.library.chip);
    }
}

void SeriesHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeTexts();
    placeCorner();
}

// A change of direction moves the poster to the other side without a resize, so the placing and
// the painting are redone here.
void SeriesHeader::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        placeTexts();
        placeCorner();
        update();
    }
}

// Places the control with the size it has now and in the header's coordinates; it is neither
// resized nor reparented here.
void SeriesHeader::setCornerControl(QWidget* control, int inset)
{
    m_corner = control;
    m_cornerInset = inset;
    placeCorner();
}

void SeriesHeader::placeCorner()
{
    if (!m_corner)
        return;
    // Computed for left-to-right, then mirrored by visualRect: a control 40 wide with inset 16 in
    // a header 1000 wide lands at x 16, or at x 944 in a right-to-left layout.
    const QRect leading(QPoint(m_cornerInset, m_cornerInset), m_corner->size());
    m_corner->move(QStyle::visualRect(layoutDirection(), rect(), leading).topLeft());
}

void SeriesHeader::placeTexts()
{
    const QRectF poster = posterRect();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int left = rtl ? 24 : int(poster.right()) + 20;
    const int right = rtl ? int(poster.left()) - 20 : width() - 24;
    // The texts end where the poster ends and may rise above its top: the poster of a narrow window is shorter
    // than a two-line title with the lines under it, which squeezed into its height would be cut. The column's
    // leading stretch keeps short texts down beside the poster.
    const int top = Theme::px(16);
    m_texts->setGeometry(left, top, qMax(80, right - left), qMax(int(poster.height()), int(poster.bottom()) - top));
}
