/*
 * Shows the settings page and turns presses on its rows into changes of the stored settings. The
 * constructor builds a fixed header and a scroll area; rebuild() fills that area from
 * SettingsScreenState, section by section, and replaces the whole list whenever the state, the
 * language or the window's width class changes. Rows either call the state directly or start a
 * coroutine that shows a dialog through ask(), waits, and passes the answer to the state. Such a
 * coroutine can outlive the page, so the page is checked again after a wait before it is used.
 * Object names carry the focus from one list to the next.
 */
#include "settings/ui/SettingsScreen.h"

#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/log/CredentialRedaction.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TitleBarButton.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/controls/TvScrollArea.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Navigator.h"
#include "core/ui/window/WideLayout.h"
#include "platform/AppException.h"
#include "platform/Spawn.h"
#include "settings/SettingsTexts.h"
#include "settings/ui/SettingsDialogs.h"
#include "settings/ui/SettingsHost.h"
#include "settings/ui/SettingsRows.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace {

const QString logTag = QStringLiteral("settings");
// Three times the 4 seconds that showMessage() gives, because this message carries an address.
constexpr std::chrono::seconds noBrowserMessageDuration { 12 };

// Gives the language's name in that language, whatever the interface shows, so that a reader can
// find their own. A code other than "fr" and "ar" falls through to English, so a further language
// needs a branch here as well as an entry in pickAppLanguage().
QString languageName(const QString& code)
{
    if (code == QLatin1String("fr"))
        return QStringLiteral("Français");
    if (code == QLatin1String("ar"))
        return QStringLiteral("العربية");
    return QStringLiteral("English");
}

QWidget* badge(const QString& text)
{
    // A copy, so that thinning it to 18 % opacity leaves the theme's accent as it is for the text
    // drawn on top.
    QColor tint = theme().color.accent;
    tint.setAlphaF(0.18);
    auto* box = new BoxFrame(BoxStyle { tint, Qt::transparent, 0, qreal(Theme::px(8)), {} });
    box->setObjectName(QStringLiteral("activeBadge"));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(Theme::px(QMargins(8, 2, 8, 2)));
    layout->addWidget(new StyledLabel(text, theme().text.caption.withWeight(700).withColor(theme().color.accent)));
    return box;
}

// A stored number as a picker's current value. The choices are all small and above 0: a value past int's range
// (a restored file's) must match none of them rather than wrap round onto one.
int asChoice(qint64 value)
{
    // For example 4294967308 is 2^32 + 12: a bare cast would typically give 12 and mark the
    // 12-hour choice, while here it gives 0, which no picker offers. Zero and negative values give
    // 0 too.
    return value > 0 && value <= std::numeric_limits<int>::max() ? int(value) : 0;
}

} // namespace

// The state is a child of the page and goes with it; the host is kept by reference and must
// outlive the page. The signals are connected before rebuild() and start(), so that a change
// announced while the state loads already leads to a new list. The first rebuild() shows the state
// as constructed, before its loads have run.
SettingsScreen::SettingsScreen(
    SettingsScreenArgs args, SettingsScreenServices services, SettingsHost& host, QWidget* parent)
    : Page(parent)
    , m_state(new SettingsScreenState(std::move(args), services, this))
    , m_host(host)
{
    setObjectName(QStringLiteral("settingsScreen"));
    setBackgroundColor(theme().color.screen);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header sits outside the scroll area, so rebuild() does not touch it and the back button
    // survives a change of the list.
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(Theme::px(QMargins(16, 12, 16, 12)));
    headerRow->setSpacing(Theme::px(12));
    auto* back = makeTitleBarButton(AppIcon::arrowBack, [this] { finish(); });
    back->setObjectName(QStringLiteral("settingsBack"));
    headerRow->addWidget(back);
    auto* icon = new IconView(AppIcon::settings, Theme::px(26), theme().color.accent);
    icon->setObjectName(QStringLiteral("settingsIcon"));
    headerRow->addWidget(icon);
    auto* title = new StyledLabel(SettingsTexts::title(), theme().text.headline);
    title->setObjectName(QStringLiteral("settingsTitle"));
    // A label aligns by the script of its own text: the title starts the line in the interface's reading order
    // instead, whatever the script.
    const auto retitle = [title] {
        title->setText(SettingsTexts::title());
        title->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter
            | (UiLocale::instance().isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
    };
    retitle();
    // The header is not rebuilt with the list, so the title has to follow a language change by
    // itself. With the label as the connection's context, the connection ends when the label goes.
    connect(&UiLocale::instance(), &UiLocale::changed, title, retitle);
    headerRow->addWidget(title, 1);
    column->addWidget(header);
    auto* divider = new BoxFrame(theme().divider);
    divider->setFixedHeight(1);
    column->addWidget(divider);

    m_scroll = new TvScrollArea;
    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    // Lets the list follow the width of the view; without it the list would keep its own size and
    // the rows would not stretch.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_scroll, 1);

    // Remembers the last named control that had the focus inside this page. Focus that goes to
    // nothing, to a widget outside the page or to one without a name leaves the stored name alone,
    // so it is still there when the page gets the focus back.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != this && isAncestorOf(now) && !now->objectName().isEmpty())
            m_focusName = now->objectName();
    });
    // One rebuild for everything that changed in one turn of the event loop (the five loads arrive together).
    auto* pending = new QTimer(this);
    pending->setSingleShot(true);
    // With an interval of 0 the timer fires once control is back in the event loop, so the list is
    // not torn down inside the handler that caused the change.
    pending->setInterval(0);
    connect(pending, &QTimer::timeout, this, &SettingsScreen::rebuild);
    // The overload without an argument keeps the interval of 0. Starting a timer that already runs
    // restarts it, so five signals in a row still end in one timeout and one rebuild().
    connect(m_state, &SettingsScreenState::changed, pending, qOverload<>(&QTimer::start));
    connect(m_state, &SettingsScreenState::message, this, &SettingsScreen::showMessage);
    connect(m_state, &SettingsScreenState::closeRequested, this, [this] { finish(); });
    connect(&UiLocale::instance(), &UiLocale::changed, pending, qOverload<>(&QTimer::start));
    // The phone section has a row that depends on the width, so crossing the limit needs a new
    // list.
    connect(new WideLayout(this), &WideLayout::wideChanged, pending, qOverload<>(&QTimer::start));

    rebuild();
    m_state->start();
}

SettingsScreen::~SettingsScreen() = default;

// Looks the control up by name and not by a kept pointer, since a rebuild() while another page was
// open has replaced the rows. Gives null when nothing was focused yet or when the control no
// longer exists.
QWidget* SettingsScreen::focusOnReturn() const
{
    return m_focusName.isEmpty() ? nullptr : findChild<QWidget*>(m_focusName);
}

// Builds a complete new list first, then swaps it for the old one and puts the scroll position and
// the focus back. The section methods append to m_column, so it must point into the new list
// before the first of them runs, and their order here is the order on the screen. A new section
// needs a call here and stable object names for its controls.
void SettingsScreen::rebuild()
{
    // Taken before the old list goes: its going moves the focus.
    const bool hadFocus = QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget());
    // A copy is needed: when the old list leaves, the focus may land on the back button, and the
    // focusChanged handler then overwrites m_focusName.
    const QString focusName = m_focusName;
    // Where the focused control stood among the list's controls: a row that went (a deleted profile, say) hands
    // the focus to the one that takes its place.
    qsizetype focusIndex = -1;
    // This must run before m_list is replaced, as it counts within the old list. A focused widget
    // that is no FocusableTile, or one in the header, gives -1, which switches the fallback by
    // position off.
    if (m_list && hadFocus)
        focusIndex
            = m_list->findChildren<FocusableTile*>().indexOf(qobject_cast<FocusableTile*>(QApplication::focusWidget()));
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("settingsList"));
    auto* outer = new QHBoxLayout(list);
    outer->setContentsMargins(Theme::px(QMargins(16, 0, 16, 24)));
    auto* inner = new QWidget;
    // Caps the width of the rows on a wide window; the outer layout keeps the side margins on a
    // narrow one.
    inner->setMaximumWidth(Theme::px(880));
    outer->addWidget(inner);
    m_column = new QVBoxLayout(inner);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    addLanguageSection();
    addPlaylistsSection();
    addProfilesSection();
    addParentalSection();
    addContentWarningsSection();
    addAccountSection();
    addPlayerSection();
    addEpgSection();
    addPhoneRemoteSection();
    addSharingSection();
    addBackupSection();
    addGeneralSection();
    addLegalSection();
    addLogoutButton();
    // Takes up the height left over when the list is shorter than the view, so that the rows stay
    // together at the top.
    m_column->addStretch(1);

    // Read before the swap, because setWidget() starts the new list from the top.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // takeWidget() gives the old list back and detaches it from the page. Otherwise setWidget()
    // would delete it at once; deleteLater() keeps its rows alive until control returns to the
    // event loop. Being detached, its rows are also out of reach of the search by name further
    // down.
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater();
    m_list = list;
    m_scroll->setWidget(list);
    // Qt holds the value within the new range, so a list that became shorter ends at its bottom.
    m_scroll->verticalScrollBar()->setValue(scrolled);
    // The focus was in a dialog, on another page or nowhere, and a rebuild must not pull it here.
    // m_focusName stays, so focusOnReturn() can still find the matching control in the new list.
    if (!hadFocus)
        return;
    m_focusName = focusName;
    // The old list is detached by now, so a row's name can match only the new row. The search
    // covers the whole page, which lets the back button keep the focus as well.
    QWidget* target = focusName.isEmpty() ? nullptr : findChild<QWidget*>(focusName);
    const QList<FocusableTile*> controls = list->findChildren<FocusableTile*>();
    // With ten controls and the last one (index 9) gone, nine are left and qMin(9, 8) picks index
    // 8, the new last one. If index 4 went, index 4 is now the control that followed it.
    if (!target && focusIndex >= 0 && !controls.isEmpty())
        target = controls.at(qMin(focusIndex, controls.size() - 1));
    // Last resort when neither the name nor the position led to a control: the first row of the
    // list, which is built without any condition.
    if (!target)
        target = list->findChild<QWidget*>(QStringLiteral("appLanguageRow"));
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

// Puts the rows into one card under a heading and appends both to m_column. An empty heading
// leaves the title out; an empty row list still gives a card. Adding a row to the card's layout
// makes the card its parent, so the rows go when the list goes.
void SettingsScreen::addSection(const QString& heading, const QList<QWidget*>& rows)
{
    if (!heading.isEmpty())
        m_column->addWidget(SettingsRows::sectionTitle(heading));
    QWidget* card = SettingsRows::sectionCard();
    for (QWidget* row : rows)
        SettingsRows::addRow(card, row);
    m_column->addWidget(card);
}

void SettingsScreen::addLanguageSection()
{
    auto* row = new SettingsRow(translate(QStringLiteral("settings.appLanguage")), [this] { run(pickAppLanguage()); });
    // rebuild() looks for this very name as its last fallback for the focus, so the two must
    // change together.
    row->setObjectName(QStringLiteral("appLanguageRow"));
    // The screen opens on its first row, not on the back button.
    row->setAutofocus(m_focusName.isEmpty());
    row->setSubtitle(translate(QStringLiteral("settings.appLanguageSub")));
    // The value is the language's own name, the same text that pickAppLanguage() shows for that
    // code.
    row->addValue(languageName(currentLanguageCode()));
    addSection(translate(QStringLiteral("settings.appLanguage")), { row });
}

// The actions hold a copy of the playlist as it was when the row was built, so they stay valid
// while the state's own list changes. They also act on that snapshot until the next rebuild()
// brings new rows.
void SettingsScreen::addPlaylistsSection()
{
    QList<QWidget*> rows;
    for (const Playlist& playlist : m_state->playlists()) {
        const bool active = playlist.isActive;
        auto* row = new SettingsRow(playlist.name, [this, playlist] { m_state->activatePlaylist(playlist); });
        // The name is built from the id and not from the title, so a renamed playlist keeps the
        // focus, and two playlists with the same title stay apart.
        row->setObjectName(QStringLiteral("playlistRow_") + playlist.id);
        row->setIcon(AppIcon::tv, active ? theme().color.accent : theme().color.mutedText);
        if (active)
            row->setTitleColor(theme().color.accent);
        // The address is masked before it is shown, since a stored server text can carry
        // credentials. The last argument keeps it on one line, cut with an ellipsis.
        row->setSubtitle(redactCredentials(playlist.config.baseUrl()), std::nullopt, true);
        if (active)
            row->addTrailing(badge(SettingsTexts::activeBadge()));
        // The drawn switch takes no focus and no clicks, so a tile around it does both. The action
        // asks for the opposite of the state captured here: a second press before the rebuild asks
        // for the same value again and does not flip it back.
        auto* toggle = new FocusableTile(new SettingsSwitch(playlist.enabled),
            [this, playlist] { m_state->setPlaylistEnabled(playlist, !playlist.enabled); });
        toggle->setObjectName(QStringLiteral("playlistEnabled_") + playlist.id);
        toggle->setBorderRadius(Theme::px(14));
        auto* menu = new TvButton(theme().iconButton, [this, playlist] { run(openPlaylistMenu(playlist)); });
        menu->setObjectName(QStringLiteral("playlistMenu_") + playlist.id);
        menu->setText(QStringLiteral("⋮"));
        menu->setFixedWidth(Theme::px(44));
        // The list gets the line that wraps the row and its controls, while the object names stay
        // on the controls themselves, where the focus search needs them.
        rows.append(SettingsRows::rowWithControls(row, { toggle, menu }));
    }
    // The row for adding goes away when the state allows no further playlist; if it had the focus,
    // rebuild() moves that by position.
    if (m_state->canAddPlaylist()) {
        auto* add = new SettingsRow(SettingsTexts::addPlaylist(), [this] { openAddPlaylistScreen(); });
        add->setObjectName(QStringLiteral("playlistAdd"));
        add->setLeadingText(QStringLiteral("+"));
        add->setSubtitle(SettingsTexts::playlistCount(int(m_state->playlists().size())));
        rows.append(add);
    }
    addSection(SettingsTexts::playlists(), rows);
}

// A row's own action is empty; what can be done to a profile hangs on the button beside it. The
// profile in force carries a badge, and the others get a delete button as long as there is more
// than one profile. With three profiles, one of them in force, that makes two buttons; a single
// profile has none.
void SettingsScreen::addProfilesSection()
{
    QList<QWidget*> rows;
    const QString activeId = m_state->activeProfileId();
    const bool several = m_state->profiles().size() > 1;
    for (const Profile& profile : m_state->profiles()) {
        const bool inForce = profile.id == activeId;
        auto* row = new SettingsRow(profile.name, [] {});
        row->setObjectName(QStringLiteral("profileRow_") + profile.id);
        row->setLeadingText(profile.avatar);
        if (inForce)
            row->setTitleColor(theme().color.accent);
        if (profile.isKid)
            row->setSubtitle(SettingsTexts::kidsProfile(), theme().color.warning);
        if (inForce) {
            row->addTrailing(badge(SettingsTexts::activeBadge()));
        } else if (several) {
            // A copy of the theme's button style, so the red icon applies to this button alone.
            TileStyle style = theme().iconButton;
            style.iconColor = theme().color.danger;
            auto* remove = new TvButton(style, [this, profile] { run(deleteProfile(profile)); });
            remove->setObjectName(QStringLiteral("profileDelete_") + profile.id);
            remove->setIcon(AppIcon::close);
            remove->setFixedWidth(Theme::px(44));
            rows.append(SettingsRows::rowWithControls(row, { remove }));
            // The row already sits inside the line with its button; appending it again below would
            // pull it out of there.
            continue;
        }
        rows.append(row);
    }
    if (m_state->canAddProfile()) {
        auto* add = new SettingsRow(SettingsTexts::addProfile(), [this] { run(createProfile()); });
        add->setObjectName(QStringLiteral("profileAdd"));
        add->setLeadingText(QStringLiteral("+"));
        add->setSubtitle(SettingsTexts::profileCount(int(m_state->profiles().size())));
        rows.append(add);
    }
    addSection(SettingsTexts::profiles(), rows);
}

// Without a PIN the section is a single row that sets one. The switch, the locked categories and
// the removal depend on a PIN and appear once it exists, which takes a rebuild() after the state
// has changed.
void SettingsScreen::addParentalSection()
{
    const bool hasPin = m_state->hasPin();
    auto* pin = new SettingsRow(hasPin ? SettingsTexts::changePin() : SettingsTexts::setPin(),
        [this, hasPin] { run(showSetPinDialog(hasPin)); });
    pin->setObjectName(QStringLiteral("pinRow"));
    pin->setIcon(AppIcon::key, theme().color.accent);
    pin->setSubtitle(hasPin ? SettingsTexts::pinIsSet() : SettingsTexts::noPinSet());
    QList<QWidget*> rows { pin };
    if (hasPin) {
        // Used for drawing only; toggleParentalLock() reads the state again when the row is
        // pressed.
        const bool enabled = m_state->parentalEnabled();
        auto* lock = new SettingsRow(SettingsTexts::enableParentalLock(), [this] { run(toggleParentalLock()); });
        lock->setObjectName(QStringLiteral("parentalLockRow"));
        lock->setIcon(AppIcon::lock, enabled ? theme().color.warning : theme().color.mutedText);
        lock->addSwitch(enabled);
        auto* locked = new SettingsRow(SettingsTexts::lockedCategories(), [this] { run(editLockedCategories()); });
        locked->setObjectName(QStringLiteral("lockedCategoriesRow"));
        locked->setIcon(AppIcon::clearAll, theme().color.mutedText);
        locked->setSubtitle(SettingsTexts::lockedCount(int(m_state->lockedCategories().size())));
        auto* remove = new SettingsRow(SettingsTexts::removePin(), [this] { run(removePin()); });
        remove->setObjectName(QStringLiteral("removePinRow"));
        remove->setIcon(AppIcon::close, theme().color.danger);
        remove->setTitleColor(theme().color.danger);
        rows << lock << locked << remove;
    }
    addSection(SettingsTexts::parentalControls(), rows);
}

// Shows the warnings switch, the synopsis language and the filter mode. The row for choosing
// categories exists only in the custom mode, so a change of mode can add or remove a row.
void SettingsScreen::addContentWarningsSection()
{
    const ContentWarningSettings& warnings = m_state->contentWarnings();
    auto* show = new SettingsRow(SettingsTexts::showContentWarnings(), [this] { m_state->toggleShowWarnings(); });
    show->setObjectName(QStringLiteral("showWarningsRow"));
    show->setIcon(AppIcon::error, theme().color.warning);
    show->setSubtitle(SettingsTexts::showContentWarningsSub());
    show->addSwitch(warnings.show);

    const QString language = metadataLanguageName(m_state->metadataLanguage());
    auto* synopsis = new SettingsRow(SettingsTexts::synopsisLanguage(), [this] { run(pickSynopsisLanguage()); });
    synopsis->setObjectName(QStringLiteral("synopsisLanguageRow"));
    synopsis->setSubtitle(SettingsTexts::synopsisLanguageSub(language));
    synopsis->addValue(language);

    auto* filter = new SettingsRow(SettingsTexts::filterMode(), [this] { run(pickFilterMode()); });
    filter->setObjectName(QStringLiteral("filterModeRow"));
    filter->setIcon(AppIcon::search, theme().color.mutedText);
    // The subtitle uses the same label function as the picker, so the row and the marked choice
    // read alike.
    filter->setSubtitle(filterModeLabel(warnings.mode));
    QList<QWidget*> rows { show, synopsis, filter };
    if (warnings.mode == ContentFilterMode::custom) {
        auto* custom = new SettingsRow(SettingsTexts::customCategories(), [this] { run(pickCustomCategories()); });
        custom->setObjectName(QStringLiteral("customCategoriesRow"));
        custom->setIcon(AppIcon::check, theme().color.mutedText);
        custom->setSubtitle(SettingsTexts::selectedCount(int(warnings.customCategories.size())));
        rows << custom;
    }
    addSection(SettingsTexts::contentWarnings(), rows);
}

void SettingsScreen::addAccountSection()
{
    QList<QWidget*> rows;
    for (const SettingsScreenState::AccountRow& each : m_state->accountRows()) {
        std::optional<QColor> color;
        // The status row is recognised by its label text, so the state has to take that label from
        // the same SettingsTexts function. With another text the row would still appear, but
        // without its green or red value.
        if (each.label == SettingsTexts::accountStatus())
            color = m_state->statusIsActive() ? theme().color.success : theme().color.error;
        QWidget* row = SettingsRows::infoRow(each.label, each.value, color);
        row->setObjectName(QStringLiteral("account_") + each.label);
        rows.append(row);
    }
    addSection(SettingsTexts::account(), rows);
}

void SettingsScreen::addPlayerSection()
{
    using State = SettingsScreenState;
    auto* buffer = new SettingsRow(SettingsTexts::bufferSize(), [this] {
        // The stored size is read at the press and not when the row is built. The picker marks the
        // entry equal to it, so a stored 32 marks the second of the three, and the setter is
        // passed as a member pointer for pickNumber() to call on the answer.
        run(pickNumber(SettingsTexts::bufferSize(), { 16, 32, 64 }, m_state->bufferMb(), &SettingsTexts::bufferChoice,
            &State::setBufferMb));
    });
    buffer->setObjectName(QStringLiteral("bufferRow"));
    buffer->addValue(SettingsTexts::megabytes(m_state->bufferMb()));

    auto* tmdb = new SettingsRow(
        SettingsTexts::metadataByTmdb(), [this] { run(openOutside(QUrl(SettingsTexts::tmdbUrl()))); });
    tmdb->setObjectName(QStringLiteral("tmdbRow"));
    tmdb->addTrailing(new IconView(AppIcon::link, Theme::px(18), theme().color.mutedText));

    auto* skip = new SettingsRow(SettingsTexts::skipForwardBack(), [this] {
        // Works like the buffer row: a stored 10 marks the second choice, and the chosen number
        // goes to setSkipSec().
        run(pickNumber(SettingsTexts::skipDuration(), { 5, 10, 15, 30 }, m_state->skipSec(),
            &SettingsTexts::secondsChoice, &State::setSkipSec));
    });
    skip->setObjectName(QStringLiteral("skipRow"));
    skip->addValue(SettingsTexts::seconds(m_state->skipSec()));

    auto* autoplay = new SettingsRow(SettingsTexts::autoplayNext(), [this] { m_state->toggleAutoplayNext(); });
    autoplay->setObjectName(QStringLiteral("autoplayRow"));
    autoplay->addSwitch(m_state->autoplayNext());

    auto* resume = new SettingsRow(SettingsTexts::resumeLastChannel(), [this] { m_state->toggleResumeLastChannel(); });
    resume->setObjectName(QStringLiteral("resumeRow"));
    resume->addSwitch(m_state->resumeLastChannel());

    // Nothing to choose yet: Select on it is taken and does nothing.
    auto* format = new SettingsRow(SettingsTexts::preferredFormat(), [] {});
    format->setObjectName(QStringLiteral("formatRow"));
    format->addValue(SettingsTexts::automatic());
    addSection(SettingsTexts::player(), { buffer, tmdb, skip, autoplay, resume, format });
}

void SettingsScreen::addEpgSection()
{
    using State = SettingsScreenState;
    auto* interval = new SettingsRow(SettingsTexts::epgUpdateInterval(), [this] {
        // A stored 12 marks the second choice. A stored 8 marks none, while the row itself still
        // shows the stored 8, because its value comes straight from the state and not from
        // asChoice().
        run(pickNumber(SettingsTexts::epgUpdateInterval(), { 6, 12, 24 }, asChoice(m_state->epgIntervalH()),
            &SettingsTexts::hoursChoice, &State::setEpgIntervalH));
    });
    interval->setObjectName(QStringLiteral("epgIntervalRow"));
    interval->addValue(SettingsTexts::hours(m_state->epgIntervalH()));

    auto* days = new SettingsRow(SettingsTexts::pastDaysToKeep(), [this] {
        run(pickNumber(SettingsTexts::pastDaysToKeep(), { 1, 3, 7 }, asChoice(m_state->epgPastDays()),
            &SettingsTexts::days, &State::setEpgPastDays));
    });
    days->setObjectName(QStringLiteral("epgPastDaysRow"));
    days->addValue(SettingsTexts::days(m_state->epgPastDays()));

    // Pressing the row deletes nothing yet; clearOldEpg() asks first.
    auto* clear = new SettingsRow(SettingsTexts::clearEpgData(), [this] { run(clearOldEpg()); });
    clear->setObjectName(QStringLiteral("clearEpgRow"));
    clear->setIcon(AppIcon::close, theme().color.danger);
    clear->setTitleColor(theme().color.danger);
    addSection(SettingsTexts::epg(), { interval, days, clear });
}

void SettingsScreen::addPhoneRemoteSection()
{
    // The flag picks the screen: true opens the pairing, false in the row below opens the remote
    // control.
    auto* pair
        = new SettingsRow(translate(QStringLiteral("settings.pairPhone")), [this] { run(openPhoneRemote(true)); });
    pair->setObjectName(QStringLiteral("pairPhoneRow"));
    pair->setIcon(AppIcon::remote, theme().color.accent);
    pair->setSubtitle(translate(QStringLiteral("settings.pairPhoneSub")));
    QList<QWidget*> rows { pair };
    // Only a narrow window plays the phone's part.
    if (!WideLayout::isWide(this)) {
        auto* control = new SettingsRow(
            translate(QStringLiteral("settings.controlScreen")), [this] { run(openPhoneRemote(false)); });
        control->setObjectName(QStringLiteral("controlScreenRow"));
        control->setIcon(AppIcon::tv, theme().color.accent);
        control->setSubtitle(translate(QStringLiteral("settings.controlScreenSub")));
        rows.append(control);
    }
    addSection(translate(QStringLiteral("settings.phoneRemote")), rows);
}

void SettingsScreen::addSharingSection()
{
    // What is shared is the configuration that the state holds at the time of the press, read in
    // sharePlaylist().
    auto* share = new SettingsRow(SettingsTexts::sharePlaylistQr(), [this] { run(sharePlaylist()); });
    share->setObjectName(QStringLiteral("shareRow"));
    share->setIcon(AppIcon::qr, theme().color.accent);
    share->setSubtitle(SettingsTexts::sharePlaylistQrSub());
    share->addTrailing(new IconView(AppIcon::arrowForward, Theme::px(18), theme().color.mutedText));
    addSection(SettingsTexts::playlistSharing(), { share });
}

void SettingsScreen::addBackupSection()
{
    // Runs at once without a question, as making a backup replaces no settings; the restore row
    // below goes through a file picker and a confirmation.
    auto* create = new SettingsRow(SettingsTexts::createBackup(), [this] { run(createBackupAndShow()); });
    create->setObjectName(QStringLiteral("backupCreateRow"));
    create->setIcon(AppIcon::downloadForOffline, theme().color.accent);
    create->setSubtitle(SettingsTexts::createBackupSub());
    create->addTrailing(new IconView(AppIcon::arrowForward, Theme::px(18), theme().color.mutedText));

    auto* restore = new SettingsRow(SettingsTexts::restoreFromBackup(), [this] { run(restoreFromFile()); });
    restore->setObjectName(QStringLiteral("backupRestoreRow"));
    restore->setIcon(AppIcon::refresh, theme().color.accent);
    restore->setSubtitle(SettingsTexts::restoreFromBackupSub());
    restore->addTrailing(new IconView(AppIcon::arrowForward, Theme::px(18), theme().color.mutedText));
    addSection(SettingsTexts::backupAndRestore(), { create, restore });
}

void SettingsScreen::addGeneralSection()
{
    // The filter is read through a static function, not from this page's state object. The action
    // sets the opposite of the value drawn here, so the switch and its effect stay in step until
    // the next rebuild().
    const bool englishOnly = SettingsScreenState::englishOnly();
    auto* filter = new SettingsRow(
        SettingsTexts::englishOnly(), [this, englishOnly] { m_state->setEnglishOnlyFilter(!englishOnly); });
    filter->setObjectName(QStringLiteral("englishOnlyRow"));
    filter->setSubtitle(SettingsTexts::englishOnlySub());
    filter->addSwitch(englishOnly);

    auto* exit = new SettingsRow(SettingsTexts::confirmExit(), [this] { m_state->toggleConfirmExit(); });
    exit->setObjectName(QStringLiteral("confirmExitRow"));
    exit->setSubtitle(SettingsTexts::confirmExitSub());
    exit->addSwitch(m_state->confirmExit());

    // Nothing to run: Select on it is taken and does nothing.
    auto* about = new SettingsRow(m_state->aboutTitle(), [] {});
    about->setObjectName(QStringLiteral("aboutRow"));
    about->setIcon(AppIcon::info, theme().color.mutedText);
    about->setSubtitle(m_state->aboutSubtitle());

    // Calls the method directly and not through run(), since openDiagnostics() is no coroutine and
    // only pushes a page.
    auto* diagnostics = new SettingsRow(SettingsTexts::connectionDiagnostics(), [this] { openDiagnostics(); });
    diagnostics->setObjectName(QStringLiteral("connectionDiagnosticsRow"));
    diagnostics->setSubtitle(SettingsTexts::connectionDiagnosticsSub());

    auto* logs = new SettingsRow(SettingsTexts::debugLogs(), [this] { run(showLogViewer()); });
    logs->setObjectName(QStringLiteral("debugLogsRow"));
    logs->setSubtitle(SettingsTexts::debugLogsSub());
    addSection(SettingsTexts::general(), { filter, exit, about, diagnostics, logs });
}

void SettingsScreen::addLegalSection()
{
    // Builds a row that opens a web page. The inner action copies the address, because the
    // parameter is a reference that is gone by the time the row is pressed.
    auto external = [this](const QString& name, const QString& title, const QString& url) {
        auto* row = new SettingsRow(title, [this, url] { run(openOutside(QUrl(url))); });
        row->setObjectName(name);
        row->addTrailing(new IconView(AppIcon::link, Theme::px(18), theme().color.mutedText));
        return row;
    };
    addSection(SettingsTexts::legal(),
        { external(QStringLiteral("privacyRow"), SettingsTexts::privacyPolicy(), SettingsTexts::privacyPolicyUrl()),
            external(
                QStringLiteral("termsRow"), SettingsTexts::termsOfService(), SettingsTexts::termsOfServiceUrl()) });
}

void SettingsScreen::addLogoutButton()
{
    // Starts from the theme's secondary button as a copy and makes it a red outline without a
    // fill, so other secondary buttons keep their look.
    TileStyle style = theme().secondaryButton;
    style.box = BoxStyle { Qt::transparent, theme().color.danger, 1, qreal(Theme::px(12)), {} };
    style.ring.color = theme().color.white;
    style.label = style.label.withColor(theme().color.danger);
    auto* logout = new TvButton(style, [this] { run(confirmLogout()); });
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setText(SettingsTexts::logout());
    // The column has no spacing of its own, so the holder supplies the gap above the button.
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(Theme::px(QMargins(0, 24, 0, 0)));
    layout->addWidget(logout);
    m_column->addWidget(holder);
}

// Shows a panel as a dialog and gives back its answer. Without a window there is nobody to take
// the panel, so it is deleted here and the answer is an invalid QVariant. Callers treat that as a
// cancel: isValid() and toBool() are false on it and toString() is empty.
QCoro::Task<QVariant> SettingsScreen::ask(QWidget* panel)
{
    AppWindow* window = AppWindow::of(this);
    if (!window) {
        delete panel;
        co_return QVariant();
    }
    auto showing = window->showDialog(panel);
    co_return co_await std::move(showing);
}

// Starts a dialog coroutine from a press without waiting for it, so the handler returns while the
// dialog is still open. Anything the coroutine needs after its first wait must therefore live in
// its own frame.
void SettingsScreen::run(QCoro::Task<> task)
{
    spawn(std::move(task), logTag);
}

// Does nothing when the page is in no window. The snackbar is not waited for, so the caller goes
// on at once.
void SettingsScreen::showMessage(const QString& text)
{
    if (AppWindow* window = AppWindow::of(this))
        spawn(window->showSnackbar(text, std::chrono::seconds(4)), logTag);
}

QCoro::Task<> SettingsScreen::pickAppLanguage()
{
    // The page may be destroyed while the dialog is open. The QPointer lives in the coroutine's
    // frame and turns null then, so it can be tested where `this` may no longer be used.
    QPointer self(this);
    const QString current = currentLanguageCode();
    QList<SettingsChoice> choices;
    // These are the codes that languageName() can tell apart; another one here without a branch
    // there would be listed as English.
    for (const QString& code : { QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("ar") })
        choices.append({ languageName(code), code, code == current });
    auto asking = ask(new ChoicePanel(translate(QStringLiteral("settings.appLanguage")), choices, true));
    const QVariant chosen = co_await std::move(asking);
    // An invalid answer means the dialog was left without a choice, and the language stays as it
    // is.
    if (!self || !chosen.isValid())
        co_return;
    auto setting = m_state->setAppLanguage(chosen.toString());
    co_await std::move(setting);
}

// Takes the playlist by value: the row that started this can be replaced by a rebuild() while the
// menu is open, and a reference into it would dangle.
QCoro::Task<> SettingsScreen::openPlaylistMenu(Playlist playlist)
{
    QPointer self(this);
    QList<SettingsChoice> choices;
    // The playlist in use is not offered as a target for switching.
    if (!playlist.isActive)
        choices.append({ SettingsTexts::switchToThis(), QStringLiteral("switch") });
    choices.append({ SettingsTexts::rename(), QStringLiteral("rename") });
    // The third field is the mark for the current choice, false here, and has to be given to reach
    // the colour behind it.
    choices.append({ SettingsTexts::deleteText(), QStringLiteral("delete"), false, theme().color.danger });
    auto asking = ask(new ChoicePanel(playlist.name, choices));
    // A closed menu gives an empty string, which matches none of the branches below, so nothing
    // happens.
    const QString chosen = (co_await std::move(asking)).toString();
    if (!self)
        co_return;
    if (chosen == QLatin1String("switch")) {
        m_state->activatePlaylist(playlist);
    } else if (chosen == QLatin1String("rename")) {
        auto renaming = renamePlaylist(playlist);
        co_await std::move(renaming);
    } else if (chosen == QLatin1String("delete")) {
        auto deleting = deletePlaylist(playlist);
        co_await std::move(deleting);
    }
}

QCoro::Task<> SettingsScreen::renamePlaylist(Playlist playlist)
{
    QPointer self(this);
    auto asking
        = ask(new TextPromptPanel(SettingsTexts::renamePlaylist(), playlist.name, SettingsTexts::playlistNameHint()));
    const QVariant name = co_await std::move(asking);
    // isValid() tells a cancel from an answer; the text itself is not checked here.
    if (self && name.isValid())
        m_state->renamePlaylist(playlist, name.toString());
}

QCoro::Task<> SettingsScreen::deletePlaylist(Playlist playlist)
{
    QPointer self(this);
    auto asking = ask(new ConfirmPanel(SettingsTexts::deletePlaylist(),
        SettingsTexts::deletePlaylistQuestion(playlist.name), SettingsTexts::deleteText(), true));
    const QVariant confirmed = co_await std::move(asking);
    // A cancel is an invalid QVariant and so reads as false: the playlist goes only after a clear
    // yes.
    if (self && confirmed.toBool())
        m_state->deletePlaylist(playlist);
}

// The page comes from the host and hands each validated configuration back through the callback.
// The callback can run long after this method returned, so it holds the settings page weakly and
// does nothing once that has gone.
void SettingsScreen::openAddPlaylistScreen()
{
    AppWindow* window = AppWindow::of(this);
    if (!window)
        return;
    QPointer self(this);
    QWidget* page = m_host.createAddPlaylistPage([self](const PlaylistConfig& config) {
        if (!self)
            return;
        // The page stays open when the store refused the playlist.
        if (self->m_state->addPlaylist(config) && self->m_addPlaylistPage)
            self->appWindow()->navigator().close(self->m_addPlaylistPage);
    });
    if (!page)
        return;
    // Stored before the push, so the callback finds the page to close as soon as it can be called.
    m_addPlaylistPage = page;
    spawn(window->navigator().push(page), logTag);
}

void SettingsScreen::openDiagnostics()
{
    // Pushed without waiting for it to close: the diagnosis is a page of its own.
    AppWindow* window = AppWindow::of(this);
    if (!window)
        return;
    // The configuration is the one the state holds now. A null page means that none could be made,
    // and nothing opens.
    if (QWidget* page = m_host.createDiagnosticsPage(m_state->config()))
        spawn(window->navigator().push(page), logTag);
}

QCoro::Task<> SettingsScreen::createProfile()
{
    QPointer self(this);
    // The panel calls the state while it is open, so the callback holds it weakly and answers
    // false once it is gone. The panel thus learns whether the profile was created and the
    // dialog's own result is not needed.
    QPointer state(m_state);
    auto asking = ask(new NewProfilePanel([state](const QString& name, const QString& avatar, bool isKid) {
        return state && state->createProfile(name, avatar, isKid);
    }));
    co_await std::move(asking);
}

QCoro::Task<> SettingsScreen::deleteProfile(Profile profile)
{
    QPointer self(this);
    auto asking = ask(new ConfirmPanel(SettingsTexts::deleteProfile(),
        SettingsTexts::deleteProfileQuestion(profile.name), SettingsTexts::deleteText(), true));
    const QVariant confirmed = co_await std::move(asking);
    // Reached with true only after a yes; the profile is the copy taken when its row was built.
    if (self && confirmed.toBool())
        m_state->deleteProfile(profile);
}

// The panel gets the state itself and does the work there, so the result is dropped. Nothing of
// this page is used after the wait, which is why no QPointer is kept.
QCoro::Task<> SettingsScreen::showSetPinDialog(bool isChange)
{
    auto asking = ask(new SetPinPanel(*m_state, isChange));
    co_await std::move(asking);
}

QCoro::Task<> SettingsScreen::removePin()
{
    auto asking = ask(new RemovePinPanel(*m_state));
    co_await std::move(asking);
}

// Gives true only when the panel reports the PIN as verified. A closed dialog or a page without a
// window counts as not verified, so callers can simply stop on false.
QCoro::Task<bool> SettingsScreen::verifyPinDialog()
{
    auto asking = ask(new VerifyPinPanel(*m_state));
    const QVariant verified = co_await std::move(asking);
    co_return verified.toBool();
}

QCoro::Task<> SettingsScreen::toggleParentalLock()
{
    QPointer self(this);
    // The target value is fixed before the PIN dialog: with the lock on, it is false and the PIN
    // is asked for. The same value is set afterwards, so a change made meanwhile is not flipped
    // back by a second negation.
    const bool enabled = !m_state->parentalEnabled();
    // Turning the lock off takes the PIN; turning it on asks nothing.
    if (!enabled) {
        auto verifying = verifyPinDialog();
        const bool verified = co_await std::move(verifying);
        if (!self || !verified)
            co_return;
    }
    m_state->setParentalEnabled(enabled);
}

QCoro::Task<> SettingsScreen::editLockedCategories()
{
    QPointer self(this);
    // Without a PIN there is nothing to verify, and the list opens directly.
    if (m_state->hasPin()) {
        auto verifying = verifyPinDialog();
        const bool verified = co_await std::move(verifying);
        if (!self || !verified)
            co_return;
    }
    // Reads the parental state afresh just before the panel is built on it, and after the PIN, so
    // the panel starts from what is stored now.
    m_state->loadParentalState();
    auto asking = ask(new LockedCategoriesPanel(*m_state));
    co_await std::move(asking);
}

QCoro::Task<> SettingsScreen::pickSynopsisLanguage()
{
    QPointer self(this);
    QList<SettingsChoice> choices;
    // The tag is both the value handed back and the key for the mark; the name is for display
    // only.
    for (const QString& tag : metadataLanguageTags())
        choices.append({ metadataLanguageName(tag), tag, tag == m_state->metadataLanguage() });
    auto asking = ask(new ChoicePanel(SettingsTexts::synopsisLanguage(), choices, true));
    const QVariant chosen = co_await std::move(asking);
    if (self && chosen.isValid())
        m_state->setMetadataLanguage(chosen.toString());
}

QCoro::Task<> SettingsScreen::pickFilterMode()
{
    QPointer self(this);
    QList<SettingsChoice> choices;
    for (ContentFilterMode mode :
        { ContentFilterMode::off, ContentFilterMode::family, ContentFilterMode::kidSafe, ContentFilterMode::custom }) {
        // The mode travels through the dialog as an int and is turned back into the enum after the
        // answer. The number is not kept anywhere else by this method.
        SettingsChoice choice { filterModeLabel(mode), int(mode), mode == m_state->contentWarnings().mode };
        choice.detail = filterModeDescription(mode);
        choices.append(choice);
    }
    auto* panel = new ChoicePanel(SettingsTexts::filterMode(), choices, true);
    panel->setFixedWidth(Theme::px(340));
    auto asking = ask(panel);
    const QVariant chosen = co_await std::move(asking);
    if (self && chosen.isValid())
        m_state->setFilterMode(ContentFilterMode(chosen.toInt()));
}

QCoro::Task<> SettingsScreen::pickCustomCategories()
{
    QPointer self(this);
    auto asking = ask(new CustomCategoriesPanel(m_state->contentWarnings().customCategories));
    const QVariant chosen = co_await std::move(asking);
    // isValid() is tested and not whether the list is empty: an empty list is an answer of its
    // own, while a cancel leaves the stored categories alone.
    if (self && chosen.isValid())
        m_state->setCustomCategories(chosen.toStringList());
}

// The shared picker for the numeric settings. It labels each value through the given function,
// marks the one equal to current, and calls the given setter on the state with the chosen number.
// The arguments are taken by value, as the press handler that passed them returns before the
// dialog closes.
QCoro::Task<> SettingsScreen::pickNumber(QString title, QList<int> values, int current,
    std::function<QString(int)> label, void (SettingsScreenState::*apply)(int))
{
    QPointer self(this);
    // A stored value outside the choices (a restored backup, say) marks none of them.
    QList<SettingsChoice> choices;
    for (int value : values)
        choices.append({ label(value), value, value == current });
    auto asking = ask(new ChoicePanel(title, choices));
    const QVariant chosen = co_await std::move(asking);
    if (!self || !chosen.isValid())
        co_return;
    // Through a named pointer: GCC 12 takes `this` inside a pointer-to-member call from the frame that started
    // the coroutine, which is gone once it has waited (docs/developing.md, Coroutines).
    SettingsScreenState* state = m_state;
    (state->*apply)(chosen.toInt());
}

QCoro::Task<> SettingsScreen::clearOldEpg()
{
    QPointer self(this);
    auto asking = ask(new ConfirmPanel(
        SettingsTexts::clearEpgData(), SettingsTexts::clearEpgQuestion(), SettingsTexts::clear(), true));
    const QVariant confirmed = co_await std::move(asking);
    if (!self || !confirmed.toBool())
        co_return;
    // The question comes first and the clearing is waited for; the page is not used after it.
    auto clearing = m_state->clearOldEpg();
    co_await std::move(clearing);
}

QCoro::Task<> SettingsScreen::sharePlaylist()
{
    // A reference into the state, which can go stale during a wait. The panel is therefore built
    // from it before the first co_await, and config is not read after that.
    const PlaylistConfig& config = m_state->config();
    const QUrl base(config.baseUrl());
    // The host alone; a server text that does not read as an address is shown masked, as stored.
    const QString host = base.isValid() && !base.host().isEmpty() ? base.host() : redactCredentials(config.baseUrl());
    // The panel gets the link to share and, apart from it, a short text of user name and host that
    // tells the user which account it is.
    auto asking = ask(new SharePlaylistPanel(
        config.name, SettingsScreenState::shareablePlaylistUrl(config), config.username + QLatin1Char('@') + host));
    co_await std::move(asking);
}

QCoro::Task<> SettingsScreen::createBackupAndShow()
{
    QPointer self(this);
    QString path;
    try {
        // Runs before anything was waited for, so the page still exists and the handler may use it
        // without a check. A failure ends here with a message and no dialog opens.
        path = m_state->createBackup();
    } catch (const std::exception& error) {
        showMessage(SettingsTexts::backupFailed(AppException::stripPrefix(AppException::messageOf(error))));
        co_return;
    }
    auto asking = ask(new BackupCreatedPanel(path));
    const QVariant copy = co_await std::move(asking);
    // True means that the user asked for the path to be copied; closing the dialog leaves the
    // clipboard alone.
    if (!self || !copy.toBool())
        co_return;
    QApplication::clipboard()->setText(path);
    showMessage(SettingsTexts::pathCopied());
}

QCoro::Task<> SettingsScreen::openOutside(QUrl url)
{
    QPointer self(this);
    auto opening = m_host.openExternalUrl(url);
    const bool opened = co_await std::move(opening);
    // With no browser to take it the page is named instead, long enough to be read off the screen.
    if (!self || opened)
        co_return;
    if (AppWindow* window = AppWindow::of(this))
        spawn(
            window->showSnackbar(SettingsTexts::noBrowser(redactCredentials(url.toString())), noBrowserMessageDuration),
            logTag);
}

QCoro::Task<> SettingsScreen::restoreFromFile()
{
    QPointer self(this);
    try {
        auto picking = m_host.pickBackupFile();
        const std::optional<QString> path = co_await std::move(picking);
        // Leaving the file picker gives no path; an empty one is treated the same way. No question
        // is asked then.
        if (!self || !path || path->isEmpty())
            co_return;
        auto asking = ask(new ConfirmPanel(
            SettingsTexts::restoreBackup(), SettingsTexts::restoreBackupQuestion(), SettingsTexts::restore(), true));
        const QVariant confirmed = co_await std::move(asking);
        // The second wait needs its own check, because the page can go while the question is open.
        if (!self || !confirmed.toBool())
            co_return;
        // Three outcomes are told apart: true is a restored backup, false a file that is not
        // accepted as one, and an exception a restore that failed on the way, reported below with
        // its reason.
        const bool restored = m_state->restoreBackup(*path);
        showMessage(restored ? SettingsTexts::backupRestored() : SettingsTexts::restoreInvalid());
    } catch (const std::exception& error) {
        // The exception can also come out of the waits above, when the page may already be gone,
        // so the check is needed before showing anything.
        if (self)
            showMessage(SettingsTexts::restoreFailed(AppException::stripPrefix(AppException::messageOf(error))));
    }
}

QCoro::Task<> SettingsScreen::openPhoneRemote(bool pairing)
{
    QPointer self(this);
    // Only the chosen screen is opened, since the other branch is not evaluated. The task
    // completes when that screen has closed.
    auto opening
        = pairing ? m_host.openPhonePairingScreen(QStringLiteral("Kelvora on PC")) : m_host.openRemoteControlScreen();
    co_await std::move(opening);
    // Builds the list again after the pairing screen, without waiting for a signal from the state;
    // the remote control screen changes nothing here that would need it.
    if (self && pairing)
        self->rebuild();
}

QCoro::Task<> SettingsScreen::showLogViewer()
{
    QPointer self(this);
    // The text is read once, before the viewer opens. Showing and copying both use this snapshot,
    // so lines logged or cleared later do not alter what is copied.
    auto reading = SettingsScreenState::logViewerText();
    const QString text = co_await std::move(reading);
    if (!self)
        co_return;
    auto asking = ask(new LogViewerPanel(
        text,
        [self, text] {
            // The copy does not depend on the settings page and so comes before the check; the
            // page is needed only for the message.
            QApplication::clipboard()->setText(text);
            if (self)
                self->showMessage(SettingsTexts::logsCopied());
        },
        [] { SettingsScreenState::clearLogLines(); }));
    co_await std::move(asking);
}

QCoro::Task<> SettingsScreen::confirmLogout()
{
    QPointer self(this);
    auto asking = ask(
        new ConfirmPanel(SettingsTexts::logout(), SettingsTexts::logoutQuestion(), SettingsTexts::logout(), true));
    const QVariant confirmed = co_await std::move(asking);
    // Logs out only after a yes. Nothing here closes the page: finish() is called from the back
    // button and from the state's closeRequested signal.
    if (self && confirmed.toBool())
        m_state->logout();
}
