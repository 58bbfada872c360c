#include "core/ui/fields/TextArea.h"

#include <QEvent>
#include <QPainter>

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
