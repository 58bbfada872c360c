/*
 * Turns arrow and Enter keys into focus moves while the window is wide, and leaves keys to the
 * base text field otherwise. A WideLayout reports when the width class flips, which restyles the
 * text, while key handling asks for the current width itself. A move first gives up the focus,
 * then picks its target on a later turn of the event loop.
 */
#include "core/ui/TvTextField.h"

#include "core/ui/AppWindow.h"
#include "core/ui/DirectionalFocus.h"
#include "core/ui/Theme.h"
#include "core/ui/WideLayout.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

TvTextField::TvTextField(QWidget* parent)
    : TextField(theme().field, parent)
    , m_layout(new WideLayout(this))
{
    connect(m_layout, &WideLayout::wideChanged, this, &TvTextField::applyLayout);
    // WideLayout already measured the window in its constructor, before the connection above
    // existed, so the first style is applied by hand.
    applyLayout(m_layout->isWide());
}

bool TvTextField::isWideLayout() const
{
    return WideLayout::isWide(this);
}

void TvTextField::moveFocus(FocusDirection direction)
{
    if (QInputMethod* inputMethod = QGuiApplication::inputMethod())
        inputMethod->hide();
    clearFocus();
    QPointer<TvTextField> self(this);
    // The field can be deleted or hidden before this runs, hence the guarded pointer. A down or
    // left handler replaces the directional search, which otherwise stays within the navigator
    // entry holding the field, or the whole window.
    QTimer::singleShot(0, this, [self, direction] {
        if (!self || !self->isVisible())
            return;
        if (direction == FocusDirection::down && self->m_onMoveDown) {
            self->m_onMoveDown();
            return;
        }
        if (direction == FocusDirection::left && self->m_onMoveLeft) {
            self->m_onMoveLeft();
            return;
        }
        QWidget* scope = self->window();
        if (AppWindow* window = AppWindow::of(self); window && window->navigator().entryOf(self))
            scope = window->navigator().entryOf(self);
        DirectionalFocus::move(scope, self, direction);
    });
}

void TvTextField::keyPressEvent(QKeyEvent* event)
{
    if (isWideLayout()) {
        if (const auto direction = TvKeys::arrowDirection(event)) {
            event->accept();
            moveFocus(*direction);
            return;
        }
        // Enter acts as a move down; its auto-repeats go to the base class.
        if (TvKeys::isEnter(event) && !event->isAutoRepeat()) {
            event->accept();
            moveFocus(FocusDirection::down);
            return;
        }
    }
    TextField::keyPressEvent(event);
}

void TvTextField::showEvent(QShowEvent* event)
{
    TextField::showEvent(event);
    if (m_autofocus && !m_autofocusDone) {
        m_autofocusDone = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void TvTextField::applyLayout(bool wide)
{
    const FieldStyle& field = theme().field;
    // Derived from the theme's field each time, so repeated flips don't add up the step of -2.
    setFieldStyle(wide ? field : field.withTextSizeStep(-2));
}
