#include "core/ui/fields/TextArea.h"

#include "core/ui/fields/LeftToRightText.h"

#include <QEvent>
#include <QPainter>
#include <QTextDocument>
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

void TextArea::applyFace()
{
    m_face.applyTextLook(this);
    setViewportMargins(m_face.textMargins(this));
    setFixedHeight(m_face.heightFor(this, m_lines));
    update();
}
