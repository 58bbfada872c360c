/*
 * Paints the field's face beneath the text that QLineEdit draws. The setters change m_face and
 * then call applyFace(), which passes its look and margins on to the widget; painting and the size
 * hints read the same m_face.
 */
#include "core/ui/fields/TextField.h"

#include "core/ui/Theme.h"
#include "core/ui/fields/LeftToRightText.h"

#include <QEvent>
#include <QPainter>

TextField::TextField(QWidget* parent)
    : TextField(theme().field, parent)
{
}

TextField::TextField(const FieldStyle& style, QWidget* parent)
    : QLineEdit(parent)
{
    // The box is ours; Qt draws only the text, the caret and the hint.
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    m_face.style = style;
    applyFace();
}

void TextField::setFieldStyle(const FieldStyle& style)
{
    m_face.style = style;
    applyFace();
}

void TextField::setLabel(const QString& label)
{
    m_face.label = label;
    applyFace();
}

void TextField::setPrefixIcon(AppIcon icon)
{
    m_face.icon = icon;
    applyFace();
}

void TextField::setTextLeftToRight()
{
    if (m_leftToRight)
        return;
    // The callback first runs inside this constructor, while m_leftToRight is still null, so it
    // must use its argument and not faceDirection().
    m_leftToRight = new LeftToRightText(this, [this](Qt::LayoutDirection around) {
        m_face.direction = around;
        // The field itself is left to right now, so the edge is named as it is seen.
        const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
        // setAlignment() replaces every flag, hence the vertical part is carried over.
        setAlignment(vertical | (around == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
        applyFace();
    });
}

Qt::LayoutDirection TextField::faceDirection() const
{
    return m_leftToRight ? m_leftToRight->around() : layoutDirection();
}

QSize TextField::sizeHint() const
{
    // QLineEdit decides the width; the height is the face's box for one line.
    return { QLineEdit::sizeHint().width(), m_face.heightFor(this, 1) };
}

QSize TextField::minimumSizeHint() const
{
    return { QLineEdit::minimumSizeHint().width(), m_face.heightFor(this, 1) };
}

void TextField::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QLineEdit opens its own on the same widget; the
        // face comes first so the text lies over it.
        QPainter painter(this);
        m_face.paint(painter, this, hasFocus());
    }
    QLineEdit::paintEvent(event);
}

void TextField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        applyFace();
}

void TextField::applyFace()
{
    m_face.applyTextLook(this);
    setTextMargins(m_face.textMargins(this));
    // The size hints depend on m_face, so layouts must ask for them again.
    updateGeometry();
    update();
}
