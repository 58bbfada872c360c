#include "core/ui/fields/TvTextField.h"

#include "core/ui/Theme.h"
#include "core/ui/focus/DirectionalFocus.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/WideLayout.h"

#include <QApplication>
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
    // A screen's callback that finds nothing of its own to focus asks for the plain move; running the callback
    // again would only ask again, for ever.
    const bool fromCallback = m_inCallback;
    clearFocus();
    QPointer<TvTextField> self(this);
    QTimer::singleShot(0, this, [self, direction, fromCallback] {
        if (!self || !self->isVisible())
            return;
        // The side bar that onMoveLeft reaches sits where lines start: on the right in right-to-left layouts.
        const FocusDirection towardsStart
            = self->faceDirection() == Qt::RightToLeft ? FocusDirection::right : FocusDirection::left;
        const Callback* callback = direction == FocusDirection::down ? &self->m_onMoveDown
            : direction == towardsStart                              ? &self->m_onMoveLeft
                                                                     : nullptr;
        if (!fromCallback && callback && *callback) {
            self->m_inCallback = true;
            const Callback run = *callback;
            run();
            if (self)
                self->m_inCallback = false;
            return;
        }
        QWidget* scope = self->window();
        if (AppWindow* window = AppWindow::of(self); window && window->navigator().entryOf(self))
            scope = window->navigator().entryOf(self);
        if (DirectionalFocus::move(scope, self, direction))
            return;
        // Nothing lies that way: the field keeps the focus rather than leave the keys with nowhere to go.
        QWidget* focused = QApplication::focusWidget();
        if (!focused || focused == self->window() || qobject_cast<AppWindow*>(focused))
            self->setFocus(Qt::OtherFocusReason);
    });
}

void TvTextField::keyPressEvent(QKeyEvent* event)
{
    if (const auto direction = TvKeys::arrowDirection(event)) {
        event->accept();
        if (*direction == FocusDirection::up || *direction == FocusDirection::down) {
            moveFocus(*direction);
            return;
        }
        // Left and Right belong to the caret until it stands at the edge they point to; one more press leaves.
        // The field itself says whether the caret moved, which keeps right-to-left and mixed text right.
        const int caret = cursorPosition();
        const int selectionFrom = selectionStart();
        const int selected = selectionLength();
        TextField::keyPressEvent(event);
        // Handled either way: an arrow passed on would reach the window's own focus moves as well.
        event->accept();
        if (cursorPosition() == caret && selectionStart() == selectionFrom && selectionLength() == selected)
            moveFocus(*direction);
        return;
    }
    if (isWideLayout() && TvKeys::isEnter(event) && !event->isAutoRepeat()) {
        event->accept();
        moveFocus(FocusDirection::down);
        return;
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
    setFieldStyle(wide ? field : field.withTextSizeStep(-2));
}
