/*
 * Cuts a text to a number of lines and paints it from a layout kept between paints. The label's
 * height questions and its painting both go through ElidedText::layOut, which returns at once
 * while font and width stay the same. Otherwise it cuts the text with elideLines and places the
 * resulting lines with layOutLines. ElidedText::draw uses only what the last layOut left behind,
 * so layOut has to come first.
 */
#include "shell/ui/kit/ElideLines.h"

#include "core/ui/ThemeStyles.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

QString elideLines(const QString& text, const QFont& font, int width, int maxLines)
{
    const QFontMetrics metrics(font);
    // A maxLines of zero or less still gives one line.
    if (maxLines <= 1)
        return metrics.elidedText(text, Qt::ElideRight, width);
    QTextLayout layout(text);
    layout.setFont(font);
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int consumed = 0;
    // Only the lines before the last are broken here; all the text after them goes into one elided
    // line. With maxLines 3, two lines are laid out and whatever follows the second is cut to the
    // width.
    while (lines.size() < maxLines - 1) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (consumed < text.size())
        lines.append(metrics.elidedText(text.mid(consumed).trimmed(), Qt::ElideRight, width));
    // A stretch of nothing but spaces trims to an empty string, which would show as a blank line.
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

ElidedText::ElidedText(const QString& text, int maxLines)
    : m_text(text)
    , m_maxLines(maxLines)
{
}

void ElidedText::layOut(const QFont& font, int width)
{
    width = std::max(width, 0);
    if (m_layout && width == m_width && font == m_font)
        return;
    m_font = font;
    m_width = width;
    m_shown = width > 0 ? elideLines(m_text, font, width, m_maxLines) : QString();
    // As a plain label reads its text: in the direction of the text's own script, whatever the page's, starting on
    // that side.
    const Qt::LayoutDirection direction = m_shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    m_alignRight = direction == Qt::RightToLeft;
    QString lines = m_shown;
    // QTextLayout breaks a line at the separator character, not at a line feed.
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_layout = std::make_unique<QTextLayout>(lines, font);
    // The shaped glyphs are kept for the paints to come; a layout that drops them shapes the text again each time
    // it is drawn.
    m_layout->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(direction);
    m_layout->setTextOption(option);
    m_exactHeight = layOutLines(*m_layout, width, QFontMetricsF(font).leading()).height;
    m_height = int(std::ceil(m_exactHeight));
}

LaidLines layOutLines(QTextLayout& layout, qreal lineWidth, qreal leading)
{
    LaidLines laid;
    qreal height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        height += leading;
        height = std::ceil(height);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        laid.widest = std::max(laid.widest, line.naturalTextWidth());
    }
    layout.endLayout();
    laid.height = height;
    return laid;
}

void ElidedText::draw(QPainter& painter, const QRect& box) const
{
    if (!m_layout)
        return;
    // A text taller than the box gets a negative offset here, so the clip cuts as much from its
    // top as from its bottom.
    const qreal top = box.y() + (box.height() - m_exactHeight) / 2;
    painter.save();
    painter.setFont(m_font);
    painter.setClipRect(box, Qt::IntersectClip);
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        // In a box 200 wide, a right-to-left line of 150 starts at 50.
        const qreal left = m_alignRight ? box.width() - line.horizontalAdvance() : 0;
        line.draw(&painter, QPointF(box.x() + left, top));
    }
    painter.restore();
}

ElidedLabel::ElidedLabel(const QString& text, int maxLines, const TextStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_text(text, maxLines)
    , m_color(style.color)
{
    // Set first, as the maximum height below is measured with this font.
    setFont(style.font(font()));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setMaximumHeight(QFontMetrics(font()).lineSpacing() * maxLines + 4);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString ElidedLabel::shownText() const
{
    layOut(width());
    return m_text.shown();
}

int ElidedLabel::heightForWidth(int width) const
{
    layOut(width);
    return m_text.height();
}

QSize ElidedLabel::sizeHint() const
{
    return { 0, QFontMetrics(font()).lineSpacing() };
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    // A heightForWidth call for another width may have replaced the layout, so it is brought back
    // to the real width before drawing.
    layOut(width());
    QPainter painter(this);
    painter.setPen(m_color);
    m_text.draw(painter, rect());
}
