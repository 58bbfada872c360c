/*
 * Builds the contents of the settings dialogs on one shared frame: a title, a body that each
 * dialog fills, and a row of buttons made when the first button is added. Some dialogs only return
 * an answer for their caller to act on; others act through SettingsScreenState or a callback while
 * they are still open. Every answer leaves through closeWith, which calls closeDialog from a zero
 * timer, so that a tapped button is not torn down inside its own handler. Dialogs that hold the
 * state by reference need it to outlive them; those that hold a QPointer cope with its end.
 */
#include "settings/ui/SettingsDialogs.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/controls/TvScrollArea.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/focus/TvKeys.h"
#include "core/ui/window/AppWindow.h"
#include "settings/Profile.h"
#include "settings/SettingsScreenState.h"
#include "settings/SettingsTexts.h"
#include "settings/ui/SettingsRows.h"

#include "core/log/AppLog.h"
#include "platform/AppException.h"
#include "platform/QrCodes.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A radio mark: a ring, filled when chosen.
class RadioMark : public QWidget
{
public:
    // The mark is fixed at construction and has no setter: choosing a row closes the picker, so a
    // mark never has to change while it is shown.
    explicit RadioMark(bool filled)
        : m_filled(filled)
    {
        setFixedSize(Theme::px(QSize(20, 20)));
        // Clicks fall through to the row underneath, so pressing the mark counts as pressing the
        // row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = m_filled ? theme().color.accent : theme().color.mutedText;
        painter.setPen(QPen(color, Theme::px(2)));
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on the ellipse's edge, so the ring needs an inset or its outer half
        // would be cut off. At a scale of 1 the 2 pixel pen on a 2 pixel inset covers pixels 1 to
        // 3 from the border.
        const qreal inset = Theme::px(2);
        painter.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
        if (m_filled) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            // The dot is inset further than the ring to leave a gap between them: at a scale of 1
            // an inset of 6 in a 20 pixel mark gives a dot 8 pixels across.
            const qreal dot = Theme::px(6);
            painter.drawEllipse(QRectF(rect()).adjusted(dot, dot, -dot, -dot));
        }
    }

private:
    bool m_filled;
};

// A check box: a rounded square, filled with a tick when ticked.
class CheckMark : public QWidget
{
public:
    explicit CheckMark(bool ticked)
        : m_ticked(ticked)
    {
        setObjectName(QStringLiteral("checkMark"));
        setFixedSize(Theme::px(QSize(20, 20)));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool isTicked() const { return m_ticked; }
    // Unlike the radio mark this one changes while shown, since its dialog stays open between
    // ticks. The mark does not toggle itself: the row's handler passes in the state that follows
    // from the working list.
    void setTicked(bool ticked)
    {
        m_ticked = ticked;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const qreal radius = Theme::px(4);
        if (m_ticked) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme().color.accent);
            painter.drawRoundedRect(box, radius, radius);
            painter.setPen(QPen(theme().color.onAccent, Theme::px(2), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const qreal w = box.width();
            // The tick's corners are fractions of the box width, so it scales with the box. At a
            // scale of 1 the box is 18 pixels wide and the stroke starts about 4 pixels in and 9.4
            // down, turns at 7.6 and 13, and ends at 14 and 5.4.
            const QPointF tick[] = { box.topLeft() + QPointF(w * 0.22, w * 0.52),
                box.topLeft() + QPointF(w * 0.42, w * 0.72), box.topLeft() + QPointF(w * 0.78, w * 0.3) };
            painter.drawPolyline(tick, 3);
        } else {
            painter.setPen(QPen(theme().color.mutedText, Theme::px(2)));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box, radius, radius);
        }
    }

private:
    bool m_ticked;
};

} // namespace

// The layout made here must stay a QVBoxLayout, because addButton casts layout() back to that type
// to append the button row below the body.
SettingsPanel::SettingsPanel(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::px(QMargins(8, 4, 8, 4)));
    column->setSpacing(Theme::px(12));
    auto* heading = new StyledLabel(title, theme().text.title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    column->addWidget(heading);
    m_body = new QVBoxLayout;
    m_body->setSpacing(Theme::px(6));
    // The body takes all the spare height through its stretch of 1; the button row is added later
    // without a stretch and so stays at the bottom.
    column->addLayout(m_body, 1);
}

// Appends a button after those already there, so the order of calls is the order on screen. The
// returned button belongs to the panel; callers use the pointer to set an object name or the first
// focus.
TvButton* SettingsPanel::addButton(const QString& text, std::function<void()> onTap, bool danger)
{
    if (!m_buttons) {
        m_buttons = new QHBoxLayout;
        m_buttons->setSpacing(Theme::px(10));
        // The stretch comes before the first button and pushes the whole row to the trailing edge.
        // A panel that never adds a button, such as ChoicePanel, gets no row at all.
        m_buttons->addStretch(1);
        static_cast<QVBoxLayout*>(layout())->addLayout(m_buttons);
    }
    TileStyle style = theme().secondaryButton;
    if (danger)
        style.label = style.label.withColor(theme().color.danger);
    auto* button = new TvButton(style, std::move(onTap));
    button->setText(text);
    button->setMinimumWidth(Theme::px(100));
    m_buttons->addWidget(button);
    return button;
}

// Returns before the dialog has closed, so code after a call still runs with the panel alive. The
// result is copied into the timer's lambda, so the caller's value need not last.
void SettingsPanel::closeWith(const QVariant& result)
{
    QPointer<QWidget> guard(this);
    // With the panel as the timer's context, a panel destroyed before the timer fires takes the
    // pending call with it, and closeDialog is not reached.
    QTimer::singleShot(0, this, [guard, result] {
        if (guard)
            closeDialog(guard, result);
    });
}

// Tapping a row answers with that choice's value, whether or not it is already the current one.
// With no current choice, no row asks for the first focus.
ChoicePanel::ChoicePanel(const QString& title, const QList<SettingsChoice>& choices, bool radioMarks, QWidget* parent)
    : SettingsPanel(title, parent)
{
    setObjectName(QStringLiteral("choicePanel"));
    setMinimumWidth(Theme::px(300));
    int index = 0;
    for (const SettingsChoice& choice : choices) {
        // Copied for the lambda, because the choices list belongs to the caller and may be gone by
        // the time a row is tapped.
        const QVariant value = choice.value;
        // The suffix marks the current choice only when there are no radio marks; with them the
        // filled mark already says it, and the label stays as given.
        const QString label
            = radioMarks || !choice.current ? choice.label : choice.label + SettingsTexts::currentSuffix();
        auto* row = new SettingsRow(label, [this, value] { closeWith(value); });
        row->setObjectName(QStringLiteral("choice%1").arg(index++));
        // Being current wins over a colour of its own: a current choice that also carries red is
        // shown in the accent colour.
        if (choice.current)
            row->setTitleColor(theme().color.accent);
        else if (choice.color)
            row->setTitleColor(*choice.color);
        if (!choice.detail.isEmpty())
            row->setSubtitle(choice.detail);
        body()->addWidget(row);
        if (radioMarks) {
            // The mark leads the name; the current one is filled and its name set heavier.
            auto* mark = new RadioMark(choice.current);
            // Relies on the row's content being laid out by a QHBoxLayout; index 0 puts the mark
            // ahead of the title. A change to SettingsRow's layout type would make this cast
            // invalid.
            static_cast<QHBoxLayout*>(row->content()->layout())->insertWidget(0, mark);
            auto* titleLabel = row->findChild<StyledLabel*>(QStringLiteral("rowTitle"));
            if (titleLabel)
                titleLabel->setTextStyle(titleLabel->textStyle().withWeight(choice.current ? 600 : 400));
        }
        if (choice.current)
            row->setAutofocus(true);
    }
}

// The text wraps between 320 and 420 scaled pixels, so a long question grows downwards instead of
// widening the dialog. The danger flag colours only the confirming button's label.
ConfirmPanel::ConfirmPanel(
    const QString& title, const QString& text, const QString& confirm, bool danger, QWidget* parent)
    : SettingsPanel(title, parent)
{
    setObjectName(QStringLiteral("confirmPanel"));
    auto* message = new StyledLabel(text, theme().text.body);
    message->setWordWrap(true);
    message->setMinimumWidth(Theme::px(320));
    message->setMaximumWidth(Theme::px(420));
    body()->addWidget(message);
    // Cancel answers an explicit false, while a dismissed dialog gives no value. An invalid
    // QVariant also reads as false through toBool, so a caller that tests it that way treats both
    // alike.
    auto* cancel = addButton(SettingsTexts::cancel(), [this] { closeWith(false); });
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    cancel->setAutofocus(true);
    auto* yes = addButton(
        confirm, [this] { closeWith(true); }, danger);
    yes->setObjectName(QStringLiteral("confirmYes"));
}

TextPromptPanel::TextPromptPanel(const QString& title, const QString& text, const QString& hint, QWidget* parent)
    : SettingsPanel(title, parent)
{
    setObjectName(QStringLiteral("textPrompt"));
    m_field = new TvTextField;
    m_field->setObjectName(QStringLiteral("promptField"));
    m_field->setText(text);
    m_field->setPlaceholderText(hint);
    m_field->setAutofocus(true);
    m_field->setMinimumWidth(Theme::px(300));
    // Enter in the field saves; the field would otherwise move on to the buttons in the wide layout.
    m_field->installEventFilter(this);
    body()->addWidget(m_field);
    addButton(SettingsTexts::cancel(), [this] { closeWith(); })->setObjectName(QStringLiteral("promptCancel"));
    addButton(SettingsTexts::save(), [this] { save(); })->setObjectName(QStringLiteral("promptSave"));
}

// Catches Enter before the field sees it and swallows it even when save refuses a blank text, so
// the focus stays in the field. Other keys go on to the field as usual.
bool TextPromptPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Repeats of a held key are not taken as a save, so an Enter still held down from opening
        // the dialog does not confirm the text that was filled in.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
            save();
            return true;
        }
    }
    return SettingsPanel::eventFilter(watched, event);
}

// Shared by the button and the Enter key. For example, "  Home " closes the dialog with "Home",
// while three spaces trim to nothing and leave it open.
void TextPromptPanel::save()
{
    const QString text = m_field->text().trimmed();
    if (!text.isEmpty())
        closeWith(text);
}

LogViewerPanel::LogViewerPanel(
    const QString& text, std::function<void()> onCopy, std::function<void()> onClear, QWidget* parent)
    : SettingsPanel(SettingsTexts::debugLogs(), parent)
{
    setObjectName(QStringLiteral("logViewer"));
    auto* scroll = new TvScrollArea;
    m_scroll = scroll;
    // The label is resized to the width of the viewport, which is what lets its word wrap work;
    // the text then overflows only downwards.
    scroll->setWidgetResizable(true);
    auto* label = new QLabel(text.isEmpty() ? SettingsTexts::noLogEntries() : text);
    label->setObjectName(QStringLiteral("logText"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(Theme::px(11));
    label->setFont(mono);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme().color.lightText);
    label->setPalette(palette);
    // Log lines read left to right in every interface language.
    label->setLayoutDirection(Qt::LeftToRight);
    scroll->setWidget(label);
    scroll->setFixedSize(Theme::px(QSize(600, 420)));
    body()->addWidget(scroll);
    // The copy callback is handed to the button as it is, with no closeWith around it, and that is
    // why the dialog stays open after copying.
    addButton(SettingsTexts::copyAll(), std::move(onCopy))->setObjectName(QStringLiteral("logCopy"));
    // The callback runs first and the dialog closes after it. The text on show is a snapshot taken
    // at construction and would not reflect the cleared log, so the viewer does not stay open.
    addButton(
        SettingsTexts::clear(),
        [this, onClear = std::move(onClear)] {
            onClear();
            closeWith();
        },
        true)
        ->setObjectName(QStringLiteral("logClear"));
    auto* close = addButton(SettingsTexts::close(), [this] { closeWith(); });
    close->setObjectName(QStringLiteral("logClose"));
    close->setAutofocus(true);
}

void LogViewerPanel::keyPressEvent(QKeyEvent* event)
{
    // The buttons are the dialog's only controls, and nothing lies above or below them: Up and Down, which they
    // leave to the dialog, scroll the log, so that a keyboard or a remote reads it all.
    const auto direction = TvKeys::arrowDirection(event);
    if (direction && (*direction == FocusDirection::up || *direction == FocusDirection::down)) {
        event->accept();
        QScrollBar* bar = m_scroll->verticalScrollBar();
        // One press moves three lines of the log's own font: with a line spacing of 15 pixels that
        // is 45. The scroll bar clamps the value, so presses at either end do nothing more.
        const int step = 3 * QFontMetrics(m_scroll->widget()->font()).lineSpacing();
        bar->setValue(bar->value() + (*direction == FocusDirection::down ? step : -step));
        return;
    }
    SettingsPanel::keyPressEvent(event);
}

BackupCreatedPanel::BackupCreatedPanel(const QString& path, QWidget* parent)
    : SettingsPanel(SettingsTexts::backupCreated(), parent)
{
    setObjectName(QStringLiteral("backupCreated"));
    body()->addWidget(new StyledLabel(SettingsTexts::backupSavedTo(), theme().text.body));
    auto* where = new QLabel(path);
    where->setObjectName(QStringLiteral("backupPath"));
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    where->setWordWrap(true);
    where->setMinimumWidth(Theme::px(320));
    where->setMaximumWidth(Theme::px(520));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(Theme::px(12));
    where->setFont(mono);
    QPalette palette = where->palette();
    palette.setColor(QPalette::WindowText, theme().color.lightText);
    where->setPalette(palette);
    // A path reads left to right in every interface language.
    where->setLayoutDirection(Qt::LeftToRight);
    where->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    body()->addWidget(where);
    // Nothing here touches the clipboard: true tells the caller that the copy was asked for, and
    // the caller has to do it.
    addButton(SettingsTexts::copyPath(), [this] { closeWith(true); })->setObjectName(QStringLiteral("backupCopyPath"));
    auto* done = addButton(SettingsTexts::done(), [this] { closeWith(); });
    done->setObjectName(QStringLiteral("backupDone"));
    done->setAutofocus(true);
}

// The avatar starts as the first one offered, so a profile always has one even if no tile is
// tapped. This needs Profile::avatars() to be non-empty, as first() on an empty list is undefined.
NewProfilePanel::NewProfilePanel(Create create, QWidget* parent)
    : SettingsPanel(SettingsTexts::newProfile(), parent)
    , m_create(std::move(create))
    , m_avatar(Profile::avatars().first())
{
    setObjectName(QStringLiteral("newProfile"));
    m_name = new TvTextField;
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setPlaceholderText(SettingsTexts::profileNameHint());
    m_name->setAutofocus(true);
    m_name->setMinimumWidth(Theme::px(320));
    body()->addWidget(m_name);
    body()->addWidget(new StyledLabel(SettingsTexts::chooseAvatar(), theme().text.label.withWeight(600)));
    auto* grid = new QGridLayout;
    grid->setSpacing(Theme::px(8));
    const QStringList& avatars = Profile::avatars();
    for (int i = 0; i < avatars.size(); ++i) {
        const QString emoji = avatars.at(i);
        auto* label = new StyledLabel(emoji, theme().text.label.withSize(24).withColor(theme().color.lightText));
        label->setAlignment(Qt::AlignCenter);
        auto* tile = new FocusableTile(label, [this, emoji] { chooseAvatar(emoji); });
        tile->setObjectName(QStringLiteral("avatar%1").arg(i));
        tile->setFixedSize(Theme::px(QSize(44, 44)));
        tile->setBorderRadius(Theme::px(8));
        // Eight tiles to a row: the avatar at index 10 lands in row 1, column 2, both counted from
        // zero.
        grid->addWidget(tile, i / 8, i % 8);
        m_avatarTiles.append(tile);
    }
    body()->addLayout(grid);
    // The lambda reads m_kids, which is assigned only when this constructor call returns; that
    // works because it runs on a tap and not during construction. m_isKid is the value that
    // counts, and the switch merely follows it.
    m_kids = new SettingsRow(SettingsTexts::kidsProfile(), [this] {
        m_isKid = !m_isKid;
        m_kids->findChild<SettingsSwitch*>()->setOn(m_isKid);
    });
    m_kids->setObjectName(QStringLiteral("profileKids"));
    m_kids->addSwitch(false);
    body()->addWidget(m_kids);
    addButton(SettingsTexts::cancel(), [this] { closeWith(); })->setObjectName(QStringLiteral("profileCancel"));
    // The constructor's parameter is also called create and hides the method, so the call has to
    // go through this.
    addButton(SettingsTexts::create(), [this] { this->create(); })->setObjectName(QStringLiteral("profileCreate"));
    // Called last because it restyles the tiles, which must all exist by then; before this no tile
    // shows the choice.
    chooseAvatar(m_avatar);
}

// Restyles every tile on each call, so the old choice loses its highlight without being tracked.
// An avatar that is not in the list is still stored, but no tile is highlighted.
void NewProfilePanel::chooseAvatar(const QString& avatar)
{
    m_avatar = avatar;
    const QStringList& avatars = Profile::avatars();
    for (int i = 0; i < m_avatarTiles.size(); ++i) {
        // The cast holds because only FocusableTile objects are appended to m_avatarTiles. They
        // are appended in the order of Profile::avatars(), so one index serves both lists.
        auto* tile = static_cast<FocusableTile*>(m_avatarTiles[i]);
        // Starts from the tile's present style and replaces only the box, which keeps its other
        // settings.
        TileStyle style = tile->tileStyle();
        QColor tint = theme().color.accent;
        tint.setAlphaF(0.18);
        const bool chosen = avatars.at(i) == avatar;
        style.box = chosen ? BoxStyle { tint, theme().color.accent, 1.5, qreal(Theme::px(8)), {} }
                           : BoxStyle { Qt::transparent, theme().color.outline, 0.5, qreal(Theme::px(8)), {} };
        tile->setTileStyle(style);
    }
}

void NewProfilePanel::create()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty() || !m_create)
        return;
    // When the callback refuses, the name, avatar and kids switch stay as entered for another try.
    // On success the dialog's answer is the trimmed name.
    if (m_create(name, m_avatar, m_isKid))
        closeWith(name);
}

// The field has no parent yet: adding it to a panel's layout hands it over, and callers must do so
// or own it themselves.
TvTextField* makePinField(const QString& hint)
{
    auto* field = new TvTextField;
    field->setPlaceholderText(hint);
    field->setEchoMode(QLineEdit::Password);
    // Only an upper limit: a shorter text can still be submitted, and the check belongs to whoever
    // receives it.
    field->setMaxLength(4);
    field->setAlignment(Qt::AlignCenter);
    // The hints only advise an on-screen keyboard and filter nothing, so letters can still be
    // entered.
    field->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    QFont font = field->font();
    font.setPixelSize(Theme::px(22));
    font.setLetterSpacing(QFont::AbsoluteSpacing, Theme::px(8));
    field->setFont(font);
    field->setFixedWidth(Theme::px(280));
    return field;
}

SetPinPanel::SetPinPanel(SettingsScreenState& state, bool isChange, QWidget* parent)
    : SettingsPanel(isChange ? SettingsTexts::changePin() : SettingsTexts::setPin(), parent)
    , m_state(state)
    , m_isChange(isChange)
{
    setObjectName(QStringLiteral("setPinPanel"));
    body()->setSpacing(Theme::px(12));
    // The current PIN is asked for only on a change; otherwise m_current stays null, and both save
    // and users of currentField() must allow for that.
    if (isChange) {
        m_current = makePinField(SettingsTexts::currentPin());
        m_current->setObjectName(QStringLiteral("pinCurrent"));
        body()->addWidget(m_current);
    }
    m_new = makePinField(SettingsTexts::newPin());
    m_new->setObjectName(QStringLiteral("pinNew"));
    body()->addWidget(m_new);
    m_confirm = makePinField(SettingsTexts::confirmPin());
    m_confirm->setObjectName(QStringLiteral("pinConfirm"));
    body()->addWidget(m_confirm);
    auto* cancel = addButton(SettingsTexts::cancel(), [this] { closeWith(); });
    cancel->setObjectName(QStringLiteral("pinCancel"));
    // Cancel takes the first focus, so none of the PIN fields is focused when the dialog opens.
    cancel->setAutofocus(true);
    addButton(SettingsTexts::save(), [this] { save(); })->setObjectName(QStringLiteral("pinSave"));
}

// The texts go to the state as typed, untrimmed, with an empty current PIN when there is no such
// field. Any result other than saved leaves the dialog open with the fields untouched.
void SetPinPanel::save()
{
    const QString current = m_current ? m_current->text() : QString();
    if (m_state.savePin(m_isChange, current, m_new->text(), m_confirm->text()) == SettingsScreenState::PinSave::saved)
        closeWith(true);
}

RemovePinPanel::RemovePinPanel(SettingsScreenState& state, QWidget* parent)
    : SettingsPanel(SettingsTexts::removePin(), parent)
{
    setObjectName(QStringLiteral("removePinPanel"));
    auto* text = new StyledLabel(SettingsTexts::removePinText(), theme().text.body);
    body()->addWidget(text);
    body()->addSpacing(Theme::px(16));
    m_field = makePinField(SettingsTexts::pin());
    m_field->setObjectName(QStringLiteral("pinField"));
    body()->addWidget(m_field);
    auto* cancel = addButton(SettingsTexts::cancel(), [this] { closeWith(false); });
    cancel->setObjectName(QStringLiteral("pinCancel"));
    cancel->setAutofocus(true);
    // The state may be destroyed while the dialog is open. The QPointer then turns null and Remove
    // does nothing, leaving Cancel or Back to close the dialog.
    QPointer<SettingsScreenState> guard(&state);
    addButton(
        SettingsTexts::remove(),
        [this, guard] {
            if (guard && guard->removePin(m_field->text()))
                closeWith(true);
        },
        true)
        ->setObjectName(QStringLiteral("pinRemove"));
}

// Unlike the removal dialog, this one closes on the first try whatever the outcome, so a caller
// that wants to allow another attempt has to open it again.
VerifyPinPanel::VerifyPinPanel(SettingsScreenState& state, QWidget* parent)
    : SettingsPanel(SettingsTexts::enterPin(), parent)
{
    setObjectName(QStringLiteral("verifyPinPanel"));
    m_field = makePinField(SettingsTexts::pin());
    m_field->setObjectName(QStringLiteral("pinField"));
    body()->addWidget(m_field);
    auto* cancel = addButton(SettingsTexts::cancel(), [this] { closeWith(false); });
    cancel->setObjectName(QStringLiteral("pinCancel"));
    cancel->setAutofocus(true);
    QPointer<SettingsScreenState> guard(&state);
    // A state that is already gone counts as a failed check and answers false.
    addButton(SettingsTexts::verify(), [this, guard] {
        closeWith(guard && guard->verifyPin(m_field->text()));
    })->setObjectName(QStringLiteral("pinVerify"));
}

LockedCategoriesPanel::LockedCategoriesPanel(SettingsScreenState& state, QWidget* parent)
    : SettingsPanel(SettingsTexts::lockedCategories(), parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("lockedCategoriesPanel"));
    auto* text = new StyledLabel(SettingsTexts::lockedCategoriesText(), theme().text.bodySmall);
    text->setWordWrap(true);
    text->setFixedWidth(Theme::px(340));
    body()->addWidget(text);
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(Theme::px(4));
    body()->addLayout(m_lines);
    auto* input = new QHBoxLayout;
    input->setSpacing(Theme::px(8));
    m_field = new TvTextField;
    m_field->setObjectName(QStringLiteral("categoryField"));
    m_field->setPlaceholderText(SettingsTexts::categoryIdHint());
    input->addWidget(m_field, 1);
    TileStyle addStyle = theme().iconButton;
    addStyle.label = addStyle.label.withColor(theme().color.accent).withSize(20);
    // This local button hides the inherited addButton for the rest of the constructor, which is
    // why the Done button below is made through this->addButton.
    auto* addButton = new TvButton(addStyle, [this] { add(); });
    addButton->setObjectName(QStringLiteral("categoryAdd"));
    addButton->setText(QStringLiteral("+"));
    addButton->setFixedWidth(Theme::px(44));
    input->addWidget(addButton);
    body()->addLayout(input);
    auto* done = this->addButton(SettingsTexts::done(), [this] { closeWith(); });
    done->setObjectName(QStringLiteral("categoriesDone"));
    refresh();
}

// A blank id is ignored. The list can be rebuilt directly here, because neither the field nor the
// add button is part of the lines that refresh deletes.
void LockedCategoriesPanel::add()
{
    const QString id = m_field->text().trimmed();
    if (id.isEmpty())
        return;
    m_state.lockCategory(id);
    m_field->clear();
    refresh();
}

// Rebuilds the lines from the state instead of patching them, so the view shows what the state
// holds after each change, including a change it did not accept.
void LockedCategoriesPanel::refresh()
{
    // takeAt hands over the layout item but not its widget, so each is disposed of separately. The
    // widget is hidden at once because deleteLater acts only back in the event loop, and until
    // then the old line would show beside the new ones.
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QStringList& locked = m_state.lockedCategories();
    // The placeholder goes into the same layout as the lines, so the next refresh clears it like
    // any other line.
    if (locked.isEmpty()) {
        auto* none = new StyledLabel(SettingsTexts::noCategoriesLocked(), theme().text.bodySmall);
        none->setObjectName(QStringLiteral("noCategories"));
        m_lines->addWidget(none);
        return;
    }
    for (int i = 0; i < locked.size(); ++i) {
        // Each line keeps its own copy of the id, since the list behind the reference changes once
        // a category is unlocked.
        const QString id = locked.at(i);
        auto* line = new QWidget;
        line->setObjectName(QStringLiteral("lockedLine"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(Theme::px(8));
        row->addWidget(new IconView(AppIcon::lock, Theme::px(16), theme().color.warning));
        auto* name = new StyledLabel(id, theme().text.label.withColor(theme().color.lightText));
        name->setObjectName(QStringLiteral("lockedId"));
        row->addWidget(name, 1);
        TileStyle style = theme().iconButton;
        style.iconColor = theme().color.danger;
        // The handler outlives the moment it was made and defers part of its work, so it checks
        // that the panel still exists both on the click and again when the timer fires.
        QPointer<LockedCategoriesPanel> self(this);
        auto* unlock = new TvButton(style, [self, id] {
            if (!self)
                return;
            self->m_state.unlockCategory(id);
            // The button that asked goes with the list: redraw once its click is over.
            QTimer::singleShot(0, self, [self] {
                if (!self)
                    return;
                self->refresh();
                // The button that had the focus was deleted with its line, so the focus is given
                // to the field, which survives every refresh.
                self->m_field->setFocus();
            });
        });
        // Numbered by position and not by id: after the first line is unlocked, the next one
        // becomes unlock0.
        unlock->setObjectName(QStringLiteral("unlock%1").arg(i));
        unlock->setIcon(AppIcon::close);
        unlock->setFixedWidth(Theme::px(44));
        row->addWidget(unlock);
        m_lines->addWidget(line);
    }
}

// Ticks edit m_working, a copy of the chosen list, so Cancel needs no undo. Entries with no row
// among the offered categories cannot be toggled and pass through to the result.
CustomCategoriesPanel::CustomCategoriesPanel(const QStringList& chosen, QWidget* parent)
    : SettingsPanel(SettingsTexts::customCategories(), parent)
    , m_working(chosen)
{
    setObjectName(QStringLiteral("customCategoriesPanel"));
    auto* scroll = new TvScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    // Room for the focus ring inside the scrolled area.
    column->setContentsMargins(Theme::px(QMargins(4, 4, 4, 4)));
    column->setSpacing(Theme::px(2));
    const QList<CustomCategory> offered = customCategoryLabels();
    for (int i = 0; i < offered.size(); ++i) {
        const QString category = offered.at(i).category;
        auto* mark = new CheckMark(m_working.contains(category));
        // Unticking removes every occurrence and ticking appends at the end, so the order can
        // change: from a, b, c, unticking a and ticking it again gives b, c, a. The mark is then
        // set from the list, so the two cannot disagree.
        auto* row = new SettingsRow(offered.at(i).label, [this, category, mark] {
            if (m_working.contains(category))
                m_working.removeAll(category);
            else
                m_working.append(category);
            mark->setTicked(m_working.contains(category));
        });
        row->setObjectName(QStringLiteral("category%1").arg(i));
        static_cast<QHBoxLayout*>(row->content()->layout())->insertWidget(0, mark);
        if (i == 0)
            row->setAutofocus(true);
        column->addWidget(row);
    }
    scroll->setWidget(list);
    scroll->setFixedWidth(Theme::px(320));
    scroll->setMinimumHeight(Theme::px(300));
    body()->addWidget(scroll, 1);
    addButton(SettingsTexts::cancel(), [this] { closeWith(); })->setObjectName(QStringLiteral("customCancel"));
    // Saving with nothing ticked answers an empty list, which is still a valid QVariant; this is
    // how the caller tells it from Cancel, which gives an invalid one.
    addButton(SettingsTexts::save(), [this] { closeWith(m_working); })->setObjectName(QStringLiteral("customSave"));
}

// The size is used as given, in pixels, so callers scale it first. The symbol is encoded once here
// and kept as a grid, so that painting does not encode again.
QrCodeView::QrCodeView(const QString& text, int size, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("shareQr"));
    setFixedSize(size, size);
    std::optional<QrCodes::Symbol> symbol;
    // A text that cannot be encoded is logged and not passed on to the caller; the grid stays
    // empty and the dialog still opens.
    try {
        symbol = QrCodes::get().encode(text);
    } catch (const AppException& error) {
        AppLog::log(QStringLiteral("settings"), error.message());
    }
    if (!symbol)
        return;
    for (int y = 0; y < symbol->width; ++y) {
        QList<bool> row;
        for (int x = 0; x < symbol->width; ++x)
            row.append(symbol->isDark(x, y));
        m_modules.append(row);
    }
}

void QrCodeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Black on white whatever the theme, because QR readers expect dark modules on a light ground.
    // With an empty grid the plain white square is all that is drawn.
    painter.fillRect(rect(), Qt::white);
    if (m_modules.isEmpty())
        return;
    constexpr int quietZone = 4;
    // The margin counts on both sides: a symbol of 25 modules gives 33, so in a 220 pixel view
    // each module is about 6.67 pixels and the first one starts about 26.7 pixels in.
    const int count = int(m_modules.size()) + 2 * quietZone;
    const qreal module = qreal(qMin(width(), height())) / count;
    for (int y = 0; y < m_modules.size(); ++y) {
        for (int x = 0; x < m_modules.size(); ++x) {
            if (m_modules[y][x])
                painter.fillRect(QRectF((x + quietZone) * module, (y + quietZone) * module, module, module), Qt::black);
        }
    }
}

// The url is shown only as the code; the readable lines are the name and whatever the caller
// passes as userAndHost, so what appears as text is the caller's decision.
SharePlaylistPanel::SharePlaylistPanel(
    const QString& name, const QString& url, const QString& userAndHost, QWidget* parent)
    : SettingsPanel(SettingsTexts::sharePlaylist(), parent)
{
    setObjectName(QStringLiteral("sharePlaylistPanel"));
    body()->setSpacing(Theme::px(10));
    body()->addWidget(new QrCodeView(url, Theme::px(220)), 0, Qt::AlignHCenter);
    auto* title
        = new StyledLabel(name, theme().text.label.withSize(16).withWeight(600).withColor(theme().color.lightText));
    title->setObjectName(QStringLiteral("shareName"));
    title->setAlignment(Qt::AlignCenter);
    body()->addWidget(title);
    auto* detail = new StyledLabel(userAndHost, theme().text.caption);
    detail->setObjectName(QStringLiteral("shareDetail"));
    detail->setAlignment(Qt::AlignCenter);
    body()->addWidget(detail);
    auto* close = addButton(SettingsTexts::close(), [this] { closeWith(); });
    close->setObjectName(QStringLiteral("shareClose"));
    close->setAutofocus(true);
}
