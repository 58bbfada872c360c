#include "shell/ui/kit/LineLabel.h"

#include "shell/ui/kit/ElideLines.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace {

// A line as wide as a plain label lays out a text that does not wrap.
constexpr qreal unwrappedLineWidth = 0x01000000;

} // namespace

LineLabel::LineLabel(const QString& text, const TextStyle& style, QWidget* parent)
    : StyledLabel(text, style, parent)
{
}

LineLabel::~LineLabel() = default;

bool LineLabel::drawsItself() const
{
    const QString& shown = text();
    // An empty text is no text to a plain label (it sizes itself as a character's room), and tabs, carriage
    // returns and a selectable or wrapped text take paths of their own there.
    if (shown.isEmpty() || textFormat() != Qt::PlainText || wordWrap() || margin() != 0 || indent() > 0
        || frameWidth() != 0 || !pixmap().isNull() || buddy()
        || (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)))
        return false;
    return std::none_of(shown.cbegin(), shown.cend(),
        [](QChar c) { return c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QChar(0x9c); });
}

void LineLabel::layOut() const
{
    if (m_layout && m_laidText == text() && m_laidFont == font())
        return;
    m_laidText = text();
    m_laidFont = font();
    QString lines = m_laidText;
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // Laid out for this widget, as a painter on it and its font metrics see the font.
    m_layout = std::make_unique<QTextLayout>(lines, m_laidFont, const_cast<LineLabel*>(this));
    // The shaped glyphs are kept for the paints to come.
    m_layout->setCacheEnabled(true);
    QTextOption option;
    option.setTextDirection(m_laidText.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    m_layout->setTextOption(option);
    const LaidLines laid = layOutLines(*m_layout, unwrappedLineWidth, QFontMetricsF(m_laidFont, this).leading());
    m_width = laid.widest;
    m_height = laid.height;
}

QSize LineLabel::sizeHint() const
{
    if (!drawsItself())
        return StyledLabel::sizeHint();
    // Polishing may give the label another font.
    ensurePolished();
    layOut();
    const QMargins margins = contentsMargins();
    const QSize text(int(std::ceil(m_width)), int(std::ceil(m_height)));
    return (text + QSize(margins.left() + margins.right(), margins.top() + margins.bottom())).expandedTo(minimumSize());
}

QSize LineLabel::minimumSizeHint() const
{
    // A text that does not wrap needs all of its lines' room.
    return drawsItself() ? sizeHint() : StyledLabel::minimumSizeHint();
}

int LineLabel::heightForWidth(int width) const
{
    return drawsItself() ? sizeHint().height() : StyledLabel::heightForWidth(width);
}

void LineLabel::paintEvent(QPaintEvent* event)
{
    if (!drawsItself() || !isEnabled()) {
        StyledLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    layOut();
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    const QRectF box = contentsRect();
    const Qt::LayoutDirection direction = m_laidText.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const Qt::Alignment align = QStyle::visualAlignment(direction, alignment());
    qreal top = 0;
    if (align & Qt::AlignBottom)
        top = box.height() - m_height;
    else if (align & Qt::AlignVCenter)
        top = (box.height() - m_height) / 2;
    qreal left = 0;
    if (align & Qt::AlignRight)
        left = box.width() - m_width;
    else if (align & Qt::AlignHCenter)
        left = (box.width() - m_width) / 2;
    // A text larger than the label is cut at its edges.
    if (!box.contains(QRectF(box.x() + left, box.y() + top, m_width, m_height)))
        painter.setClipRect(box, Qt::IntersectClip);
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        qreal x = 0;
        if (align & Qt::AlignRight)
            x = box.width() - line.horizontalAdvance();
        else if (align & Qt::AlignHCenter)
            x = (box.width() - line.horizontalAdvance()) / 2;
        line.draw(&painter, QPointF(box.x() + x, box.y() + top));
    }
}
