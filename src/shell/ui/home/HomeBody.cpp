#include "shell/ui/home/HomeBody.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/catalog/sync/CatalogSync.h"
#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/ui/AppIcon.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/BusySpinner.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/TvScrollArea.h"
#include "core/ui/focus/DirectionalFocus.h"
#include "core/ui/focus/TvKeys.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/WideLayout.h"
#include "platform/Spawn.h"
#include "shell/home/HomeScreenState.h"
#include "shell/ui/home/AvatarLabel.h"
#include "shell/ui/home/BrandName.h"
#include "shell/ui/kit/HomeTiles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace {

// The synchronisation's progress texts in the interface language; a failure, which carries the provider's own
// words, stays as it is.
QString shownStatus(const QString& status)
{
    static const QList<QPair<const QString*, const char*>> known {
        { &CatalogSync::checkingText, "home.checkingPlaylist" },
        { &CatalogSync::loadingText, "home.loadingCatalog" },
        { &CatalogSync::refreshingText, "home.refreshingPlaylist" },
    };
    for (const auto& [text, key] : known) {
        if (status == *text)
            return translate(QString::fromLatin1(key));
    }
    return status;
}

const QString logTag = QStringLiteral("home");

// The tiles that wait for the first frame start to be made by then even when no frame comes (a window kept off
// screen).
constexpr std::chrono::milliseconds pendingTilesDeadline(500);
// The waiting tiles are made this many at a time, one batch per turn of the loop, so that the window's
// activation, the focus and the frames that follow the first one are not held up behind all of them.
constexpr int pendingTilesPerTurn = 4;
// A row that starts less than this below the view is made at once all the same.
constexpr int rowInViewMargin = 60;

QColor faint(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// The square mark: a live-TV icon on an accent gradient.
class BrandMark : public QWidget
{
public:
    explicit BrandMark(int side) { setFixedSize(Theme::px(QSize(side, side))); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, AppStyles::accent());
        gradient.setColorAt(1, AppStyles::accent().darker(180));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(rect(), 10, 10);
        AppIcons::paint(painter, AppIcon::liveTv, QRectF(rect()).adjusted(7, 7, -7, -7), theme().color.white);
    }
};

// The tiles of a row that take the focus, in row order.
QList<FocusableTile*> focusableTiles(const QWidget* row)
{
    QList<FocusableTile*> tiles = row->findChildren<FocusableTile*>();
    tiles.removeIf([](const FocusableTile* tile) { return tile->focusPolicy() == Qt::NoFocus; });
    return tiles;
}

} // namespace

HomeBody::HomeBody(HomeScreenState& state, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_actions(std::move(actions))
    , m_wide(new WideLayout(this))
{
    setObjectName(QStringLiteral("homeBody"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    auto* scroll = new TvScrollArea;
    scroll->setObjectName(QStringLiteral("homeSections"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sections = new QWidget;
    m_sectionsLayout = new QVBoxLayout(m_sections);
    m_sectionsLayout->setContentsMargins(Theme::px(QMargins(0, 16, 0, 24)));
    m_sectionsLayout->setSpacing(Theme::px(14));
    scroll->setWidget(m_sections);
    column->addWidget(scroll, 1);
    m_sectionsScroll = scroll;

    m_finishTimer.setSingleShot(true);
    connect(&m_finishTimer, &QTimer::timeout, this, [this] { m_batchTimer.start(); });
    m_batchTimer.setInterval(0);
    connect(&m_batchTimer, &QTimer::timeout, this, &HomeBody::makeSomePendingTiles);
    connect(m_wide, &WideLayout::wideChanged, this, [this] {
        if (m_headerScale != Theme::scale())
            rebuildHeader();
        applyHeaderLayout();
        m_shownSignature.clear();
        apply();
    });
    connect(&UiLocale::instance(), &UiLocale::changed, this, &HomeBody::apply);
    apply();
}

QWidget* HomeBody::buildHeader()
{
    const bool wide = m_wide->isWide();
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("homeHeader"));
    DirectionalFocus::markRegion(header);
    m_header = header;
    header->installEventFilter(this);
    auto* row = new QHBoxLayout(header);
    m_headerRow = row;
    row->setSpacing(Theme::px(10));
    m_brandMark = new BrandMark(wide ? 42 : 34);
    row->addWidget(m_brandMark);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* brand = new BrandName;
    brand->setObjectName(QStringLiteral("homeBrand"));
    m_brand = brand;
    names->addWidget(brand);
    const QString playlist = m_state.shownPlaylistName().value_or(QString());
    if (!playlist.isEmpty()) {
        auto* name = HomeTiles::text(playlist, 12, AppStyles::mutedText());
        name->setObjectName(QStringLiteral("homePlaylistName"));
        m_playlistName = name;
        names->addWidget(name);
    }
    row->addLayout(names);
    row->addStretch(1);

    auto* chipFace = new BoxFrame(BoxStyle { faint(theme().color.white, 0.06), Qt::transparent, 0, 23, {} });
    chipFace->setObjectName(QStringLiteral("profileChipFace"));
    auto* chipRow = new QHBoxLayout(chipFace);
    m_profileRow = chipRow;
    chipRow->setContentsMargins(Theme::px(QMargins(12, 4, 14, 4)));
    chipRow->setSpacing(Theme::px(8));
    m_profileAvatar
        = new AvatarLabel(theme().text.label.withSize(20).withWeight(400).withColor(AppStyles::lightText()));
    m_profileAvatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Bold at the quick tiles' and the selected tab's size: a font the first frame loads already, not one more.
    m_profileName = HomeTiles::text(m_profileNameText, 14, AppStyles::lightText(), 700);
    m_profileName->setObjectName(QStringLiteral("homeProfileName"));
    chipRow->addWidget(m_profileAvatar);
    chipRow->addWidget(m_profileName);
    m_profileChip = new FocusableTile(chipFace, [this] {
        if (m_actions.showProfileSwitcher)
            m_actions.showProfileSwitcher();
    });
    m_profileChip->setObjectName(QStringLiteral("homeProfile"));
    m_profileChip->setBorderRadius(Theme::px(23));
    m_profileChip->setFixedHeight(Theme::px(46));
    row->addWidget(m_profileChip);

    auto* search = HomeTiles::iconButton(AppIcon::search, [this] {
        if (m_actions.openSearch)
            m_actions.openSearch();
    });
    search->setObjectName(QStringLiteral("homeSearch"));
    row->addWidget(search);
    m_headerActions = new QHBoxLayout;
    m_headerActions->setSpacing(row->spacing());
    row->addLayout(m_headerActions);
    auto* saved = HomeTiles::iconButton(AppIcon::collection, [this] {
        if (m_actions.openSavedContent)
            m_actions.openSavedContent();
    });
    saved->setObjectName(QStringLiteral("homeSaved"));
    m_savedButton = saved;
    row->addWidget(saved);
    auto* refresh = HomeTiles::iconButton(AppIcon::refresh, [this] {
        // The synchronisation ignores a press while a refresh runs.
        spawn(m_state.refreshNow(), logTag);
    });
    refresh->setObjectName(QStringLiteral("homeRefresh"));
    m_refreshIcon = refresh->findChild<IconView*>();
    row->addWidget(refresh);
    auto* settings = HomeTiles::iconButton(AppIcon::settings, [this] {
        if (m_actions.openSettings)
            m_actions.openSettings();
    });
    settings->setObjectName(QStringLiteral("homeSettings"));
    row->addWidget(settings);
    applyHeaderLayout();
    return header;
}

void HomeBody::rebuildHeader()
{
    QWidget* old = findChild<QWidget*>(QStringLiteral("homeHeader"), Qt::FindDirectChildrenOnly);
    if (!old)
        return;
    QWidget* focused = QApplication::focusWidget();
    const QString focusedName = focused && old->isAncestorOf(focused) ? focused->objectName() : QString();
    // The actions given from outside move over to the new header; the rest of it is made again at the new size.
    QList<QWidget*> actions;
    for (int i = 0; i < m_headerActions->count(); ++i) {
        if (QWidget* action = m_headerActions->itemAt(i)->widget())
            actions << action;
    }
    m_headerWide.reset();
    QWidget* header = buildHeader();
    for (QWidget* action : std::as_const(actions))
        addHeaderAction(action);
    delete layout()->replaceWidget(old, header);
    old->hide();
    old->deleteLater();
    if (!focusedName.isEmpty()) {
        if (auto* again = header->findChild<QWidget*>(focusedName))
            again->setFocus(Qt::OtherFocusReason);
    }
}

void HomeBody::applyHeaderLayout()
{
    const bool wide = m_wide->isWide();
    if (m_headerWide == wide && m_headerScale == Theme::scale())
        return;
    m_headerWide = wide;
    m_headerScale = Theme::scale();
    m_headerRow->setContentsMargins(Theme::px(QMargins(wide ? 24 : 12, 14, wide ? 24 : 12, 6)));
    m_brandMark->setFixedSize(Theme::px(QSize(wide ? 42 : 34, wide ? 42 : 34)));
    m_brand->setPixelSize(Theme::px(wide ? 24 : 18));
}

void HomeBody::fitHeader()
{
    if (!m_header || !m_profileName)
        return;
    const int room = m_header->width();
    const int spacing = m_headerRow->spacing();
    // What every entry but the names and the chip's name takes, the flexible gap left at nothing. One spacing more
    // than the layout puts between them, so that an entry gives way a little early rather than a little late.
    const QMargins margins = m_headerRow->contentsMargins();
    int others = margins.left() + margins.right();
    for (int i = 0; i < m_headerRow->count(); ++i) {
        QLayoutItem* item = m_headerRow->itemAt(i);
        if (item->spacerItem() || item->isEmpty() || item->widget() == m_profileChip)
            continue;
        if (item->layout() && item->layout()->indexOf(m_brand) >= 0)
            continue;
        others += item->sizeHint().width() + spacing;
    }
    const bool nameShown = !m_profileName->isHidden();
    const int chipWithoutName = m_profileChip->sizeHint().width()
        - (nameShown ? m_profileName->sizeHint().width() + m_profileRow->spacing() : 0);
    const QFontMetrics metrics = m_profileName->fontMetrics();
    const int wholeName = metrics.horizontalAdvance(m_profileNameText) + 1;
    const int names = std::max(m_brand->sizeHint().width(), m_playlistName ? m_playlistName->sizeHint().width() : 0);

    const int withoutNames = others + chipWithoutName + m_profileRow->spacing() + wholeName + spacing;
    const bool namesShown = withoutNames + names + spacing <= room;
    // The room left for the profile's name once the names have gone; below a few letters' width the chip keeps its
    // avatar alone.
    const int nameRoom = namesShown ? wholeName : room - (withoutNames - wholeName);
    const int shortestName = metrics.horizontalAdvance(QStringLiteral("Wwww\u2026"));
    m_brand->setVisible(namesShown);
    if (m_playlistName)
        m_playlistName->setVisible(namesShown);
    if (nameRoom >= wholeName) {
        m_profileName->setText(m_profileNameText);
        m_profileName->setVisible(true);
    } else if (nameRoom >= shortestName) {
        m_profileName->setText(metrics.elidedText(m_profileNameText, Qt::ElideRight, nameRoom));
        m_profileName->setVisible(true);
    } else {
        m_profileName->setVisible(false);
    }
}

void HomeBody::addHeaderAction(QWidget* control)
{
    m_headerActions->addWidget(control);
}

void HomeBody::apply()
{
    applyHeaderLayout();
    const auto& profile = m_state.profile();
    m_profileAvatar->setAvatar(profile ? profile->avatar : QStringLiteral("👤"));
    // The icon buttons say what they open to assistive technology and to a pointer resting on them.
    const QString savedName = translate(QStringLiteral("saved.button"));
    if (m_savedButton) {
        m_savedButton->setAccessibleName(savedName);
        m_savedButton->setToolTip(savedName);
    }
    const QString profileName = profile ? profile->name : translate(QStringLiteral("home.profile"));
    if (profileName != m_profileNameText) {
        m_profileNameText = profileName;
        m_profileName->setText(profileName);
        fitHeader();
    }
    if (m_refreshIcon)
        m_refreshIcon->setIcon(m_state.refreshing() ? AppIcon::hourglass : AppIcon::refresh);
    const QString signature = sectionsSignature();
    if (signature != m_shownSignature) {
        m_shownSignature = signature;
        rebuildSections();
    }
    const QString status = shownStatus(m_state.statusText());
    if (m_status) {
        if (m_state.loading() && !m_state.hasPreviews())
            m_status->setText(status.isEmpty() ? translate(QStringLiteral("home.loadingPlaylist")) : status);
        else
            m_status->setText(status);
    }
    if (m_statusLine) {
        // The status line shows progress only; a failure text never reaches it. Under the loading block it says
        // the same as the block.
        const bool shown = !status.isEmpty() && !m_state.statusIsError();
        m_statusLine->setText(shown ? status : QString());
        m_statusLine->parentWidget()->setVisible(shown);
    }
    // Laid out before the loop paints: a frame drawn while the layouts still settle shows the rows on top of one
    // another.
    settleSections();
}

QString HomeBody::sectionsSignature() const
{
    QStringList parts;
    parts << (m_wide->isWide() ? QStringLiteral("wide") : QStringLiteral("narrow"));
    // The rows' texts are taken as they are made: another interface language makes them again.
    parts << currentLanguageCode();
    parts << QString::number(int(m_state.showResumeCard())) + m_state.lastChannelName().value_or(QString());
    for (const WatchHistoryEntry& entry : m_state.continueWatching())
        parts << entry.url + QLatin1Char('|') + entry.title + QLatin1Char('|') + entry.icon + QLatin1Char('|')
                + QString::number(entry.positionMs);
    parts << QStringLiteral("#");
    for (const FavoriteItem& favorite : m_state.favorites())
        parts << favorite.type + QString::number(favorite.id) + favorite.name;
    // The status texts change often: the block is rebuilt only when it appears or goes, its text is set below.
    parts << QStringLiteral("#%1/%2/%3/%4/%5")
                 .arg(m_state.liveNow().size())
                 .arg(m_state.trendingMovies().size())
                 .arg(m_state.popularSeries().size())
                 .arg(int(m_state.loading() && !m_state.hasPreviews()))
                 .arg(int(m_state.offersRetry()));
    if (!m_state.liveNow().isEmpty())
        parts << QString::number(m_state.liveNow().first().streamId);
    if (!m_state.trendingMovies().isEmpty())
        parts << QString::number(m_state.trendingMovies().first().streamId);
    if (!m_state.popularSeries().isEmpty())
        parts << QString::number(m_state.popularSeries().first().seriesId);
    QString signature = parts.join(QLatin1Char('\n'));
    return signature;
}

void HomeBody::addRow(const QString& title, QWidget* header, const QList<TileMaker>& makers, int height, int gap,
    const QStringList& titles, RowKind kind)
{
    if (header) {
        // Its buttons ("Clear", "See All") are a line of their own: sideways past the last of them the focus stays.
        DirectionalFocus::markRegion(header);
        m_sectionsLayout->addWidget(header);
    }
    // The tiles in view now: those that fit the width, in a row that starts above the bottom of the view (with
    // some room, as the heights are reckoned before the layout places anything).
    const bool rowInView = sectionsHeightSoFar() < m_viewBottom;
    // The row is made in its place, its strip in the row's view, before the tiles go in: a widget moved under
    // another parent has its whole tree polished again under the application's style sheet, row by row and tile by
    // tile.
    auto* scroll = new TvScrollArea(m_sections);
    scroll->setObjectName(QStringLiteral("row_") + title);
    DirectionalFocus::markRegion(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for the focus glow around the tiles.
    scroll->setFixedHeight(Theme::px(height + 20));
    auto* strip = new QWidget(scroll->viewport());
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(Theme::px(QMargins(16, 10, 16, 10)));
    gap = Theme::px(gap);
    layout->setSpacing(gap);
    Row row { scroll->objectName(), layout, {}, {}, kind == RowKind::preview };
    int used = layout->contentsMargins().left();
    for (qsizetype i = 0; i < makers.size(); ++i) {
        if (kind != RowKind::whole && (!rowInView || (i > 0 && used >= m_tileWidthInView))) {
            row.pending = makers.mid(i);
            break;
        }
        FocusableTile* tile = makers.at(i)();
        layout->addWidget(tile, 0, Qt::AlignTop);
        row.tiles << tile;
        used += tile->width() + gap;
    }
    layout->addStretch(1);
    scroll->setWidget(strip);
    scroll->setWidgetResizable(true);
    m_sectionsLayout->addWidget(scroll);
    m_rowTitles.insert(title, titles);
    m_rows << row;
}

int HomeBody::sectionsHeightSoFar() const
{
    int height = m_sectionsLayout->contentsMargins().top();
    for (int i = 0; i < m_sectionsLayout->count(); ++i) {
        const QWidget* section = m_sectionsLayout->itemAt(i)->widget();
        if (!section)
            continue;
        const bool fixed = section->minimumHeight() == section->maximumHeight();
        height += (fixed ? section->minimumHeight() : section->sizeHint().height()) + m_sectionsLayout->spacing();
    }
    return height;
}

const HomeBody::Row* HomeBody::rowNamed(const QString& name) const
{
    for (const Row& row : m_rows) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

bool HomeBody::hasPendingTiles() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Row& row) { return !row.pending.isEmpty(); });
}

void HomeBody::finishPendingTiles()
{
    stopWaitingForTiles();
    makePendingTiles(std::numeric_limits<int>::max());
}

void HomeBody::makeSomePendingTiles()
{
    makePendingTiles(pendingTilesPerTurn);
    if (!hasPendingTiles())
        stopWaitingForTiles();
}

void HomeBody::stopWaitingForTiles()
{
    m_finishTimer.stop();
    m_batchTimer.stop();
    if (m_watchingInput) {
        m_watchingInput = false;
        qApp->removeEventFilter(this);
    }
}

void HomeBody::prepareKeptPictures(const SeriesList& series, const MovieList& movies, const LiveChannelList& channels)
{
    HomeTiles::prepareKeptPictures(
        movies.mid(0, previewLimit), series.mid(0, previewLimit), channels.mid(0, liveLimit));
}

void HomeBody::makePendingTiles(int limit)
{
    // The pictures of the tiles in view are asked for first.
    m_artworkHold.reset();
    int made = 0;
    // Row by row from the top, each from its start: the tiles nearest the view come first.
    for (Row& row : m_rows) {
        if (!row.layout) {
            row.pending.clear();
            continue;
        }
        while (!row.pending.isEmpty() && made < limit) {
            FocusableTile* tile = row.pending.takeFirst()();
            // Before the row's closing stretch.
            row.layout->insertWidget(row.layout->count() - 1, tile, 0, Qt::AlignTop);
            // Shown and placed now, not on the next turn of the loop: the key that asked for the tiles walks
            // among them right after this, and a frame drawn before the row is laid out would show the new tile
            // over the row's first.
            tile->show();
            row.tiles << tile;
            ++made;
        }
        if (made >= limit)
            break;
    }
    if (made > 0)
        settleSections();
}

void HomeBody::settleSections()
{
    if (!isVisible())
        return;
    // Sections added since the loop last ran would show on its next turn only.
    for (int i = 0; i < m_sectionsLayout->count(); ++i) {
        QWidget* section = m_sectionsLayout->itemAt(i)->widget();
        if (section && !(section->isHidden() && section->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            section->show();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void HomeBody::rebuildSections()
{
    // The focus stays on the same place of the same row across a rebuild (a row that grew or shrank keeps
    // the nearest tile); anywhere else it goes to the "Live TV" tile.
    QString focusedRow;
    int focusedIndex = -1;
    bool hadFocus = false;
    // On a quick tile that the rebuild keeps, the focus stays put.
    const bool focusStays = quickRowKept() && m_quickRow->isAncestorOf(QApplication::focusWidget());
    if (AppWindow* window = AppWindow::of(this);
        !focusStays && window && m_sections->isAncestorOf(QApplication::focusWidget())) {
        hadFocus = true;
        for (QWidget* w = QApplication::focusWidget(); w && w != m_sections; w = w->parentWidget()) {
            if (w->objectName().startsWith(QLatin1String("row_"))) {
                focusedRow = w->objectName();
                focusedIndex = int(focusableTiles(w).indexOf(QApplication::focusWidget()));
                break;
            }
        }
        window->parkFocus();
    }
    rebuildSectionWidgets();
    if (!hadFocus)
        return;
    // A place further along the row than the tiles made so far: the row is made whole first.
    if (const Row* row = rowNamed(focusedRow); row && focusedIndex >= row->tiles.size() && !row->pending.isEmpty())
        finishPendingTiles();
    FocusableTile* target = m_liveTile;
    if (auto* row = m_sections->findChild<QWidget*>(focusedRow); row && focusedIndex >= 0) {
        const QList<FocusableTile*> tiles = focusableTiles(row);
        if (!tiles.isEmpty())
            target = tiles.at(std::min<qsizetype>(focusedIndex, tiles.size() - 1));
    }
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

bool HomeBody::quickRowKept() const
{
    return m_quickRow && m_quickRowMadeAt == std::tuple(currentLanguageCode(), m_wide->isWide(), Theme::scale());
}

void HomeBody::rebuildSectionWidgets()
{
    const bool keepQuickRow = quickRowKept();
    while (QLayoutItem* item = m_sectionsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && !(keepQuickRow && widget == m_quickRow)) {
            // Out of the sections at once, so that nothing finds the old rows by name while they wait.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    m_rowTitles.clear();
    m_rows.clear();
    m_status = nullptr;
    m_statusLine = nullptr;
    const bool wide = m_wide->isWide();
    // Only rows on screen wait for their first frame; anywhere else every tile is made at once.
    const bool onScreen = isVisible() && m_sections->width() > 0;
    constexpr int unlimited = std::numeric_limits<int>::max();
    // A window on its way to full screen gives the sections the room it grows by.
    QSize growth;
    if (const AppWindow* window = AppWindow::of(this))
        growth = (window->settledSize() - window->size()).expandedTo(QSize(0, 0));
    m_tileWidthInView = onScreen ? m_sections->width() + growth.width() : unlimited;
    m_viewBottom = onScreen
        ? -m_sections->y() + m_sectionsScroll->viewport()->height() + growth.height() + rowInViewMargin
        : unlimited;
    if (onScreen && !m_artworkHold)
        m_artworkHold.emplace();
    HomeScreenState* state = &m_state;

    // The Resume Channel card.
    if (m_state.showResumeCard() && m_state.lastChannelUrl()) {
        auto* face = new BoxFrame(BoxStyle { theme().color.surface, theme().color.outline, 1, 14, {} });
        face->setObjectName(QStringLiteral("resumeCardFace"));
        auto* cardRow = new QHBoxLayout(face);
        cardRow->setContentsMargins(Theme::px(QMargins(16, 10, 10, 10)));
        cardRow->setSpacing(Theme::px(12));
        cardRow->addWidget(new IconView(AppIcon::play, Theme::px(26), AppStyles::accent()));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(Theme::px(2));
        texts->addWidget(
            HomeTiles::text(translate(QStringLiteral("home.resumeChannel")), 13, AppStyles::mutedText(), 600));
        auto* channel = HomeTiles::text(
            applyNameRules(m_state.lastChannelName().value_or(QString())), 16, AppStyles::lightText(), 700);
        channel->setObjectName(QStringLiteral("resumeChannelName"));
        texts->addWidget(channel);
        cardRow->addLayout(texts, 1);
        auto* close = HomeTiles::iconButton(AppIcon::close, [state] { state->hideResumeCard(); });
        close->setObjectName(QStringLiteral("resumeCardClose"));
        cardRow->addWidget(close);
        auto* card = new FocusableTile(face, [state] { spawn(state->openResumeChannel(), logTag); });
        card->setObjectName(QStringLiteral("resumeCard"));
        card->setFixedHeight(Theme::px(72));
        auto* holder = new QWidget;
        DirectionalFocus::markRegion(holder);
        auto* holderRow = new QHBoxLayout(holder);
        holderRow->setContentsMargins(Theme::px(QMargins(16, 0, 16, 0)));
        holderRow->addWidget(card);
        m_sectionsLayout->addWidget(holder);
    }

    // Continue Watching.
    if (!m_state.continueWatching().isEmpty()) {
        auto* header = new QWidget;
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(Theme::px(QMargins(16, 0, 16, 0)));
        headerRow->addWidget(
            HomeTiles::text(translate(QStringLiteral("home.continueWatching")), 18, AppStyles::lightText(), 700));
        headerRow->addStretch(1);
        auto* clear = HomeTiles::textButton(translate(QStringLiteral("home.clear")), AppStyles::mutedText(),
            [state] { spawn(state->clearContinueWatching(), logTag); });
        clear->setObjectName(QStringLiteral("homeClearHistory"));
        headerRow->addWidget(clear);
        QList<TileMaker> tiles;
        QStringList titles;
        const auto entries = m_state.continueWatching().mid(0, continueWatchingLimit);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const WatchHistoryEntry entry = entries.at(i);
            tiles << [this, state, entry, wide, i] {
                auto* tile = HomeTiles::continueWatching(
                    entry, wide, [state, entry] { spawn(state->openHistoryEntry(entry), logTag); },
                    [this, entry] {
                        if (m_actions.showHistorySheet)
                            m_actions.showHistorySheet(entry);
                    });
                tile->setProperty("historyIndex", int(i));
                tile->installEventFilter(this);
                return tile;
            };
            titles << applyNameRules(entry.title);
        }
        addRow(QStringLiteral("Continue Watching"), header, tiles, wide ? 180 : 145, wide ? 12 : 10, titles);
    }

    // Favorites.
    if (!m_state.favorites().isEmpty()) {
        QList<TileMaker> tiles;
        QStringList titles;
        for (const FavoriteItem& favorite : m_state.favorites().mid(0, favoritesLimit)) {
            tiles << [state, favorite, wide] {
                return HomeTiles::favorite(
                    favorite, wide, [state, favorite] { spawn(state->openFavorite(favorite), logTag); });
            };
            titles << applyNameRules(favorite.name);
        }
        addRow(QStringLiteral("Favorites"),
            HomeTiles::sectionHeader(translate(QStringLiteral("home.favorites")), AppIcon::favoriteBorder, {}), tiles,
            wide ? 80 : 65, 8, titles);
    }

    // The quick tiles.
    {
        struct Quick
        {
            // The tile's name among the controls, the same in every language.
            QString name;
            QString label;
            AppIcon glyph;
            QColor color;
            std::function<void()> run;
        };
        const QList<Quick> quick = {
            { QStringLiteral("Live TV"), translate(QStringLiteral("home.liveTv")), AppIcon::liveTv,
                theme().color.quickTile.liveTv, [state] { state->setTabIndex(1); } },
            { QStringLiteral("Movies"), translate(QStringLiteral("nav.movies")), AppIcon::movie,
                theme().color.quickTile.movies, [state] { state->setTabIndex(2); } },
            { QStringLiteral("Series"), translate(QStringLiteral("nav.series")), AppIcon::tv,
                theme().color.quickTile.series, [state] { state->setTabIndex(3); } },
            { QStringLiteral("Guide"), translate(QStringLiteral("nav.guide")), AppIcon::calendar,
                theme().color.quickTile.guide, [state] { state->setTabIndex(4); } },
            { QStringLiteral("Search"), translate(QStringLiteral("nav.search")), AppIcon::search,
                theme().color.quickTile.search,
                [this] {
                    if (m_actions.openSearch)
                        m_actions.openSearch();
                } },
        };
        QList<TileMaker> tiles;
        QStringList titles;
        for (const Quick& item : quick) {
            tiles << [item, wide] {
                auto* tile = HomeTiles::quick(item.label, item.glyph, item.color, wide, item.run);
                tile->setObjectName(QStringLiteral("quick_") + item.name);
                return tile;
            };
            titles << item.label;
        }
        if (keepQuickRow) {
            m_sectionsLayout->addWidget(m_quickRow);
            m_rowTitles.insert(QStringLiteral("Quick"), titles);
            m_rows << m_quickRowData;
        } else {
            // Made whole at once: the first focus and the tab bar's neighbours are among them.
            addRow(QStringLiteral("Quick"), nullptr, tiles, wide ? 100 : 72, 10, titles, RowKind::whole);
            m_quickRowData = m_rows.last();
            m_quickRow = m_sections->findChild<QWidget*>(m_quickRowData.name, Qt::FindDirectChildrenOnly);
            m_quickRowMadeAt = { currentLanguageCode(), wide, Theme::scale() };
        }
        m_liveTile = m_rows.last().tiles.first();
        // The home's first focus: until the "Live TV" tile has had the focus once, the tile takes it as it
        // shows (ahead of the header, which comes first on the screen).
        if (!m_liveTileFocused && !keepQuickRow) {
            m_liveTile->setAutofocus(true);
            connect(m_liveTile, &FocusableTile::focusedChanged, this, [this](bool focused) {
                if (focused)
                    m_liveTileFocused = true;
            });
        }
    }

    // The loading block, while the catalog loads and nothing is there yet.
    if (m_state.loading() && !m_state.hasPreviews()) {
        auto* block = new QWidget;
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(Theme::px(QMargins(16, 24, 16, 24)));
        blockColumn->setSpacing(Theme::px(12));
        blockColumn->addWidget(new BusySpinner(32, AppStyles::accent()), 0, Qt::AlignHCenter);
        m_status = HomeTiles::text(QString(), 14, AppStyles::mutedText());
        m_status->setObjectName(QStringLiteral("homeStatus"));
        m_status->setAlignment(Qt::AlignCenter);
        m_status->setWordWrap(true);
        blockColumn->addWidget(m_status);
        m_sectionsLayout->addWidget(block);
    } else if (m_state.offersRetry()) {
        // A failed synchronisation left the home without rows: the error, and a way to try again.
        auto* block = new QWidget;
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(Theme::px(QMargins(16, 16, 16, 16)));
        m_status = HomeTiles::text(QString(), 14, theme().color.error);
        m_status->setObjectName(QStringLiteral("homeStatus"));
        m_status->setWordWrap(true);
        m_status->setAlignment(Qt::AlignCenter);
        blockColumn->addWidget(m_status);
        auto* retry = HomeTiles::textButton(translate(QStringLiteral("common.retry")), AppStyles::accent(),
            [state] { spawn(state->refreshNow(), logTag); });
        retry->setObjectName(QStringLiteral("homeRetry"));
        blockColumn->addWidget(retry, 0, Qt::AlignHCenter);
        m_sectionsLayout->addWidget(block);
    }
    {
        // The status line: progress only, never a failure.
        auto* line = new QWidget;
        auto* lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(Theme::px(QMargins(16, 0, 16, 0)));
        lineRow->setSpacing(Theme::px(8));
        lineRow->addWidget(new BusySpinner(14, AppStyles::accent()));
        m_statusLine = HomeTiles::text(QString(), 13, AppStyles::mutedText());
        m_statusLine->setObjectName(QStringLiteral("homeStatusLine"));
        lineRow->addWidget(m_statusLine, 1);
        m_sectionsLayout->addWidget(line);
    }

    if (!m_state.trendingMovies().isEmpty()) {
        QList<TileMaker> tiles;
        QStringList titles;
        for (const Movie& movie : m_state.trendingMovies().mid(0, previewLimit)) {
            tiles << [state, movie, wide] {
                return HomeTiles::movie(movie, wide, [state, movie] { spawn(state->openMovie(movie), logTag); });
            };
            titles << applyNameRules(movie.name);
        }
        addRow(QStringLiteral("Trending Movies"),
            HomeTiles::sectionHeader(
                translate(QStringLiteral("home.trendingMovies")), AppIcon::flame, [state] { state->setTabIndex(2); }),
            tiles, wide ? 260 : 195, wide ? 12 : 8, titles, RowKind::preview);
    }
    if (!m_state.popularSeries().isEmpty()) {
        QList<TileMaker> tiles;
        QStringList titles;
        for (const Series& show : m_state.popularSeries().mid(0, previewLimit)) {
            tiles << [state, show, wide] {
                return HomeTiles::series(show, wide, [state, show] { spawn(state->openSeries(show), logTag); });
            };
            titles << applyNameRules(show.name);
        }
        addRow(QStringLiteral("Popular Series"),
            HomeTiles::sectionHeader(
                translate(QStringLiteral("home.popularSeries")), AppIcon::cards, [state] { state->setTabIndex(3); }),
            tiles, wide ? 260 : 195, wide ? 12 : 8, titles, RowKind::preview);
    }
    if (!m_state.liveNow().isEmpty()) {
        QList<TileMaker> tiles;
        QStringList titles;
        for (const LiveChannel& channel : m_state.liveNow().mid(0, liveLimit)) {
            tiles << [state, channel, wide] {
                return HomeTiles::live(
                    channel, wide, [state, channel] { spawn(state->openLiveChannel(channel), logTag); });
            };
            titles << applyNameRules(channel.shownName());
        }
        addRow(QStringLiteral("Live Now"),
            HomeTiles::sectionHeader(
                translate(QStringLiteral("home.liveNow")), AppIcon::liveTv, [state] { state->setTabIndex(1); }, true),
            tiles, wide ? 80 : 65, 8, titles, RowKind::preview);
    }
    m_sectionsLayout->addStretch(1);
    if (hasPendingTiles()) {
        // Input before the rows are whole makes them whole before it is handled.
        if (!m_watchingInput) {
            m_watchingInput = true;
            qApp->installEventFilter(this);
        }
        m_batchTimer.stop();
        m_finishTimer.start(pendingTilesDeadline);
    } else {
        finishPendingTiles();
    }
}

QString HomeBody::statusShown() const
{
    if (m_status && m_status->isVisibleTo(this))
        return m_status->text();
    return statusLineShown();
}

QString HomeBody::statusLineShown() const
{
    if (!m_statusLine || !m_statusLine->isVisibleTo(this))
        return QString();
    return m_statusLine->text();
}

QString HomeBody::profileShown() const
{
    return m_profileAvatar->avatar() + QLatin1Char(' ') + m_profileNameText;
}

QList<FocusableTile*> HomeBody::previewTiles() const
{
    QList<FocusableTile*> tiles;
    for (const Row& row : m_rows) {
        if (!row.preview)
            continue;
        for (const auto& tile : row.tiles) {
            if (tile)
                tiles << tile.data();
        }
    }
    return tiles;
}

void HomeBody::keyPressEvent(QKeyEvent* event)
{
    // The arrows stay among the sections while a control of theirs lies that way, even one scrolled out of
    // view, ahead of the tab bar or the header that are nearer on the screen; at the sections' edges the
    // window's own walk takes over.
    QWidget* focused = QApplication::focusWidget();
    if (const auto direction = TvKeys::arrowDirection(event); direction && m_sections->isAncestorOf(focused)) {
        if (QWidget* next = DirectionalFocus::findNeighbour(m_sections, focused, *direction)) {
            event->accept();
            DirectionalFocus::focus(next);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool HomeBody::eventFilter(QObject* watched, QEvent* event)
{
    // The header's room changes with the window, and its entries' needs with a name or a chip that comes or goes.
    if (watched == m_header && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        fitHeader();
    if (m_watchingInput && watched->isWidgetType()) {
        switch (event->type()) {
        case QEvent::Paint:
            // The rows are on screen: the rest follows, a few at a time, once this frame is out.
            if (m_finishTimer.isActive() && m_sections->isAncestorOf(static_cast<QWidget*>(watched))) {
                m_finishTimer.stop();
                m_batchTimer.start();
            }
            break;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            finishPendingTiles();
            break;
        default:
            break;
        }
    }
    const QVariant index = watched->property("historyIndex");
    if (index.isValid() && event->type() == QEvent::KeyPress) {
        // The tile's "..." button sits inside it, at its top: Up from the tile reaches it, Down goes back.
        auto* key = static_cast<QKeyEvent*>(event);
        auto* tile = qobject_cast<FocusableTile*>(watched);
        auto* menu = tile ? tile->findChild<FocusableTile*>(QStringLiteral("historyMenu")) : nullptr;
        if (menu && TvKeys::arrowDirection(key) == FocusDirection::up && tile->hasFocus()) {
            DirectionalFocus::focus(menu);
            return true;
        }
        if (menu && TvKeys::arrowDirection(key) == FocusDirection::down && menu->hasFocus()) {
            DirectionalFocus::focus(tile);
            return true;
        }
    }
    if (index.isValid()) {
        const bool menuKey = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Menu;
        if (menuKey || event->type() == QEvent::ContextMenu) {
            const auto& entries = m_state.continueWatching();
            if (index.toInt() < entries.size() && m_actions.showHistorySheet)
                m_actions.showHistorySheet(entries[index.toInt()]);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
