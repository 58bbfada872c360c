#include "shell/ui/HomeScreen.h"

#include "core/catalog/CatalogNameRules.h"
#include "core/ui/AppStyles.h"
#include "core/ui/AppWindow.h"
#include "core/ui/FocusableTile.h"
#include "core/ui/TvScrollArea.h"
#include "platform/Spawn.h"
#include "shell/home/HomeScreenState.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// As many tiles as the full layout shows per row.
constexpr qsizetype continueWatchingTileLimit = 15;
constexpr qsizetype previewTileLimit = 25;

QString hex(const QColor& color)
{
    return color.name(QColor::HexArgb);
}

QLabel* label(const QString& text, int size, const QColor& color, int weight = 400)
{
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                         .arg(hex(color))
                         .arg(size)
                         .arg(weight));
    return l;
}

FocusableTile* makeTile(const QString& title, std::function<void()> onTap)
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("homeTile"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(QStringLiteral("#homeTile { background: #FF12122A; border-radius: 12px; }"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(10, 10, 10, 10);
    auto* text = label(title, 13, AppStyles::lightText(), 600);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* tile = new FocusableTile(body, std::move(onTap));
    tile->setFixedSize(160, 96);
    return tile;
}

} // namespace

void HomeScreen::addHeaderAction(QWidget* control)
{
    m_headerActions->addWidget(control);
}

const QStringList& HomeScreen::tabNames()
{
    static const QStringList names = {QStringLiteral("Home"), QStringLiteral("Live TV"), QStringLiteral("Movies"),
                                      QStringLiteral("Series"), QStringLiteral("Guide")};
    return names;
}

HomeScreen::HomeScreen(HomeScreenState* state, QWidget* parent)
    : Page(parent)
    , m_state(state)
{
    m_state->setParent(this);
    setObjectName(QStringLiteral("homeScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#homeScreen { background: #FF060613; }"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("Kelvora"), 24, AppStyles::accent(), 800));
    m_title = label(m_state->shownPlaylistName().value_or(QString()), 16, AppStyles::mutedText());
    header->addWidget(m_title);
    header->addStretch(1);
    m_headerActions = new QHBoxLayout;
    m_headerActions->setSpacing(8);
    header->addLayout(m_headerActions);
    m_profile = label(QString(), 14, AppStyles::lightText(), 600);
    m_profile->setObjectName(QStringLiteral("homeProfile"));
    header->addWidget(m_profile);
    column->addLayout(header);

    auto* tabs = new QHBoxLayout;
    for (int i = 0; i < tabNames().size(); ++i) {
        auto* tab = label(tabNames()[i], 15, i == 0 ? AppStyles::accent() : AppStyles::mutedText(), i == 0 ? 700 : 500);
        tab->setObjectName(QStringLiteral("homeTab%1").arg(i));
        tabs->addWidget(tab);
        tabs->addSpacing(24);
    }
    tabs->addStretch(1);
    column->addLayout(tabs);

    m_status = label(QString(), 13, AppStyles::mutedText());
    m_status->setObjectName(QStringLiteral("homeStatus"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    // A failed synchronisation that left the home empty: the error above, and a way to try again.
    m_retry = makeTile(QStringLiteral("Retry"), [this] { spawn(m_state->refreshNow(), QStringLiteral("home")); });
    m_retry->setObjectName(QStringLiteral("homeRetry"));
    m_retry->setFixedSize(120, 44);
    column->addWidget(m_retry);

    m_resumeCard = new QWidget;
    m_resumeCard->setObjectName(QStringLiteral("resumeCard"));
    m_resumeCard->setAttribute(Qt::WA_StyledBackground);
    m_resumeCard->setStyleSheet(QStringLiteral("#resumeCard { background: #FF12122A; border-radius: 14px; }"));
    auto* resumeRow = new QHBoxLayout(m_resumeCard);
    m_resumeText = label(QString(), 14, AppStyles::lightText(), 600);
    resumeRow->addWidget(m_resumeText, 1);
    auto* resume = makeTile(QStringLiteral("Resume"), [this] {
        spawn(m_state->openResumeChannel(), QStringLiteral("home"));
    });
    resume->setFixedSize(120, 44);
    resumeRow->addWidget(resume);
    auto* dismiss = makeTile(QStringLiteral("✕"), [this] { m_state->hideResumeCard(); });
    dismiss->setObjectName(QStringLiteral("resumeCardClose"));
    dismiss->setFixedSize(44, 44);
    resumeRow->addWidget(dismiss);
    column->addWidget(m_resumeCard);

    auto* scroll = new TvScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(16);
    scroll->setWidget(m_rows);
    column->addWidget(scroll, 1);

    connect(m_state, &HomeScreenState::changed, this, &HomeScreen::apply);
    connect(m_state, &HomeScreenState::focusRestoreRequested, this, [this] {
        // Once the next frame is drawn, and again a little later for rows that arrive meanwhile.
        QTimer::singleShot(0, this, &HomeScreen::tryRestoreFocus);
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
    apply();
}

void HomeScreen::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_state->onStart();
    }
}

bool HomeScreen::onBackRequested()
{
    m_state->onBackPressed();
    return true;
}

void HomeScreen::apply()
{
    QString status = m_state->statusText();
    if (status.isEmpty() && m_state->loading() && !m_state->hasPreviews())
        status = QStringLiteral("Loading catalog…");
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    m_status->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; background: transparent;")
                                .arg(m_state->statusIsError() ? QStringLiteral("#FFCF6679") : hex(AppStyles::mutedText())));
    m_retry->setVisible(m_state->offersRetry());
    m_resumeCard->setVisible(m_state->showResumeCard());
    m_resumeText->setText(QStringLiteral("Resume ") + m_state->lastChannelName().value_or(QString()));
    const auto& profile = m_state->profile();
    m_profile->setText(profile ? profile->avatar + QLatin1Char(' ') + profile->name : QString());
    const QString signature = rowsSignature();
    if (signature != m_shownRowsSignature) {
        m_shownRowsSignature = signature;
        rebuildRows();
    }
}

QString HomeScreen::rowsSignature() const
{
    // Rows are rebuilt only when what they show changed, so the focus stays put on other rebuilds.
    QStringList parts;
    for (const WatchHistoryEntry& entry : m_state->continueWatching())
        parts << entry.url + QLatin1Char('|') + entry.title + QLatin1Char('|') + entry.icon;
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

QList<FocusableTile*> HomeScreen::addRow(const QString& title, const QList<RowItem>& items, bool preview,
                                         std::function<void()> onClear)
{
    QList<FocusableTile*> rowTiles;
    if (items.isEmpty())
        return rowTiles;
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QHBoxLayout;
    heading->addWidget(label(title, 17, AppStyles::lightText(), 700));
    heading->addStretch(1);
    if (onClear) {
        auto* clear = makeTile(QStringLiteral("Clear"), std::move(onClear));
        clear->setObjectName(QStringLiteral("homeClearHistory"));
        clear->setFixedSize(90, 36);
        heading->addWidget(clear);
    }
    column->addLayout(heading);
    auto* scroll = new TvScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(112);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* strip = new QWidget;
    auto* tiles = new QHBoxLayout(strip);
    tiles->setContentsMargins(6, 6, 6, 6);
    tiles->setSpacing(12);
    QStringList titles;
    for (const RowItem& item : items) {
        auto* tile = makeTile(item.title, item.onTap);
        tiles->addWidget(tile);
        titles << item.title;
        m_allTiles << tile;
        rowTiles << tile;
        if (preview)
            m_tiles << tile;
    }
    m_rowTitles.insert(title, titles);
    tiles->addStretch(1);
    scroll->setWidget(strip);
    scroll->setWidgetResizable(true);
    column->addWidget(scroll);
    m_rowsLayout->addWidget(row);
    return rowTiles;
}

void HomeScreen::rebuildRows()
{
    if (AppWindow* window = appWindow(); window && m_rows->isAncestorOf(QApplication::focusWidget()))
        window->parkFocus();
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_tiles.clear();
    m_allTiles.clear();
    m_rowTitles.clear();

    QList<RowItem> history;
    for (const WatchHistoryEntry& entry : m_state->continueWatching().mid(0, continueWatchingTileLimit))
        history.append({applyNameRules(entry.title),
                        [this, entry] { spawn(m_state->openHistoryEntry(entry), QStringLiteral("home")); }});
    const QList<FocusableTile*> historyTiles = addRow(QStringLiteral("Continue Watching"), history, false,
        [this] { spawn(m_state->clearContinueWatching(), QStringLiteral("home")); });
    // The Menu key or a right click on a Continue Watching tile opens its sheet.
    for (qsizetype entryIndex = 0; entryIndex < historyTiles.size(); ++entryIndex) {
        historyTiles[entryIndex]->setProperty("historyIndex", int(entryIndex));
        historyTiles[entryIndex]->installEventFilter(this);
    }

    QList<RowItem> favorites;
    for (const FavoriteItem& favorite : m_state->favorites())
        favorites.append({applyNameRules(favorite.name),
                          [this, favorite] { spawn(m_state->openFavorite(favorite), QStringLiteral("home")); }});
    addRow(QStringLiteral("Favorites"), favorites, false);

    QList<RowItem> live;
    for (const LiveChannel& channel : m_state->liveNow())
        live.append({applyNameRules(channel.shownName()),
                     [this, channel] { spawn(m_state->openLiveChannel(channel), QStringLiteral("home")); }});
    QList<RowItem> movies;
    for (const Movie& movie : m_state->trendingMovies().mid(0, previewTileLimit))
        movies.append({applyNameRules(movie.name),
                       [this, movie] { spawn(m_state->openMovie(movie), QStringLiteral("home")); }});
    QList<RowItem> series;
    for (const Series& show : m_state->popularSeries().mid(0, previewTileLimit))
        series.append({applyNameRules(show.name),
                       [this, show] { spawn(m_state->openSeries(show), QStringLiteral("home")); }});
    addRow(QStringLiteral("Live Now"), live, true);
    addRow(QStringLiteral("Trending Movies"), movies, true);
    addRow(QStringLiteral("Popular Series"), series, true);
    m_rowsLayout->addStretch(1);
    if (!m_allTiles.isEmpty() && isVisible()
        && (!QApplication::focusWidget() || !isAncestorOf(QApplication::focusWidget())))
        tryRestoreFocus();
}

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
            if (window && window->navigator().top() == this && index.toInt() < entries.size())
                showHistorySheet(entries[index.toInt()]);
            return true;
        }
    }
    return Page::eventFilter(watched, event);
}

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
    column->addWidget(label(applyNameRules(entry.title), 17, AppStyles::lightText(), 700));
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
        {QStringLiteral("Resume Playing"),
         action([](HomeScreenState& s, WatchHistoryEntry e) { return s.resumeHistoryEntry(std::move(e)); })},
        {QStringLiteral("Play from Beginning"),
         action([](HomeScreenState& s, WatchHistoryEntry e) { return s.restartHistoryEntry(std::move(e)); })},
        {QStringLiteral("Remove from Continue Watching"),
         action([](HomeScreenState& s, WatchHistoryEntry e) { return s.removeContinueWatchingEntry(std::move(e)); })},
    };
    for (const auto& [text, run] : actions) {
        auto* tile = makeTile(text, run);
        tile->setMinimumWidth(320);
        tile->setMaximumWidth(QWIDGETSIZE_MAX);
        tile->setFixedHeight(44);
        column->addWidget(tile);
    }
    spawn(window->showBottomSheet(sheet), QStringLiteral("home"));
}

void HomeScreen::tryRestoreFocus()
{
    // Only when nothing holds the focus (the window itself counts as nothing) and the Home tab is in view.
    QWidget* focused = QApplication::focusWidget();
    AppWindow* window = appWindow();
    if (focused && focused != window)
        return;
    if (!isVisible() || m_state->tabIndex() != 0 || m_allTiles.isEmpty())
        return;
    // The first row's first tile stands in for the Live TV quick tile of the full layout.
    if (FocusableTile* first = m_allTiles.first())
        first->setFocus();
}

QWidget* HomeScreen::firstTile() const
{
    return m_tiles.isEmpty() ? nullptr : m_tiles.first().data();
}

QString HomeScreen::statusShown() const
{
    return m_status->isVisibleTo(const_cast<HomeScreen*>(this)) ? m_status->text() : QString();
}

int HomeScreen::tileCount() const
{
    return int(m_tiles.size());
}

QStringList HomeScreen::rowTitles(const QString& row) const
{
    return m_rowTitles.value(row);
}

QString HomeScreen::profileShown() const
{
    return m_profile->text();
}
