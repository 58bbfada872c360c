#include "shell/ui/kit/PosterFace.h"

#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/controls/BoxFrame.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace {

QColor faint(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// The rating on a dark pill: its size is that of its text and a small padding.
class RatingBadge : public QWidget
{
public:
    RatingBadge(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
    {
        setFont(theme().text.label.withSize(11).withWeight(700).font(font()));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // Measured as a label measures its one line.
        m_textSize = QFontMetrics(font()).boundingRect(QRect(0, 0, 2000, 2000), 0, m_text).size();
        setFixedSize(m_textSize + QSize(padding.left() + padding.right(), padding.top() + padding.bottom()));
    }

    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        BoxFrame::paintBox(
            painter, QRectF(rect()), BoxStyle { faint(theme().color.black, 190 / 255.0), Qt::transparent, 0, 8, {} });
        painter.setPen(theme().color.lightText);
        const int direction = m_text.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
        painter.drawText(QRect(QPoint(padding.left(), padding.top()), m_textSize), Qt::AlignCenter | direction, m_text);
    }

private:
    static constexpr QMargins padding { 6, 2, 6, 2 };
    QString m_text;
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
        m_badge = new RatingBadge(QStringLiteral("★ ") + *badge, this);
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
