/*
 * Pins a widget to left to right and reports the direction around it through a callback. One event
 * filter on the widget and another on its current parent both lead to update(), which pins the
 * widget again, stores the direction and runs the callback.
 */
#include "core/ui/fields/LeftToRightText.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

LeftToRightText::LeftToRightText(QWidget* field, Apply apply)
    : QObject(field)
    , m_field(field)
    , m_apply(std::move(apply))
{
    Q_ASSERT(field && m_apply);
    field->installEventFilter(this);
    watchParent();
    update();
}

Qt::LayoutDirection LeftToRightText::surrounding(const QWidget* field)
{
    if (const QWidget* parent = field->parentWidget(); parent && !field->isWindow())
        return parent->layoutDirection();
    return QGuiApplication::layoutDirection();
}

bool LeftToRightText::eventFilter(QObject* watched, QEvent* event)
{
    // The field's own direction changes are ignored here, since update() itself can cause them.
    if (watched == m_field) {
        if (event->type() == QEvent::ParentChange) {
            watchParent();
            update();
        } else if (event->type() == QEvent::ApplicationLayoutDirectionChange) {
            update();
        }
    } else if (watched == m_parent && event->type() == QEvent::LayoutDirectionChange) {
        update();
    }
    return QObject::eventFilter(watched, event);
}

void LeftToRightText::watchParent()
{
    // A former parent must stop triggering update(); the QPointer is already null if that parent
    // was destroyed.
    if (m_parent)
        m_parent->removeEventFilter(this);
    m_parent = m_field->parentWidget();
    if (m_parent)
        m_parent->installEventFilter(this);
}

void LeftToRightText::update()
{
    // A fixed direction no longer follows the parent, hence the parent is watched instead.
    m_field->setLayoutDirection(Qt::LeftToRight);
    m_around = surrounding(m_field);
    m_apply(m_around);
}
