/*
 * Shows one tab's content at a time above a tab bar and turns the state's signals into snackbars,
 * dialogs and focus moves. Input travels one way: the bar, Back and the guide's arrow go to the
 * state, and its changed signal brings apply(), which reads the tab index back and swaps the
 * content before it refreshes the Home tab's body. That body is made once and only hidden, while
 * the content of other tabs is made on each choice and deleted on leaving. Tasks that wait for an
 * answer hold guarded pointers, because the screen and its state can go while they wait.
 */
#include "shell/ui/home/HomeScreen.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/i18n/Translations.h"
#include "core/ui/AppIcon.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/WideLayout.h"
#include "enrichment/ui/UpdateDialog.h"
#include "platform/Spawn.h"
#include "shell/home/HomeScreenState.h"
#include "shell/ui/guide/GuideScreen.h"
#include "shell/ui/home/HomeBody.h"
#include "shell/ui/home/HomePlayer.h"
#include "shell/ui/home/HomeTabBar.h"
#include "shell/ui/home/MoviesTab.h"
#include "shell/ui/home/ProfileDialogs.h"
#include "shell/ui/home/SeriesTab.h"
#include "shell/ui/kit/HomeTiles.h"
#include "shell/ui/live/LiveTvScreen.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString logTag = QStringLiteral("home");

// The "Undo" of a cleared Continue Watching or of an entry removed from it. Its action takes the focus: the
// "Clear" or the tile it follows has gone, and a second Select on the same spot brings it back rather than
// opening something else.
QCoro::Task<> offerUndo(QPointer<AppWindow> window, QPointer<HomeScreenState> state, QString text, QString action,
    std::chrono::milliseconds duration, bool (HomeScreenState::*undo)())
{
    // The parameters are taken by value because the coroutine's frame outlives the signal handler
    // that starts it, and with it the references that handler was given.
    if (!window)
        co_return;
    QCoro::Task<bool> offering = window->showSnackbarAction(text, action, duration, true);
    const bool chosen = co_await std::move(offering);
    // The state is tested only after the wait, since it can be destroyed while the snackbar is up.
    // The member pointer says which removal is undone, so one coroutine serves both offers.
    if (chosen && state)
        (state->*undo)();
}

// The update offer over the home; nothing of it waits on the home, which may close meanwhile.
QCoro::Task<> showUpdateDialog(QPointer<AppWindow> window, QPointer<HomeScreenState> state, UpdateOffer offer)
{
    if (!window)
        co_return;
    auto showing = window->showDialog(new UpdateDialog(offer));
    const QVariant choice = co_await std::move(showing);
    // An invalid answer means that no choice was made, so the offer is neither skipped nor opened.
    // A valid value other than those two changes nothing either.
    if (!state || !choice.isValid())
        co_return;
    if (choice.toInt() == int(UpdateDialog::Choice::skip))
        state->skipUpdate(offer);
    else if (choice.toInt() == int(UpdateDialog::Choice::open))
        state->openUpdate(offer);
}

} // namespace

HomeScreen::HomeScreen(HomeScreenState* state, QWidget* parent)
    : Page(parent)
    , m_state(state)
    , m_wide(new WideLayout(this))
{
    // The screen becomes the state's parent and so its owner: the state is destroyed with the
    // screen, which is why callbacks and tasks hold it through QPointer.
    m_state->setParent(this);
    setObjectName(QStringLiteral("homeScreen"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Must exist before makeBody() runs, which adds the body to it. Its stretch of 1 gives the
    // content all the height the tab bar leaves.
    m_contentLayout = new QVBoxLayout;
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_contentLayout, 1);
    QPointer<HomeScreenState> guard(m_state);
    // The bar only passes the chosen index to the state; the content is swapped in applyTab(),
    // which reads the index from there.
    m_tabBar = new HomeTabBar([guard](int index) {
        if (guard)
            guard->setTabIndex(index);
    });
    column->addWidget(m_tabBar);
    m_body = makeBody();

    connect(m_state, &HomeScreenState::changed, this, &HomeScreen::apply);
    connect(m_state, &HomeScreenState::focusRestoreRequested, this, [this] {
        // Once the next frame is drawn, and again a little later for rows that arrive meanwhile.
        QTimer::singleShot(0, this, &HomeScreen::tryRestoreFocus);
        // The second attempt does nothing if the first one succeeded, because tryRestoreFocus()
        // gives up once a control holds the focus. With this as the context, neither timer fires
        // after the screen is destroyed.
        QTimer::singleShot(500, this, &HomeScreen::tryRestoreFocus);
    });
    connect(m_state, &HomeScreenState::exitRequested, this, [this] {
        if (AppWindow* window = appWindow())
            window->close();
    });
    connect(
        m_state, &HomeScreenState::messageShown, this, [this](const QString& text, std::chrono::milliseconds duration) {
            if (AppWindow* window = appWindow())
                spawn(window->showSnackbar(text, duration), logTag);
        });
    connect(m_state, &HomeScreenState::clearUndoOffered, this,
        [this](const QString& text, const QString& action, std::chrono::milliseconds duration) {
            if (AppWindow* window = appWindow())
                spawn(offerUndo(window, m_state, text, action, duration, &HomeScreenState::undoClearContinueWatching),
                    logTag);
        });
    connect(m_state, &HomeScreenState::removalUndoOffered, this,
        [this](const QString& text, const QString& action, std::chrono::milliseconds duration) {
            if (AppWindow* window = appWindow())
                spawn(offerUndo(
                          window, m_state, text, action, duration, &HomeScreenState::undoRemoveContinueWatchingEntry),
                    logTag);
        });
    connect(m_state, &HomeScreenState::updateOffered, this, [this](const UpdateOffer& offer) {
        if (AppWindow* window = appWindow())
            spawn(showUpdateDialog(window, m_state, offer), logTag);
    });
    // The signal reports later changes only, so the present width is handed to the bar once by
    // hand.
    connect(m_wide, &WideLayout::wideChanged, m_tabBar, &HomeTabBar::setWide);
    m_tabBar->setWide(m_wide->isWide());
    apply();
}

HomeScreen::~HomeScreen() = default;

void HomeScreen::paintEvent(QPaintEvent*)
{
    // The screen's colour, a little lighter at the top.
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    // A factor of 115 makes the top 15 percent brighter. The colours are read from the theme at
    // each paint, so a repaint is enough to show a changed theme.
    gradient.setColorAt(0, theme().color.screen.lighter(115));
    gradient.setColorAt(1, theme().color.screen);
    painter.fillRect(rect(), gradient);
}

void HomeScreen::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    // A show event comes again whenever the page is shown after being hidden, but the state must
    // start once. By the first show the constructor has connected the signals, so what the start
    // reports is received.
    if (!m_started) {
        m_started = true;
        m_state->onStart();
    }
}

bool HomeScreen::onBackRequested()
{
    // Back on another tab returns to the Home tab with the focus on its first tile, wherever the focus was
    // (the tab bar included).
    if (m_state->tabIndex() != HomeTabBar::homeTab) {
        // Parked before the state changes the tab: applyTab() leaves the focus on the bar if it
        // finds it there, and the first tile would not get it.
        if (AppWindow* window = appWindow())
            window->parkFocus();
    }
    // The state decides what Back does, and the request always counts as handled here.
    m_state->onBackPressed();
    return true;
}

void HomeScreen::apply()
{
    // The tab goes first because body() depends on the content in view. While another tab shows,
    // the Home tab is not refreshed; it catches up here when it returns.
    applyTab();
    if (HomeBody* home = body())
        home->apply();
}

void HomeScreen::applyTab()
{
    const int tab = m_state->tabIndex();
    m_tabBar->setCurrent(tab);
    // The state's changed signal also comes for other reasons, and the tab in view must not be
    // rebuilt for them. The first call passes, since m_shownTab starts at -1; so does a call after
    // the content was destroyed, which leaves m_content null.
    if (tab == m_shownTab && m_content)
        return;
    // Both answers are taken before anything is hidden, because hiding the content changes where
    // the focus is.
    const bool focusWasInside = m_content && m_content->isAncestorOf(QApplication::focusWidget());
    const bool focusOnBar = m_tabBar->isAncestorOf(QApplication::focusWidget());
    // Qt hands the focus of a widget being hidden to the next one in the focus chain; parking it
    // first prevents a stray jump.
    if (focusWasInside) {
        if (AppWindow* window = appWindow())
            window->parkFocus();
    }
    if (m_content) {
        m_content->hide();
        // The Home body stays in the layout for its next use. Other content is deleted later
        // rather than at once, as the change may come from a handler inside it, such as the
        // guide's back arrow.
        if (m_content != m_body) {
            m_contentLayout->removeWidget(m_content);
            m_content->deleteLater();
        }
    }
    m_shownTab = tab;
    QWidget* content = makeTabContent(tab);
    m_content = content;
    // The body was already added to the layout by makeBody().
    if (content != m_body)
        m_contentLayout->addWidget(content);
    content->show();
    if (content->isAncestorOf(QApplication::focusWidget())) {
        // The tab's screen took the focus itself as it showed (the guide's back arrow).
    } else if (focusOnBar) {
        // The tab was chosen on the bar: the focus stays there.
    } else if (focusWasInside || !QApplication::focusWidget() || QApplication::focusWidget() == appWindow()) {
        // Example: with the focus inside Live, choosing Movies from elsewhere than the bar parks
        // the focus, deletes the Live content and puts the focus on the Movies tab of the bar.
        // Focus held by some other control, neither in the old content nor on the bar, is left
        // alone.
        if (tab == 0)
            tryRestoreFocus();
        else if (QWidget* chosen = m_tabBar->tab(tab); chosen && isVisible())
            chosen->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* HomeScreen::makeTabContent(int tab)
{
    HomeScreenState* state = m_state;
    QPointer<HomeScreenState> guard(m_state);
    switch (tab) {
    case HomeTabBar::liveTab: {
        // The live screen takes the player by reference in its constructor, so the player is made
        // first, under this screen, and moved to its final parent below.
        auto* player = new HomePlayer(*state, this);
        auto* live = new LiveTvScreen(state->services(), state->client(), state->config(), *player);
        // The tab and the way it plays go together.
        player->setParent(live);
        return live;
    }
    case HomeTabBar::moviesTab:
        return makeMoviesTab(*state);
    case HomeTabBar::seriesTab:
        return makeSeriesTab(*state);
    case HomeTabBar::guideTab:
        // Its back arrow goes to the first tab: the guide is a tab of the home, never a page to leave.
        return new GuideScreen(state->services(), state->client(), [guard] {
            if (guard) {
                // The index is set before the focus is asked for, because tryRestoreFocus()
                // refuses to act while another tab is chosen.
                guard->setTabIndex(HomeTabBar::homeTab);
                guard->restoreFocus();
            }
        });
    default:
        // An index without a case of its own shows the Home tab's body.
        return m_body;
    }
}

HomeBody* HomeScreen::makeBody()
{
    HomeScreenState* state = m_state;
    QPointer<HomeScreenState> guard(m_state);
    HomeBody::Actions actions;
    QPointer<HomeScreen> self(this);
    actions.showProfileSwitcher = [self] {
        if (self)
            spawn(showProfileSwitcher(self, self->state()), logTag);
    };
    actions.openSearch = [guard] {
        if (guard)
            spawn(guard->openSearch(), logTag);
    };
    actions.openSavedContent = [guard] {
        if (guard)
            spawn(guard->openPlaceholder(HomePlaceholder::savedContent), logTag);
    };
    actions.openSettings = [guard] {
        if (guard)
            spawn(guard->openSettings(), logTag);
    };
    actions.showHistorySheet = [self](const WatchHistoryEntry& entry) {
        if (self)
            self->showHistorySheet(entry);
    };
    // Made in its place, like the rows inside it (a built body moved in would be polished again).
    auto* body = new HomeBody(*state, std::move(actions), this);
    // Stays hidden until applyTab() picks it, so a state that starts on another tab does not show
    // two contents at once.
    body->hide();
    m_contentLayout->addWidget(body);
    return body;
}

void HomeScreen::addHeaderAction(QWidget* control)
{
    m_body->addHeaderAction(control);
}

void HomeScreen::setSavedContentAction(std::function<void()> open)
{
    m_body->setSavedContentAction(std::move(open));
}

void HomeScreen::showHistorySheet(const WatchHistoryEntry& entry)
{
    AppWindow* window = appWindow();
    // One sheet at a time, over the home only.
    if (!window || window->navigator().top() != this)
        return;
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("historySheet"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(Theme::px(24), Theme::px(16), Theme::px(24), Theme::px(16));
    column->setSpacing(Theme::px(10));
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(HomeTiles::text(applyNameRules(entry.title), 17, AppStyles::lightText(), 700), 1);
    QPointer<QWidget> sheetRef(sheet);
    auto* close = HomeTiles::iconButton(AppIcon::close, [sheetRef] {
        if (sheetRef)
            closeDialog(sheetRef);
    });
    titleRow->addWidget(close);
    column->addLayout(titleRow);
    auto* divider = new BoxFrame(theme().divider);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    QPointer<HomeScreenState> state(m_state);
    // Each action closes the sheet before it runs.
    auto action = [window, sheetRef, state, entry](auto run) {
        // Turns a function of the state into a tile's handler. The entry is captured by copy,
        // since the caller's reference need not last as long as the sheet. The window is used only
        // while the sheet exists, and the state is tested on its own because it can go first.
        return [window, sheetRef, state, entry, run] {
            if (sheetRef)
                window->navigator().close(sheetRef);
            if (state)
                spawn(run(*state, entry), logTag);
        };
    };
    struct Row
    {
        QString text;
        AppIcon glyph;
        QColor color;
        std::function<void()> run;
    };
    const QList<Row> rows = {
        { translate(QStringLiteral("home.resumePlaying")), AppIcon::play, AppStyles::lightText(),
            action([](HomeScreenState& s, WatchHistoryEntry e) { return s.resumeHistoryEntry(std::move(e)); }) },
        { translate(QStringLiteral("home.playFromBeginning")), AppIcon::refresh, AppStyles::lightText(),
            action([](HomeScreenState& s, WatchHistoryEntry e) { return s.restartHistoryEntry(std::move(e)); }) },
        { translate(QStringLiteral("home.removeFromContinueWatching")), AppIcon::close, theme().color.danger,
            action(
                [](HomeScreenState& s, WatchHistoryEntry e) { return s.removeContinueWatchingEntry(std::move(e)); }) },
    };
    // The rows are taken by reference because the autofocus test below compares addresses; a copy
    // would never equal the first row, and no choice would be marked.
    for (const Row& row : rows) {
        auto* face = new QWidget;
        auto* faceRow = new QHBoxLayout(face);
        faceRow->setContentsMargins(Theme::px(12), Theme::px(6), Theme::px(12), Theme::px(6));
        faceRow->setSpacing(Theme::px(12));
        faceRow->addWidget(new IconView(row.glyph, Theme::px(20), row.color));
        faceRow->addWidget(HomeTiles::text(row.text, 15, row.color, 600), 1);
        auto* tile = new FocusableTile(face, row.run);
        // The sheet opens on its first choice, as a menu does, not on its close button.
        tile->setAutofocus(&row == &rows.first());
        tile->setMinimumWidth(Theme::px(320));
        tile->setFixedHeight(Theme::px(46));
        column->addWidget(tile);
    }
    spawn(window->showBottomSheet(sheet), logTag);
}

void HomeScreen::tryRestoreFocus()
{
    // Only when nothing holds the focus (the window itself counts as nothing) and the Home tab is in view.
    QWidget* focused = QApplication::focusWidget();
    AppWindow* window = appWindow();
    if (focused && focused != window)
        return;
    // A hidden screen must not take the focus from what is shown in its place.
    if (!isVisible() || m_state->tabIndex() != 0)
        return;
    // The tile may not exist yet, in which case the focus stays unset until a later attempt.
    if (HomeBody* home = body(); home && home->liveTile())
        home->liveTile()->setFocus(Qt::OtherFocusReason);
}

HomeBody* HomeScreen::body() const
{
    // Null also before the constructor's first apply(), when the body exists but no content has
    // been chosen. The queries below rely on this and answer with empty values or 0 on other tabs.
    return m_content == m_body ? m_body : nullptr;
}

LiveTvScreen* HomeScreen::liveTvScreen() const
{
    // The cast gives null both for another kind of content and for none at all.
    return qobject_cast<LiveTvScreen*>(m_content.data());
}

GuideScreen* HomeScreen::guideScreen() const
{
    return qobject_cast<GuideScreen*>(m_content.data());
}

QWidget* HomeScreen::tileTitled(const QString& title) const
{
    const HomeBody* home = body();
    if (!home)
        return nullptr;
    // Searches the tiles at any depth and returns the first match, so a title shown in two rows
    // yields only one of its tiles. Tiles still waiting to be made are not found.
    for (FocusableTile* tile : home->findChildren<FocusableTile*>()) {
        if (tile->property("homeTitle").toString() == title)
            return tile;
    }
    return nullptr;
}

QString HomeScreen::statusShown() const
{
    const HomeBody* home = body();
    return home ? home->statusShown() : QString();
}

QString HomeScreen::statusLineShown() const
{
    const HomeBody* home = body();
    return home ? home->statusLineShown() : QString();
}

int HomeScreen::tileCount() const
{
    const HomeBody* home = body();
    // Counts the preview tiles made so far, so the number can grow shortly after a rebuild without
    // any new data.
    return home ? int(home->previewTiles().size()) : 0;
}

QStringList HomeScreen::rowTitles(const QString& row) const
{
    const HomeBody* home = body();
    return home ? home->rowTitles(row) : QStringList();
}

QString HomeScreen::profileShown() const
{
    const HomeBody* home = body();
    return home ? home->profileShown() : QString();
}
