#include "shell/ui/kit/PosterFace.h"

#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/controls/BoxFrame.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

QColor faint(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// The rating's star, in units of an em of 2048 on the text's baseline: the outline and the advance the star has in
// the fallback font that used to draw it (the theme's font has no star). Drawn as a path, the badge needs no search
// for a font holding the star and no font engine of its own, both costly while the first frame of the home is made.
constexpr QPointF starOutline[] { { 133, -912 }, { 732, -912 }, { 918, -1481 }, { 1105, -912 }, { 1703, -912 },
    { 1219, -559 }, { 1405, 9 }, { 918, -343 }, { 432, 9 }, { 617, -559 } };
constexpr qreal starAdvance = 1836;
constexpr qreal starEm = 2048;

// The rating on a dark pill, after a star: its size is that of the star and the text with a small padding.
class RatingBadge : public QWidget
{
public:
    RatingBadge(const QString& rating, QWidget* parent)
        : QWidget(parent)
        , m_text(QStringLiteral("\u2605 ") + rating)
        , m_rest(m_text.mid(1))
    {
        setFont(theme().text.label.withSize(11).withWeight(700).font(font()));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // The star advances as a glyph would, in whole 64ths of a pixel.
        const qreal scale = font().pixelSize() / starEm;
        m_starAdvance = std::floor(starAdvance * scale * 64) / 64;
        m_width = m_starAdvance + QFontMetricsF(font()).horizontalAdvance(m_rest);
        // Measured as a label measures its one line.
        const int height = QFontMetrics(font()).boundingRect(QRect(0, 0, 2000, 2000), 0, m_rest).height();
        m_textSize = QSize(int(std::ceil(m_width)), height);
        setFixedSize(m_textSize + QSize(padding.left() + padding.right(), padding.top() + padding.bottom()));
    }

    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        BoxFrame::paintBox(
            painter, QRectF(rect()), BoxStyle { faint(theme().color.black, 190 / 255.0), Qt::transparent, 0, 8, {} });
        const QColor color = theme().color.lightText;
        // Centred as the line would be; the star stands where its glyph would: on the whole pixel of the baseline,
        // a quarter of a pixel at most to the left of the pen.
        const qreal left = padding.left() + (m_textSize.width() - m_width) / 2;
        const QFontMetricsF metrics(font());
        const qreal lineHeight = metrics.ascent() + metrics.descent();
        const qreal baseline = std::round(padding.top() + (m_textSize.height() - lineHeight) / 2 + metrics.ascent());
        const qreal starLeft = std::floor(left * 4) / 4;
        const qreal scale = font().pixelSize() / starEm;
        QPolygonF star;
        for (const QPointF& point : starOutline)
            star << QPointF(starLeft + point.x() * scale, baseline + point.y() * scale);
        QPainterPath path;
        path.addPolygon(star);
        path.closeSubpath();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, color);
        painter.setPen(color);
        painter.drawText(QRectF(left + m_starAdvance, padding.top(), m_width - m_starAdvance + 1, m_textSize.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextForceLeftToRight, m_rest);
    }

private:
    static constexpr QMargins padding { 6, 2, 6, 2 };
    QString m_text;
    QString m_rest; // what follows the star
    qreal m_starAdvance = 0;
    qreal m_width = 0; // of the star and the rest
    QSize m_textSize;
};

} // namespace

PosterFace::PosterFace(const QString& name, const QString& url, AppIcon fallback, int coverHeight, int nameSize,
    int decodeWidth, std::optional<QString> badge)
    : m_name(name, 2)
    , m_coverHeight(coverHeight)
{
    setFont(theme().text.label.withSize(nameSize).withWeight(600).font(font()));
    if (url.isEmpty()) {
        m_picture = new IconView(fallback, Theme::px(36), AppStyles::mutedText(), this);
    } else {
        m_picture = new ArtworkImage(url, ArtworkImage::Fit::cover, decodeWidth, this);
        m_pictureFills = true;
    }
    // Made after the picture, so that it is drawn over it.
    if (badge)
        m_badge = new RatingBadge(*badge, this);
}

QString PosterFace::shownName() const
{
    layOutName();
    return m_name.shown();
}

QRect PosterFace::nameBox() const
{
    layOutName();
    // Two lines at most, under the cover; when a small window leaves less room than the cover and the lines need,
    // the lines keep their height and rise over the cover's bottom edge instead.
    const int lines = std::min(m_name.height(), QFontMetrics(font()).lineSpacing() * 2 + 4);
    const int top = std::min(m_coverHeight + Theme::px(6), height() - lines);
    return { 0, top, width(), lines };
}

std::optional<QString> PosterFace::badgeText() const
{
    if (!m_badge)
        return std::nullopt;
    return static_cast<const RatingBadge*>(m_badge)->text();
}

void PosterFace::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    BoxFrame::paintBox(painter, QRectF(coverBox()), BoxStyle { theme().color.surface, Qt::transparent, 0, 14, {} });
    painter.setPen(AppStyles::lightText());
    m_name.draw(painter, nameBox());
}

void PosterFace::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void PosterFace::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        place();
}

void PosterFace::place()
{
    const QRect cover = coverBox();
    if (m_pictureFills) {
        m_picture->setGeometry(cover);
    } else {
        const QSize icon = m_picture->size();
        m_picture->move((cover.width() - icon.width()) / 2, (cover.height() - icon.height()) / 2);
    }
    // At the cover's top corner where the page's lines end.
    if (m_badge) {
        const int x = layoutDirection() == Qt::RightToLeft ? 0 : cover.width() - m_badge->width();
        m_badge->move(x, 0);
    }
}
