/*
 * Guards locked categories behind a PIN dialog. checkCategoryAccess decides from the category and
 * the kind of profile whether to allow, refuse or ask, and asking goes through confirmParentalPin,
 * which shows a ParentalPinPrompt and waits for its answer. The prompt checks the PIN with the
 * function it was given and closes itself with true or false. Since these are coroutines that work
 * for a widget which may disappear, the widget is held in a QPointer and checked before it is
 * used. Whatever leaves the question open counts as a refusal.
 */
#include "settings/ui/ParentalGate.h"

#include "core/i18n/Translations.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/window/AppWindow.h"
#include "platform/Spawn.h"
#include "settings/ParentalControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel* textLabel(const QString& text, const TextStyle& style)
{
    return new StyledLabel(text, style);
}

FocusableTile* button(const QString& text, bool primary, std::function<void()> onTap)
{
    auto* button
        = new TvButton(primary ? theme().primaryButton.withHeight(44) : theme().secondaryButton, std::move(onTap));
    button->setText(text);
    return button;
}

bool stillShown(const QPointer<QWidget>& context)
{
    // Hidden counts as gone: a prompt or message should not appear for a page the user has left.
    // The window test comes last, as it needs a living widget.
    return context && context->isVisible() && AppWindow::of(context);
}

} // namespace

QString ParentalPinPrompt::kidsRefusalText()
{
    return translate(QStringLiteral("parental.kidsBlocked"));
}

// verify is called from the field and from the unlock button, so it must not be empty, and
// whatever it refers to has to live as long as the prompt.
ParentalPinPrompt::ParentalPinPrompt(std::function<bool(const QString&)> verify, QWidget* parent)
    : QWidget(parent)
    , m_verify(std::move(verify))
{
    setObjectName(QStringLiteral("parentalPinPrompt"));
    // The overlay draws the theme's panel behind it.
    setFixedWidth(340);
    const Theme& t = theme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);

    auto* title = new QHBoxLayout;
    title->setSpacing(10);
    title->addWidget(textLabel(QStringLiteral("🔒"), t.text.title.withSize(20).withColor(t.color.accent)));
    title->addWidget(textLabel(translate(QStringLiteral("parental.title")), t.text.title.withSize(20)));
    title->addStretch(1);
    column->addLayout(title);

    auto* body = textLabel(translate(QStringLiteral("parental.body")), t.text.label);
    body->setWordWrap(true);
    column->addWidget(body);

    m_field = new TvTextField;
    m_field->setObjectName(QStringLiteral("parentalPinField"));
    m_field->setPlaceholderText(QStringLiteral("----"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setMaxLength(4);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_field->setAutofocus(true);
    // The theme's field with large, spaced dots.
    FieldStyle pinField = t.field;
    pinField.text = pinField.text.withSize(22);
    pinField.text.letterSpacing = 8;
    m_field->setFieldStyle(pinField);
    m_field->setFixedHeight(52);
    column->addWidget(m_field);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The fourth character answers at once: right or wrong, the prompt closes.
        if (text.size() == 4)
            finish(m_verify(text));
    });

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* cancel = button(translate(QStringLiteral("common.cancel")), false, [this] { finish(false); });
    cancel->setObjectName(QStringLiteral("parentalPinCancel"));
    auto* unlock
        = button(translate(QStringLiteral("parental.unlock")), true, [this] { finish(m_verify(m_field->text())); });
    unlock->setObjectName(QStringLiteral("parentalPinUnlock"));
    buttons->addWidget(cancel, 1);
    buttons->addWidget(unlock, 1);
    column->addLayout(buttons);
}

void ParentalPinPrompt::finish(bool answer)
{
    // The first answer wins. The prompt stays up until the event loop turns, so a press on a
    // button after the fourth character could otherwise close it a second time with another
    // answer.
    if (m_finished)
        return;
    m_finished = true;
    // Closed from the event loop, not from inside the field's or the button's own handler.
    QPointer<ParentalPinPrompt> self(this);
    QTimer::singleShot(0, this, [self, answer] {
        if (self)
            closeDialog(self, answer);
    });
}

QCoro::Task<bool> confirmParentalPin(QWidget* context, ParentalControls& parental)
{
    QPointer<QWidget> guard(context);
    if (!stillShown(guard))
        co_return false;
    AppWindow* window = AppWindow::of(guard);
    ParentalControls* controls = &parental;
    // The prompt keeps only a pointer to the controls, so they must outlive the dialog.
    auto* prompt = new ParentalPinPrompt([controls](const QString& pin) { return controls->verifyPin(pin); });
    // A tap beside the dialog does not close it, which leaves the PIN and the two buttons as the
    // prompt's own ways to answer.
    const OverlayOptions options { .barrierDismissible = false };
    const QVariant answer = co_await window->showDialog(prompt, options);
    // An invalid value means the dialog went away without an answer, which counts as no.
    co_return answer.isValid() && answer.toBool();
}

// Returns true when the category may be opened. parental is held by reference across the dialog
// and must outlive the call, while categoryId is a copy and needs no care from the caller.
QCoro::Task<bool> checkCategoryAccess(
    QWidget* context, ParentalControls& parental, QString categoryId, bool isKidProfile)
{
    // These two ids pass before any lock is looked at, for kids profiles as well.
    if (categoryId == QLatin1String("__all__") || categoryId == QLatin1String("__favorites__"))
        co_return true;
    QPointer<QWidget> guard(context);
    if (isKidProfile) {
        // Kids profiles never open a locked category, whether the lock is on or not.
        if (!parental.lockedCategories().contains(categoryId))
            co_return true;
        // The message depends on the page still being shown, the refusal does not. It is spawned,
        // so the caller gets the answer without waiting for the message to go.
        if (stillShown(guard))
            spawn(AppWindow::of(guard)->showSnackbar(ParentalPinPrompt::kidsRefusalText(), std::chrono::seconds(4)),
                QStringLiteral("parental"));
        co_return false;
    }
    if (!parental.isCategoryLocked(categoryId))
        co_return true;
    if (!stillShown(guard))
        co_return false;
    co_return co_await confirmParentalPin(guard, parental);
}
