#include "core/ui/fields/TextArea.h"

#include "core/ui/fields/LeftToRightText.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

TextArea::TextArea(const FieldStyle& style, int lines, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_lines(lines)
{
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    viewport()->setAutoFillBackground(false);
    m_face.style = style;
    applyFace();
}

void TextArea::setLabel(const QString& label)
{
    m_face.label = label;
    applyFace();
}

void TextArea::setPrefixIcon(AppIcon icon)
{
    m_face.icon = icon;
    applyFace();
}

void TextArea::setTextLeftToRight()
{
    if (m_leftToRight)
        return;
    m_leftToRight = new LeftToRightText(this, [this](Qt::LayoutDirection around) {
        m_face.direction = around;
        QTextOption option = document()->defaultTextOption();
        option.setTextDirection(Qt::LeftToRight);
        // Absolute: the edge as it is seen, whatever direction a line of text takes.
        option.setAlignment(Qt::AlignAbsolute | (around == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
        document()->setDefaultTextOption(option);
        applyFace();
    });
}

bool TextArea::event(QEvent* event)
{
    // The area's own paint event (not the viewport's) draws the box around the text.
    if (event->type() == QEvent::Paint) {
        QPainter painter(this);
        m_face.paint(painter, this, hasFocus());
        return true;
    }
    if (event->type() == QEvent::LayoutDirectionChange)
        applyFace();
    return QPlainTextEdit::event(event);
}

void TextArea::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    update();
}

void TextArea::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    update();
}

void TextArea::paintEvent(QPaintEvent* event)
{
    QPlainTextEdit::paintEvent(event);
    if (placeholderText().isEmpty() || !document()->isEmpty())
        return;
    // The hint is drawn here, not by the base class, which breaks it only between words: an example address
    // has none and ran past the box's edge. Here it takes the breaks, edge and line width its typed text would.
    const QTextBlock block = document()->firstBlock();
    const QTextLine typed = block.layout() ? block.layout()->lineAt(0) : QTextLine();
    if (!typed.isValid())
        return;
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(wordWrapMode());
    QTextLayout layout(placeholderText(), font());
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = typed.y();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(typed.width());
        line.setPosition(QPointF(typed.x(), y));
        y += line.height();
    }
    layout.endLayout();
    QPainter painter(viewport());
    painter.setPen(m_face.style.hint.color);
    layout.draw(&painter, blockBoundingGeometry(block).translated(contentOffset()).topLeft());
}

void TextArea::applyFace()
{
    m_face.applyTextLook(this);
    // The base class's own hint stays unseen: paintEvent draws it.
    QPalette palette = this->palette();
    palette.setColor(QPalette::PlaceholderText, Qt::transparent);
    setPalette(palette);
    const QMargins margins = m_face.textMargins(this);
    setViewportMargins(margins);
    // Room for the lines as the document lays them out: each a whole number of pixels high, with the document's
    // margin above and below and the pixel the scrolling keeps spare, so that the last line shows whole and no
    // scroll bar comes before the box is full.
    const int lines
        = qCeil(QFontMetricsF(font()).lineSpacing()) * m_lines + 2 * qCeil(document()->documentMargin()) + 1;
    setFixedHeight(margins.top() + margins.bottom() + lines);
    update();
}
