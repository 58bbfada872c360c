#include "core/ui/TvTextField.h"

#include "core/ui/AppWindow.h"
#include "core/ui/DirectionalFocus.h"
#include "core/ui/WideLayout.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

TvTextField::TvTextField(QWidget* parent)
    : QLineEdit(parent)
    , m_layout(new WideLayout(this))
{
    setStyleSheet(QStringLiteral("QLineEdit { background: #0D0D22; color: #F0F0F8; border: 1px solid #1E1E40;"
                                 " border-radius: 14px; padding: 10px 14px; }"
                                 "QLineEdit:focus { border: 2px solid #00E5FF; padding: 9px 13px; }"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(0xFF4A4A70));
    setPalette(palette);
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
    clearFocus();
    QPointer<TvTextField> self(this);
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
        if (TvKeys::isEnter(event) && !event->isAutoRepeat()) {
            event->accept();
            moveFocus(FocusDirection::down);
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TvTextField::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    if (m_autofocus && !m_autofocusDone) {
        m_autofocusDone = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void TvTextField::applyLayout(bool wide)
{
    QFont font = this->font();
    font.setPixelSize(wide ? 16 : 14);
    setFont(font);
}
