/*
 * Builds the home's fixed widgets once and then keeps them in step with the HomeScreenState it
 * owns. The state's changed signal runs apply, which updates texts and visibility and compares a
 * signature of the row data; a new signature leads to rebuildRows, which drops the old rows and
 * makes new tiles through addRow. Focus outlives a rebuild because each tile carries a key and the
 * screen remembers the last focused key. Taps, buttons and the history sheet call the state, whose
 * signals bring the outcome back here.
 */
#include "shell/ui/HomeScreen.h"

#include "core/catalog/CatalogNameRules.h"
#include "core/i18n/UiTexts.h"
#include "core/ui/AppWindow.h"
#include "core/ui/BoxFrame.h"
#include "core/ui/DirectionalFocus.h"
#include "core/ui/FocusableTile.h"
#include "core/ui/StyledLabel.h"
#include "core/ui/Theme.h"
#include "core/ui/TvButton.h"
#include "core/ui/TvScrollArea.h"
#include "platform/Spawn.h"
#include "shell/home/HomeScreenState.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// As many tiles as the full layout shows per row.
constexpr qsizetype continueWatchingTileLimit = 15;
// Cuts the movies and series rows: of 40 trending movies the first 25 get a tile. Live channels
// and favorites are taken as the state hands them over.
constexpr qsizetype previewTileLimit = 25;

// The home's sizes, from the theme's defaults.
struct HomeMetrics
{
    QSize tile { 160, 96 };
    // 16 more than the tile's height of 96, which leaves room for the strip's margins above and
    // below it.
    int rowHeight = 112;
    int actionWidth = 120; // Retry, Resume
    int clearWidth = 90;
    int sheetActionWidth = 320;
};

const HomeMetrics metrics;

FocusableTile* makeTile(const QString& title, std::function<void()> onTap)
{
    const TileStyle& style = theme().tile;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(theme().space.s, theme().space.s, theme().space.s, theme().space.s);
    auto* text = new StyledLabel(title, style.label);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* tile = new FocusableTile(body, std::move(onTap));
    tile->setTileStyle(style);
    tile->setFixedSize(metrics.tile);
    tile->setProperty("homeTitle", title);
    return tile;
}

TvButton* makeButton(const QString& text, std::function<void()> onTap)
{
    auto* button = new TvButton(theme().secondaryButton, std::move(onTap));
    button->setText(text);
    return button;
}

} // namespace

// Appends to a layout that sits between the header's stretch and the profile label, so controls
// keep the order in which they were added and the profile stays last.
void HomeScreen::addHeaderAction(QWidget* control)
{
    m_headerActions->addWidget(control);
}

const QStringList& HomeScreen::tabNames()
{
    // Filled on the first call and kept for the rest of the run, which is what makes returning a
    // reference valid.
    static const QStringList names = UiTexts::homeTabs();
    return names;
}

// Lays out the widgets from top to bottom, connects the state and applies it once. The state must
// not be null, and its onStart is left to showEvent.
HomeScreen::HomeScreen(HomeScreenState* state, QWidget* parent)
    : Page(parent)
    , m_state(state)
{
    // The state is deleted together with the screen, so the caller must neither delete it nor give
    // it to a second screen.
    m_state->setParent(this);
    setObjectName(QStringLiteral("homeScreen"));
    setBackgroundColor(theme().color.screen);
    const Theme& t = theme();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(t.space.xl, t.space.l, t.space.xl, t.space.l);
    column->setSpacing(t.space.m);

    auto* header = new QHBoxLayout;
    header->addWidget(new StyledLabel(UiTexts::productName(), t.text.brand.withSize(24).withColor(t.color.accent)));
    m_title = new StyledLabel(m_state->shownPlaylistName().value_or(QString()), t.text.label.withSize(16));
    header->addWidget(m_title);
    header->addStretch(1);
    m_headerActions = new QHBoxLayout;
    m_headerActions->setSpacing(t.space.s);
    header->addLayout(m_headerActions);
    m_profile = new StyledLabel(t.text.label.withWeight(600).withColor(t.color.lightText));
    m_profile->setObjectName(QStringLiteral("homeProfile"));
    header->addWidget(m_profile);
    column->addLayout(header);

    auto* tabs = new QHBoxLayout;
    for (int i = 0; i < tabNames().size(); ++i) {
        // Index 0 is the Home tab, the same number that tryRestoreFocus compares tabIndex() with.
        const TextStyle tabText = i == 0 ? t.selectedTab.label : t.tab.label;
        auto* tab = new StyledLabel(tabNames()[i], tabText.withSize(15));
        tab->setObjectName(QStringLiteral("homeTab%1").arg(i));
        tabs->addWidget(tab);
        tabs->addSpacing(t.space.xl);
    }
    tabs->addStretch(1);
    column->addLayout(tabs);

    m_status = new StyledLabel(t.text.bodySmall);
    m_status->setObjectName(QStringLiteral("homeStatus"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    // A failed synchronisation that left the home empty: the error above, and a way to try again.
    m_retry = makeButton(UiTexts::retry(), [this] { spawn(m_state->refreshNow(), QStringLiteral("home")); });
    m_retry->setObjectName(QStringLiteral("homeRetry"));
    m_retry->setFixedWidth(metrics.actionWidth);
    column->addWidget(m_retry);

    m_resumeCard = new BoxFrame(t.card);
    m_resumeCard->setObjectName(QStringLiteral("resumeCard"));
    auto* resumeRow = new QHBoxLayout(m_resumeCard);
    m_resumeText = new StyledLabel(t.text.label.withWeight(600).withColor(t.color.lightText));
    // The stretch gives the text the spare width, which pushes the two fixed-width buttons to the
    // right edge.
    resumeRow->addWidget(m_resumeText, 1);
    auto* resume
        = makeButton(UiTexts::resume(), [this] { spawn(m_state->openResumeChannel(), QStringLiteral("home")); });
    resume->setIcon(AppIcon::play);
    resume->setFixedWidth(metrics.actionWidth);
    resumeRow->addWidget(resume);
    auto* dismiss = new TvButton(t.iconButton, [this] { m_state->hideResumeCard(); });
    dismiss->setIcon(AppIcon::close);
    dismiss->setObjectName(QStringLiteral("resumeCardClose"));
    dismiss->setFixedWidth(t.iconButton.height);
    resumeRow->addWidget(dismiss);
    column->addWidget(m_resumeCard);

    auto* scroll = new TvScrollArea;
    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(t.space.l);
    scroll->setWidget(m_rows);
    // The only stretching part of the column: the rows take the height that is left and scroll
    // within it.
    column->addWidget(scroll, 1);

    connect(m_state, &HomeScreenState::changed, this, &HomeScreen::apply);
    connect(m_state, &HomeScreenState::focusRestoreRequested, this, [this] {
        // Once the next frame is drawn, and again a little later for rows that arrive meanwhile.
        QTimer::singleShot(0, this, &HomeScreen::tryRestoreFocus);
        // Has no effect when the first try succeeded, because tryRestoreFocus leaves a focus that
        // is already held.
        QTimer::singleShot(500, this, &HomeScreen::tryRestoreFocus);
    });
    connect(m_state, &HomeScreenState::exitRequested, this, [this] {
        if (AppWindow* window = appWindow())
            window->close();
    });
    connect(m_state, &HomeScreenState::messageShown, this, [this](const QString& text, std::chrono::milliseconds duration) {
        if (AppWindow* window = appWindow())
            spawn(window->showSnackbar(text, duration), QStringLiteral("home"));
    });
    // Comes last because apply writes to the widgets made above, and because the state may have
    // changed before the connections existed.
    apply();
}

// A screen can be shown many times, but the state is to start once. The flag is set before
// onStart, so a show event that arrives during that call does not start it again.
void HomeScreen::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_state->onStart();
    }
}

// Returns true whatever the state does, so the press counts as handled. Leaving the program goes
// through exitRequested, which closes the window.
bool HomeScreen::onBackRequested()
{
    m_state->onBackPressed();
    return true;
}

void HomeScreen::apply()
{
    QString status = m_state->statusText();
    // The state's own text comes first. The loading text steps in only while a load runs and no
    // previews are there, so a reload behind existing previews leaves the label empty and hidden.
    if (status.isEmpty() && m_state->loading() && !m_state->hasPreviews())
        status = UiTexts::loadingCatalog();
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    // The error style takes the size of the normal status text, so switching between them does not
    // change the text size.
    m_status->setTextStyle(
        m_state->statusIsError() ? theme().errorText.withSize(theme().text.bodySmall.size) : theme().text.bodySmall);
    m_retry->setVisible(m_state->offersRetry());
    m_resumeCard->setVisible(m_state->showResumeCard());
    // Without a last channel this is the bare prefix; showResumeCard() alone decides whether the
    // card is seen.
    m_resumeText->setText(UiTexts::resumeChannelPrefix() + m_state->lastChannelName().value_or(QString()));
    const auto& profile = m_state->profile();
    m_profile->setText(profile ? profile->avatar + QLatin1Char(' ') + profile->name : QString());
    const QString signature = rowsSignature();
    // A signature is never empty, so the first call always differs from the initial value and
    // builds the rows. It is stored before the rebuild, so an apply that runs during the rebuild
    // does not start another for the same data.
    if (signature != m_shownRowsSignature) {
        m_shownRowsSignature = signature;
        rebuildRows();
    }
}

// One line per history entry and favorite, then the preview counts and the first id of each
// preview list that has items. With one entry u, t, i, one favorite of type x and id 7, 3 live
// channels, no movies and 2 series, the lines are u|t|i, #, x7, #3/0/2, the first channel's id and
// the first series' id.
QString HomeScreen::rowsSignature() const
{
    // Rows are rebuilt only when what they show changed, so the focus stays put on other rebuilds.
    QStringList parts;
    for (const WatchHistoryEntry& entry : m_state->continueWatching())
        parts << entry.url + QLatin1Char('|') + entry.title + QLatin1Char('|') + entry.icon;
    // Separates history from favorites and is added even when both are empty; with no data at all
    // the result is # and #0/0/0.
    parts << QStringLiteral("#");
    for (const FavoriteItem& favorite : m_state->favorites())
        parts << favorite.type + QString::number(favorite.id);
    parts << QStringLiteral("#%1/%2/%3")
                 .arg(m_state->liveNow().size())
                 .arg(m_state->trendingMovies().size())
                 .arg(m_state->popularSeries().size());
    if (!m_state->liveNow().isEmpty())
        parts << QString::number(m_state->liveNow().first().streamId);
    if (!m_state->trendingMovies().isEmpty())
        parts << QString::number(m_state->trendingMovies().first().streamId);
    if (!m_state->popularSeries().isEmpty())
        parts << QString::number(m_state->popularSeries().first().seriesId);
    return parts.join(QLatin1Char('\n'));
}

// Builds a heading, an optional Clear button and a sideways strip of tiles. Rows must be added
// from top to bottom, because tryRestoreFocus takes the first of m_allTiles as the first row's
// first tile. The returned tiles keep the order of items, which rebuildRows relies on to number
// the history tiles.
QList<FocusableTile*> HomeScreen::addRow(const QString& title, const QList<RowItem>& items, bool preview,
                                         std::function<void()> onClear)
{
    QList<FocusableTile*> rowTiles;
    // An empty row leaves nothing behind: no heading, no Clear button and no gap in the layout.
    if (items.isEmpty())
        return rowTiles;
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new StyledLabel(title, theme().text.heading));
    heading->addStretch(1);
    if (onClear) {
        auto* clear = makeButton(UiTexts::clear(), std::move(onClear));
        clear->setObjectName(QStringLiteral("homeClearHistory"));
        clear->setFixedWidth(metrics.clearWidth);
        heading->addWidget(clear);
    }
    column->addLayout(heading);
    auto* scroll = new TvScrollArea;
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(metrics.rowHeight);
    auto* strip = new QWidget;
    auto* tiles = new QHBoxLayout(strip);
    const int glowRoom = theme().space.s - 2;
    // The margin keeps the tiles off the edge of the scroll area, which would clip anything drawn
    // around them.
    tiles->setContentsMargins(glowRoom, glowRoom, glowRoom, glowRoom);
    tiles->setSpacing(theme().space.m);
    QStringList titles;
    for (const RowItem& item : items) {
        auto* tile = makeTile(item.title, item.onTap);
        // Which item the tile shows, so the focus finds it again when the rows are built anew.
        tile->setProperty("homeKey", title + QLatin1Char('\n') + item.key);
        // Only gaining the focus is recorded. Losing it keeps the key, so the key survives
        // parkFocus, the deletion of the tile and a visit to another page.
        connect(tile, &FocusableTile::focusedChanged, this, [this, tile](bool focused) {
            if (focused)
                m_focusKey = tile->property("homeKey").toString();
        });
        tiles->addWidget(tile);
        titles << item.title;
        m_allTiles << tile;
        rowTiles << tile;
        if (preview)
            m_tiles << tile;
    }
    m_rowTitles.insert(title, titles);
    // Takes the spare width, so a short row stays at the left.
    tiles->addStretch(1);
    scroll->setWidget(strip);
    column->addWidget(scroll);
    m_rowsLayout->addWidget(row);
    return rowTiles;
}

// The order matters: note where the focus is, park it, drop the old rows, build the new ones, then
// put the focus back. m_focusKey is deliberately kept, as it links the old tile to its successor.
void HomeScreen::rebuildRows()
{
    // Must be read before parkFocus, which takes the focus out of the rows. With no focus widget,
    // isAncestorOf receives null and returns false.
    const bool focusInRows = m_rows->isAncestorOf(QApplication::focusWidget());
    if (AppWindow* window = appWindow(); window && focusInRows)
        window->parkFocus();
    // takeAt hands the layout item to the caller, hence the delete. The row itself goes through
    // deleteLater, because a tap on a tile or on Clear may have set off this rebuild while its
    // handler is still running.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // The old tiles live until the event loop deletes them, so their QPointers are not null yet.
    // Without clearing the lists, the focus could go to a tile about to vanish.
    m_tiles.clear();
    m_allTiles.clear();
    m_rowTitles.clear();

    // Each tap handler holds its own copy of the entry, so it does not depend on the state's list
    // staying as it is.
    QList<RowItem> history;
    for (const WatchHistoryEntry& entry : m_state->continueWatching().mid(0, continueWatchingTileLimit))
        history.append({ applyNameRules(entry.title), entry.url,
            [this, entry] { spawn(m_state->openHistoryEntry(entry), QStringLiteral("home")); } });
    const QList<FocusableTile*> historyTiles = addRow(UiTexts::continueWatching(), history, false,
        [this] { spawn(m_state->clearContinueWatching(), QStringLiteral("home")); });
    // The Menu key or a right click on a Continue Watching tile opens its sheet.
    for (qsizetype entryIndex = 0; entryIndex < historyTiles.size(); ++entryIndex) {
        // The number is the entry's place in continueWatching(): the cut takes from the front and
        // addRow keeps the order, so tile 3 shows entry 3.
        historyTiles[entryIndex]->setProperty("historyIndex", int(entryIndex));
        historyTiles[entryIndex]->installEventFilter(this);
    }

    QList<RowItem> favorites;
    for (const FavoriteItem& favorite : m_state->favorites())
        favorites.append({ applyNameRules(favorite.name), favorite.type + QString::number(favorite.id),
            [this, favorite] { spawn(m_state->openFavorite(favorite), QStringLiteral("home")); } });
    addRow(UiTexts::favorites(), favorites, false);

    QList<RowItem> live;
    for (const LiveChannel& channel : m_state->liveNow())
        live.append({ applyNameRules(channel.shownName()), QString::number(channel.streamId),
            [this, channel] { spawn(m_state->openLiveChannel(channel), QStringLiteral("home")); } });
    QList<RowItem> movies;
    for (const Movie& movie : m_state->trendingMovies().mid(0, previewTileLimit))
        movies.append({ applyNameRules(movie.name), QString::number(movie.streamId),
            [this, movie] { spawn(m_state->openMovie(movie), QStringLiteral("home")); } });
    QList<RowItem> series;
    for (const Series& show : m_state->popularSeries().mid(0, previewTileLimit))
        series.append({ applyNameRules(show.name), QString::number(show.seriesId),
            [this, show] { spawn(m_state->openSeries(show), QStringLiteral("home")); } });
    // The order of these calls is the order on screen. The flag true also files the tiles in
    // m_tiles, which firstTile and tileCount go by.
    addRow(UiTexts::liveNow(), live, true);
    addRow(UiTexts::trendingMovies(), movies, true);
    addRow(UiTexts::popularSeries(), series, true);
    // Keeps a few rows at the top. The loop above takes it out again at the next rebuild, so
    // stretches do not pile up.
    m_rowsLayout->addStretch(1);
    if (m_allTiles.isEmpty() || !isVisible())
        return;
    // The focus stays with the item it was on (rows come and go above it when history or favorites change).
    QWidget* focusedNow = QApplication::focusWidget();
    // A focus on the home but outside the rows, such as on Retry or a header control, is left
    // there. In the other cases tryRestoreFocus decides again, and acts only when nothing but the
    // window holds the focus.
    if (focusInRows || !focusedNow || !isAncestorOf(focusedNow))
        tryRestoreFocus();
}

// Receives the events of the history tiles, on which rebuildRows installed it. An object without
// historyIndex gives an invalid variant, and its event goes on to Page.
bool HomeScreen::eventFilter(QObject* watched, QEvent* event)
{
    const QVariant index = watched->property("historyIndex");
    if (index.isValid()) {
        const bool menuKey = event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Menu;
        if (menuKey || event->type() == QEvent::ContextMenu) {
            // The Menu key may also arrive as a context-menu request: one sheet at a time.
            AppWindow* window = appWindow();
            const auto& entries = m_state->continueWatching();
            // This screen is on top only while no page or sheet lies over it, so a second request
            // is dropped. The index dates from when the tile was made, so it is checked against
            // the current list. The event is consumed even when no sheet opens.
            if (window && window->navigator().top() == this && index.toInt() < entries.size())
                showHistorySheet(entries[index.toInt()]);
            return true;
        }
    }
    return Page::eventFilter(watched, event);
}

// The entry may refer into the state's own list, which can change while the sheet is open, so the
// actions below work on copies.
void HomeScreen::showHistorySheet(const WatchHistoryEntry& entry)
{
    AppWindow* window = appWindow();
    if (!window)
        return;
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("historySheet"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(10);
    column->addWidget(new StyledLabel(applyNameRules(entry.title), theme().text.heading));
    QPointer<QWidget> sheetRef(sheet);
    QPointer<HomeScreenState> state(m_state);
    // Each action closes the sheet before it runs.
    auto action = [window, sheetRef, state, entry](auto run) {
        return [window, sheetRef, state, entry, run] {
            if (sheetRef)
                window->navigator().close(sheetRef);
            if (state)
                spawn(run(*state, entry), QStringLiteral("home"));
        };
    };
    const QList<QPair<QString, std::function<void()>>> actions = {
        { UiTexts::resumePlaying(),
            action([](HomeScreenState& s, WatchHistoryEntry e) { return s.resumeHistoryEntry(std::move(e)); }) },
        { UiTexts::playFromBeginning(),
            action([](HomeScreenState& s, WatchHistoryEntry e) { return s.restartHistoryEntry(std::move(e)); }) },
        { UiTexts::removeFromContinueWatching(), action([](HomeScreenState& s, WatchHistoryEntry e) {
             return s.removeContinueWatchingEntry(std::move(e));
         }) },
    };
    for (const auto& [text, run] : actions) {
        auto* action = makeButton(text, run);
        action->setMinimumWidth(metrics.sheetActionWidth);
        column->addWidget(action);
    }
    spawn(window->showBottomSheet(sheet), QStringLiteral("home"));
}

// May be called repeatedly: once a tile has the focus, later calls return at the first check.
void HomeScreen::tryRestoreFocus()
{
    // Only when nothing holds the focus (the window itself counts as nothing) and the Home tab is in view.
    QWidget* focused = QApplication::focusWidget();
    AppWindow* window = appWindow();
    if (focused && focused != window)
        return;
    if (!isVisible() || m_state->tabIndex() != 0 || m_allTiles.isEmpty())
        return;
    // The tile last focused (the one that opened the page just closed, say) when it is still shown; else the
    // first row's first tile, which stands in for the Live TV quick tile of the full layout.
    if (QWidget* last = focusOnReturn()) {
        DirectionalFocus::focus(last);
        return;
    }
    if (FocusableTile* first = m_allTiles.first())
        DirectionalFocus::focus(first);
}

QWidget* HomeScreen::focusOnReturn() const
{
    for (const auto& tile : m_allTiles) {
        // The key begins with the row's title, so a movie and a series that both have id 7 are
        // told apart, and a favorite is not mistaken for the same item in a preview row. An empty
        // key means that no tile has had the focus yet.
        if (tile && !m_focusKey.isEmpty() && tile->property("homeKey").toString() == m_focusKey)
            return tile;
    }
    return nullptr;
}

QWidget* HomeScreen::firstTile() const
{
    // Goes by m_tiles, so a home with only history and favorites gives null although tiles are
    // shown.
    return m_tiles.isEmpty() ? nullptr : m_tiles.first().data();
}

QString HomeScreen::statusShown() const
{
    // isVisibleTo asks whether the label would be seen if the home were shown, so the answer also
    // holds before the window is on screen, when isVisible would be false.
    return m_status->isVisibleTo(const_cast<HomeScreen*>(this)) ? m_status->text() : QString();
}

int HomeScreen::tileCount() const
{
    return int(m_tiles.size());
}

QStringList HomeScreen::rowTitles(const QString& row) const
{
    // A title that no current row has gives an empty list.
    return m_rowTitles.value(row);
}

QString HomeScreen::profileShown() const
{
    // Empty without a profile; otherwise the avatar, a space and the name, as apply last wrote
    // them.
    return m_profile->text();
}
