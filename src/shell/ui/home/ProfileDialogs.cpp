/*
 * Builds the two profile dialogs and the coroutines that show them and act on their results. A
 * panel never switches a profile itself: it closes with a value, and the coroutine waiting on the
 * dialog reads it. An invalid value means the dialog was dismissed, while a valid one is a profile
 * id, the marker for adding a profile, or the new profile's name. Creation is the exception to
 * this order: the panel calls its create callback while still open, so that a refusal leaves the
 * viewer's input in place. Home and state can vanish while a dialog is up, so both coroutines hold
 * them by guarded pointers.
 */
#include "shell/ui/home/ProfileDialogs.h"

#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/ui/AppIcon.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/focus/TvKeys.h"
#include "core/ui/window/AppWindow.h"
#include "platform/Spawn.h"
#include "shell/home/HomeScreenState.h"
#include "shell/ui/kit/HomeTiles.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

// Travels in the same result as the profile ids, so it must never equal one of them.
const QString ProfileSwitcherPanel::addChoice = QStringLiteral("__add_profile__");

namespace {

// A profile's name is the viewer's own, in any script; a label would align it by that script, away from its avatar
// on a page of the other direction. It starts the line in the interface's reading order instead.
QLabel* startOfLine(QLabel* label)
{
    // AlignAbsolute keeps Qt from mirroring left and right again; the side is already chosen here
    // from the interface language.
    label->setAlignment(
        Qt::AlignAbsolute | Qt::AlignVCenter | (UiLocale::instance().isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    return label;
}

const QString logTag = QStringLiteral("profiles");

// Replaces the colour's alpha, from 0 to 1, rather than multiplying it.
QColor faint(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// The overlay draws the theme's panel behind a dialog's content.
void styleAsDialog(QWidget* panel, const QString& name)
{
    panel->setObjectName(name);
}

FocusableTile* dialogButton(const QString& text, bool primary, std::function<void()> onTap)
{
    auto* button
        = new TvButton(primary ? theme().primaryButton.withHeight(44) : theme().secondaryButton, std::move(onTap));
    button->setText(text);
    button->setMinimumWidth(Theme::px(110));
    return button;
}

// Closes the dialog that holds widget with a result, from the event loop rather than from inside the handler
// that asks.
void closeLater(QWidget* widget, const QVariant& result = {})
{
    // A zero timer fires once control is back in the event loop, so the tile or button whose
    // handler asked is not destroyed while that handler still runs. The widget is also the timer's
    // context, so nothing fires if it is deleted first. The default result is an invalid QVariant,
    // which the callers read as a dismissal.
    QPointer<QWidget> guard(widget);
    QTimer::singleShot(0, widget, [guard, result] {
        if (guard)
            closeDialog(guard, result);
    });
}

// An avatar choice: answers clicks only.
class AvatarChip : public QLabel
{
public:
    AvatarChip(const QString& emoji, std::function<void()> onClick)
        : QLabel(emoji)
        , m_onClick(std::move(onClick))
    {
        // A remote has no pointer: the arrows reach the chips and Select chooses one, as in the settings' own
        // new-profile dialog.
        setFocusPolicy(Qt::StrongFocus);
        setAlignment(Qt::AlignCenter);
        setFixedSize(Theme::px(QSize(40, 40)));
        QFont f = font();
        f.setPixelSize(Theme::px(22));
        setFont(f);
        // Gives m_box its first style before the chip is painted.
        setChosen(false);
    }
    void setChosen(bool chosen)
    {
        const Theme::Colors& c = theme().color;
        // The radius of 20 is half the chip's side of 40, so the box is drawn as a circle in both
        // states.
        m_box = chosen ? BoxStyle { faint(c.accent, 0.18), c.accent, 2, qreal(Theme::px(20)), {} }
                       : BoxStyle { faint(c.white, 0.05), Qt::transparent, 0, qreal(Theme::px(20)), {} };
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        BoxFrame::paintBox(painter, QRectF(rect()).adjusted(1, 1, -1, -1), m_box);
        if (hasFocus()) {
            // The chosen chip is ringed in the accent colour; the focus must not read as a choice, so it is a
            // thick light ring.
            painter.setPen(QPen(AppStyles::lightText(), 3));
            painter.setBrush(Qt::NoBrush);
            // The 3 pixel pen reaches 1.5 to each side of its path, so the path is inset by 1.5 to
            // stay inside. For a chip 40 high it is 37 high with a radius of 18.5, again a circle.
            const qreal radius = height() / 2.0 - 1.5;
            painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), radius, radius);
        }
        // QLabel opens its own painter on this widget to draw the emoji, and only one may be
        // active at a time. Drawing it last also puts the emoji above the box.
        painter.end();
        QLabel::paintEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (TvKeys::isActivation(event)) {
            event->accept();
            // Repeats of a held key are accepted without choosing again.
            if (!event->isAutoRepeat() && m_onClick)
                m_onClick();
            return;
        }
        QLabel::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QLabel::focusInEvent(event);
        update();
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QLabel::focusOutEvent(event);
        update();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        // A release outside the chip chooses nothing.
        if (rect().contains(event->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
    BoxStyle m_box;
};

// The on/off switch of "Kids Profile".
class KidsSwitch : public QWidget
{
public:
    // Only shows a state: it handles no input, and the tile around it does the toggling.
    KidsSwitch() { setFixedSize(Theme::px(QSize(46, 26))); }
    void setOn(bool on)
    {
        m_on = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_on ? AppStyles::accent() : AppStyles::outline());
        const qreal radius = height() / 2.0;
        painter.drawRoundedRect(rect(), radius, radius);
        painter.setBrush(AppStyles::lightText());
        // On sits at the end of the reading direction: right when reading left to right, left when
        // reading right to left. Off is the opposite side.
        const bool right = m_on != (layoutDirection() == Qt::RightToLeft);
        // The knob fills the track's height but for a margin of an eighth of it on each side.
        const qreal margin = height() / 8.0;
        // At a size of 46 by 26 the margin is 3.25 and the knob 19.5 wide, so its left edge is at
        // 3.25 on the left side and at 23.25 on the right.
        const qreal knob = height() - 2 * margin;
        painter.drawEllipse(QRectF(right ? width() - margin - knob : margin, margin, knob, knob));
    }

private:
    bool m_on = false;
};

} // namespace

// Rows are built once from the given list, and each way out goes through closeLater: a profile row
// with its id, the add row with addChoice, and the close button with no result.
ProfileSwitcherPanel::ProfileSwitcherPanel(const QList<Profile>& profiles, const QString& activeId, QWidget* parent)
    : QWidget(parent)
{
    styleAsDialog(this, QStringLiteral("profileSwitcher"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::px(22), Theme::px(20), Theme::px(22), Theme::px(18));
    column->setSpacing(Theme::px(8));
    column->addWidget(
        HomeTiles::text(translate(QStringLiteral("home.switchProfile")), 20, AppStyles::lightText(), 700));
    auto* list = new QWidget;
    list->setFixedWidth(Theme::px(300));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, Theme::px(6), 0, Theme::px(6));
    rows->setSpacing(Theme::px(6));
    for (const Profile& profile : profiles) {
        const bool active = profile.id == activeId;
        auto* face = new BoxFrame(BoxStyle {
            active ? faint(theme().color.accent, 0.1) : QColor(Qt::transparent), Qt::transparent, 0, 12, {} });
        face->setObjectName(QStringLiteral("profileRowFace"));
        auto* row = new QHBoxLayout(face);
        row->setContentsMargins(Theme::px(10), Theme::px(6), Theme::px(10), Theme::px(6));
        row->setSpacing(Theme::px(12));
        row->addWidget(HomeTiles::text(profile.avatar, 28, AppStyles::lightText()));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(
            startOfLine(HomeTiles::text(profile.name, 15, active ? AppStyles::accent() : AppStyles::lightText(), 600)));
        if (profile.isKid)
            texts->addWidget(startOfLine(
                HomeTiles::text(translate(QStringLiteral("settings.kidsProfile")), 11, AppStyles::mutedText())));
        row->addLayout(texts, 1);
        if (active)
            row->addWidget(new IconView(AppIcon::check, Theme::px(20), AppStyles::accent()));
        // Copied for the callback, which runs long after the loop's reference to the profile has
        // ended.
        const QString id = profile.id;
        auto* tile = new FocusableTile(face, [this, id] { closeLater(this, id); });
        tile->setObjectName(QStringLiteral("profileRow_") + profile.id);
        tile->setBorderRadius(Theme::px(12));
        // A kids profile has a second line of text under its name and needs the taller row.
        tile->setFixedHeight(Theme::px(profile.isKid ? 60 : 54));
        rows->addWidget(tile);
    }
    // With five profiles or more the add row is left out, so addChoice cannot be returned.
    if (profiles.size() < 5) {
        auto* face = new QWidget;
        auto* row = new QHBoxLayout(face);
        row->setContentsMargins(Theme::px(10), Theme::px(6), Theme::px(10), Theme::px(6));
        row->setSpacing(Theme::px(12));
        row->addWidget(new IconView(AppIcon::addCircle, Theme::px(26), AppStyles::accent()));
        row->addWidget(
            HomeTiles::text(translate(QStringLiteral("settings.addProfile")), 15, AppStyles::accent(), 600), 1);
        auto* add = new FocusableTile(face, [this] { closeLater(this, addChoice); });
        add->setObjectName(QStringLiteral("profileAdd"));
        add->setBorderRadius(Theme::px(12));
        add->setFixedHeight(Theme::px(50));
        rows->addWidget(add);
    }
    column->addWidget(list);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* close = dialogButton(translate(QStringLiteral("common.close")), false, [this] { closeLater(this); });
    close->setObjectName(QStringLiteral("profileSwitcherClose"));
    actions->addWidget(close);
    column->addLayout(actions);
}

// Starts with the first avatar, so Profile::avatars() must not be empty. The widgets are created
// before setAvatar at the end, which needs the chips.
CreateProfilePanel::CreateProfilePanel(
    std::function<bool(const QString&, const QString&, bool)> create, QWidget* parent)
    : QWidget(parent)
    , m_create(std::move(create))
    , m_avatar(Profile::avatars().first())
{
    styleAsDialog(this, QStringLiteral("createProfile"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::px(22), Theme::px(20), Theme::px(22), Theme::px(18));
    column->setSpacing(Theme::px(10));
    column->addWidget(
        HomeTiles::text(translate(QStringLiteral("settings.newProfile")), 20, AppStyles::lightText(), 700));
    auto* content = new QWidget;
    content->setFixedWidth(Theme::px(300));
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(Theme::px(10));
    m_name = new TvTextField;
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setPlaceholderText(translate(QStringLiteral("settings.profileNameHint")));
    m_name->setAutofocus(true);
    inner->addWidget(m_name);
    inner->addWidget(
        HomeTiles::text(translate(QStringLiteral("settings.chooseAvatar")), 13, AppStyles::mutedText(), 600));
    auto* chips = new QGridLayout;
    chips->setSpacing(Theme::px(8));
    const QStringList& avatars = Profile::avatars();
    for (int i = 0; i < avatars.size(); ++i) {
        const QString emoji = avatars.at(i);
        auto* chip = new AvatarChip(emoji, [this, emoji] { setAvatar(emoji); });
        chip->setObjectName(QStringLiteral("avatarChip%1").arg(i));
        // Six chips to a row: chip 7 lands in row 1, column 1, both counted from 0.
        chips->addWidget(chip, i / 6, i % 6);
        // Kept in the order of Profile::avatars(), because setAvatar matches chips to avatars by
        // position.
        m_chips.append(chip);
    }
    inner->addLayout(chips);
    auto* kidsFace = new QWidget;
    auto* kidsRow = new QHBoxLayout(kidsFace);
    kidsRow->setContentsMargins(Theme::px(8), Theme::px(4), Theme::px(8), Theme::px(4));
    kidsRow->addWidget(
        HomeTiles::text(translate(QStringLiteral("settings.kidsProfile")), 14, AppStyles::lightText(), 600), 1);
    auto* toggle = new KidsSwitch;
    // Held as a plain QWidget since KidsSwitch is known only inside this source file; setKids
    // casts it back.
    m_switch = toggle;
    kidsRow->addWidget(toggle);
    // The whole row is the focusable target, and it flips the current value through setKids so
    // that flag, switch and note change together.
    auto* kids = new FocusableTile(kidsFace, [this] { setKids(!m_isKid); });
    kids->setObjectName(QStringLiteral("profileKids"));
    kids->setBorderRadius(Theme::px(10));
    kids->setFixedHeight(Theme::px(44));
    inner->addWidget(kids);
    m_kidsNote = HomeTiles::text(translate(QStringLiteral("home.kidsProfileHint")), 12, AppStyles::mutedText());
    m_kidsNote->setObjectName(QStringLiteral("profileKidsNote"));
    m_kidsNote->setWordWrap(true);
    // Matches m_isKid, which starts as false; setKids shows the note when the switch goes on.
    m_kidsNote->setVisible(false);
    inner->addWidget(m_kidsNote);
    column->addWidget(content);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = dialogButton(translate(QStringLiteral("common.cancel")), false, [this] { closeLater(this); });
    cancel->setObjectName(QStringLiteral("profileCancel"));
    actions->addWidget(cancel);
    // The explicit this is needed: inside the constructor a bare create names the parameter, which
    // has already been moved into m_create.
    auto* createButton = dialogButton(translate(QStringLiteral("settings.create")), true, [this] { this->create(); });
    createButton->setObjectName(QStringLiteral("profileCreate"));
    actions->addWidget(createButton);
    column->addLayout(actions);
    // Marks the starting avatar's chip, which is possible only now that m_chips is filled.
    setAvatar(m_avatar);
}

// Exactly the chips whose avatar equals the given one are marked. A value outside the list would
// still be stored, but no chip would show it.
void CreateProfilePanel::setAvatar(const QString& avatar)
{
    m_avatar = avatar;
    const QStringList& avatars = Profile::avatars();
    for (int i = 0; i < m_chips.size(); ++i)
        static_cast<AvatarChip*>(m_chips[i])->setChosen(avatars.at(i) == avatar);
}

void CreateProfilePanel::setKids(bool isKid)
{
    m_isKid = isKid;
    static_cast<KidsSwitch*>(m_switch)->setOn(isKid);
    m_kidsNote->setVisible(isKid);
}

// A name of spaces alone trims to nothing and is ignored, leaving the dialog open.
void CreateProfilePanel::create()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty())
        return;
    // Closes only after the callback has accepted the profile. The trimmed name becomes the
    // dialog's result, which showCreateProfileDialog puts in its message.
    if (m_create && m_create(name, m_avatar, m_isKid))
        closeLater(this, name);
}

// Runs from the profile list to the finished switch, or to the end of the create dialog when that
// was chosen.
QCoro::Task<> showProfileSwitcher(QWidget* home, HomeScreenState& state)
{
    // Guards are taken before the first suspension, because the raw pointer and the reference may
    // dangle after it.
    QPointer<QWidget> guard(home);
    QPointer<HomeScreenState> stateGuard(&state);
    const QList<Profile> profiles = state.loadProfiles();
    AppWindow* window = guard ? AppWindow::of(guard) : nullptr;
    // A hidden home gets no dialog, nor does one outside a window.
    if (!window || !guard->isVisible())
        co_return;
    auto* panel = new ProfileSwitcherPanel(profiles, state.activeProfileId());
    auto showing = window->showDialog(panel);
    const QVariant choice = co_await std::move(showing);
    // Everything may have changed during the wait: the home or its state may be gone, or the
    // dialog was closed without a choice. In each case nothing is switched.
    if (!guard || !stateGuard || !choice.isValid())
        co_return;
    const QString id = choice.toString();
    // The marker is tested before the value is treated as an id. The switcher has already closed
    // here, so the create dialog follows it rather than stacking on top.
    if (id == ProfileSwitcherPanel::addChoice) {
        auto creating = showCreateProfileDialog(guard, *stateGuard);
        co_await std::move(creating);
        co_return;
    }
    // The row of the profile already in force is not filtered out, so choosing it calls
    // switchProfile as well.
    auto switching = stateGuard->switchProfile(id);
    co_await std::move(switching);
}

// Ends when the dialog closes; creating the profile happens earlier, inside the panel's callback.
QCoro::Task<> showCreateProfileDialog(QWidget* home, HomeScreenState& state)
{
    QPointer<QWidget> guard(home);
    QPointer<HomeScreenState> stateGuard(&state);
    AppWindow* window = guard ? AppWindow::of(guard) : nullptr;
    if (!window)
        co_return;
    // The callback holds the state by guard. If the state has gone it returns false, which the
    // panel treats like a refusal and stays open.
    auto* panel = new CreateProfilePanel([stateGuard](const QString& name, const QString& avatar, bool isKid) {
        return stateGuard && stateGuard->addProfile(name, avatar, isKid);
    });
    auto showing = window->showDialog(panel);
    const QVariant created = co_await std::move(showing);
    // A cancelled dialog has no valid result, so no message is shown.
    if (!guard || !created.isValid())
        co_return;
    // Spawned rather than awaited, so this task, and a switcher waiting on it, finishes without
    // waiting for the four-second message.
    spawn(window->showSnackbar(QStringLiteral("Profile \"") + created.toString() + QStringLiteral("\" created"),
              std::chrono::seconds(4)),
        logTag);
}
