/*
 * Paints a text over a limited number of lines and shortens the last one when more text is left
 * than fits. lines() does the wrapping, and both heightForWidth() and paintEvent() call it, so the
 * height asked of a layout matches what is painted at that width. Nothing is cached: each call
 * lays the text out anew from m_text and the widget's font.
 */
#include "playback/ui/controls/PlayerElidedLabel.h"

#include <QPainter>
#include <QTextLayout>

// The limit is raised to at least 1, so lines() has a last line to shorten even when 0 is passed.
PlayerElidedLabel::PlayerElidedLabel(const TextStyle& style, int maxLines, QWidget* parent)
    : QWidget(parent)
    , m_maxLines(std::max(1, maxLines))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextStyle(style);
    setSizePolicy(QSizePolicy::Expanding, maxLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
}

void PlayerElidedLabel::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void PlayerElidedLabel::setTextStyle(const TextStyle& style)
{
    m_style = style;
    // All measuring and painting goes through font(), so the style's font must become the widget's
    // own; paintEvent() takes only the colour from m_style.
    setFont(style.font(font()));
    updateGeometry();
    update();
}

void PlayerElidedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QSize PlayerElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return { metrics.horizontalAdvance(m_text) + 2, metrics.height() * (m_maxLines > 1 ? 1 : 1) };
}

QSize PlayerElidedLabel::minimumSizeHint() const
{
    return { 0, QFontMetrics(font()).height() };
}

int PlayerElidedLabel::heightForWidth(int width) const
{
    // An empty text yields no lines but still takes the height of one.
    return std::max<qsizetype>(1, lines(width).size()) * QFontMetrics(font()).height();
}

QStringList PlayerElidedLabel::lines(int width) const
{
    QStringList result;
    if (m_text.isEmpty() || width <= 0)
        return result;
    const QFontMetrics metrics(font());
    // Line breaks of the text are kept.
    QString text = m_text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    layout.beginLayout();
    while (result.size() < m_maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        QString part = text.mid(line.textStart(), line.textLength());
        // The last permitted line takes the whole remainder, not just its own part, so that
        // elidedText() can see it is too long. simplified() turns later breaks into spaces: "a",
        // "b" and "c" on separate lines with a limit of 2 give "a" and "b c".
        if (result.size() == m_maxLines - 1 && line.textStart() + line.textLength() < text.size())
            part = metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
        part.remove(QChar::LineSeparator);
        result << part.trimmed();
    }
    layout.endLayout();
    return result;
}

void PlayerElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_style.color);
    painter.setFont(font());
    const QStringList shown = lines(width());
    const int lineHeight = QFontMetrics(font()).height();
    const int total = int(shown.size()) * lineHeight;
    // Without AlignTop the block is centred: two lines of 18 in a height of 50 start at 7.
    int y = (m_alignment & Qt::AlignTop) ? 0 : (height() - total) / 2;
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    for (const QString& line : shown) {
        painter.drawText(QRect(0, y, width(), lineHeight), int(horizontal | Qt::AlignVCenter), line);
        y += lineHeight;
    }
}
