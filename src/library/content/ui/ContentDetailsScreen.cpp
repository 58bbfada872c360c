/*
 * Shows the details page of a film or series in two complete layouts, narrow and wide, kept as the
 * two pages of one stack. Both read from a single ContentDetailsState: each change it reports runs
 * refresh(), which fills only the layout on screen, and a switch of layout refreshes the one that
 * comes up. Buttons and episode rows go the other way, calling the state or spawning its tasks,
 * and their results return through the same change signal. Episode rows are passed around as
 * indexes into the selected season, looked up again at each use.
 */
#include "library/content/ui/ContentDetailsScreen.h"

#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BusySpinner.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/controls/TvScrollArea.h"
#include "core/ui/focus/DirectionalFocus.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/ReadingSide.h"
#include "core/ui/window/WideLayout.h"
#include "downloads/ui/RecordingConsentDialog.h"
#include "enrichment/ui/AdvisoryRow.h"
#include "library/content/ContentTitles.h"
#include "library/content/ui/CastRow.h"
#include "library/content/ui/CoverBackdrop.h"
#include "library/series/EnrichedTexts.h"
#include "library/series/ui/ChipButton.h"
#include "library/series/ui/EpisodeDialogs.h"
#include "library/series/ui/EpisodeListView.h"
#include "platform/Spawn.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString tag = QStringLiteral("details");

// These values are the page indexes of the wide layout's content stack. buildWide() has to insert
// the pages in this same order, or refresh() would show the wrong one.
enum WideContent { episodesPage, spinnerPage, failedPage, nonePage, moviePage };

// Takes the services by value, so the hooks bound to this page go into the state's copy and the
// screen's own m_services stays as it was given.
ContentDetailsState::Services withPageHooks(ContentDetailsState::Services services, QWidget* page)
{
    services.recordingHooks = EpisodeDialogs::withPageHooks(std::move(services.recordingHooks), page);
    return services;
}

QWidget* spinner()
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->addWidget(new BusySpinner(theme().pageSpinner, theme().color.accent), 0, Qt::AlignCenter);
    // Gives the spinner a height of its own in the narrow column, where nothing else would stretch
    // it.
    holder->setMinimumHeight(Theme::px(120));
    return holder;
}

TileStyle playStyle(int height)
{
    // A copy of the theme's button style, so the changes below stay with the Play buttons.
    TileStyle style = theme().primaryButton.withHeight(height);
    style.box.fill = theme().library.play;
    style.label = style.label.withColor(theme().color.white);
    style.iconColor = theme().color.white;
    return style;
}

StyledLabel* label(const TextStyle& style, const QString& name, bool wrap = false)
{
    auto* text = new StyledLabel(QString(), style);
    text->setObjectName(name);
    text->setWordWrap(wrap);
    return text;
}

// Rating, year and a last part side by side, each in its own colour.
QWidget* metaRow(QLabel*& rating, QLabel*& year, QLabel*& tail, const TextStyle& base, const QColor& yearColor,
    const QColor& tailColor)
{
    const Theme& t = theme();
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("detailsMeta"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(t.space.m);
    rating = label(base.withColor(t.library.rating).withWeight(700), QStringLiteral("detailsRating"));
    year = label(base.withColor(yearColor), QStringLiteral("detailsYear"));
    tail = label(base.withColor(tailColor), QStringLiteral("detailsMetaTail"));
    layout->addWidget(rating);
    layout->addWidget(year);
    layout->addWidget(tail);
    layout->addStretch();
    return row;
}

} // namespace

ContentDetailsScreen::ContentDetailsScreen(ContentDetailsArgs args, Services services, QWidget* parent)
    : Page(parent)
    , m_services(std::move(services))
    , m_state(new ContentDetailsState(std::move(args), withPageHooks(m_services.state, this), this))
    , m_layoutWidth(new WideLayout(this))
    , m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("contentDetails"));
    setBackgroundColor(theme().library.detailsScreen);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);
    // The order of these two calls sets the stack's page numbers, 0 for narrow and 1 for wide,
    // which applyLayout() relies on. Both come before the connections, since refresh() expects the
    // widgets to exist.
    buildNarrow();
    buildWide();
    connect(m_state, &ContentDetailsState::changed, this, &ContentDetailsScreen::refresh);
    connect(m_layoutWidth, &WideLayout::wideChanged, this, &ContentDetailsScreen::applyLayout);
    applyLayout();
    alignTexts();
    // Comes last, so that even a change reported at once finds the slots connected and both
    // layouts built.
    m_state->start();
}

bool ContentDetailsScreen::isWideLayout() const
{
    return m_layoutWidth->isWide();
}

// Gives the list of the layout on screen now. The answer changes when the window crosses the wide
// limit, so a caller should ask again and not keep the pointer.
EpisodeListView* ContentDetailsScreen::episodes() const
{
    return isWideLayout() ? m_wide.episodes : m_narrow.episodes;
}

AdvisoryRow* ContentDetailsScreen::advisoryRow() const
{
    return isWideLayout() ? m_wide.advisory : m_narrow.advisory;
}

TvButton* ContentDetailsScreen::playButton() const
{
    return isWideLayout() ? m_wide.play : m_narrow.play;
}

void ContentDetailsScreen::resizeEvent(QResizeEvent* event)
{
    Page::resizeEvent(event);
    // The panel takes 38 % of the page within 280 to 400 pixels: a width of 700 gives 280, 1000
    // gives 380 and 1200 gives 400.
    m_leftPanel->setFixedWidth(std::clamp(int(width() * 0.38), 280, 400));
}

void ContentDetailsScreen::changeEvent(QEvent* event)
{
    Page::changeEvent(event);
    // The reading side can change while the page is open, and the alignment set by the constructor
    // would then be the old one.
    if (event->type() == QEvent::LayoutDirectionChange)
        alignTexts();
}

void ContentDetailsScreen::alignTexts()
{
    alignTextsToReadingSide(*this);
}

void ContentDetailsScreen::applyLayout()
{
    const bool wide = isWideLayout();
    m_stack->setCurrentIndex(wide ? 1 : 0);
    // The layout coming up was not filled while it was hidden, so it may still show an older
    // state.
    refresh();
    // The wide layout is driven from the couch: Play takes the first focus there.
    if (wide && isVisible())
        m_wide.play->setFocus(Qt::OtherFocusReason);
}

void ContentDetailsScreen::buildNarrow()
{
    const Theme& t = theme();
    Layout& n = m_narrow;
    auto* scroll = new TvScrollArea;
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, Theme::px(40));
    column->setSpacing(t.space.m);

    // The header's layout sits on the backdrop itself, so the close button, the title and the row
    // of facts lie over the cover.
    n.backdrop = new CoverBackdrop;
    n.backdrop->setFixedHeight(Theme::px(320));
    n.backdrop->setShade(0.3, 0);
    n.backdrop->setFade(true);
    auto* header = new QVBoxLayout(n.backdrop);
    header->setContentsMargins(Theme::px(20), Theme::px(8), Theme::px(20), Theme::px(12));
    auto* close = new TvButton(t.iconButton, [this] { finish(); });
    close->setObjectName(QStringLiteral("close"));
    close->setIcon(AppIcon::close);
    header->addWidget(close, 0, Qt::AlignLeading | Qt::AlignTop);
    header->addStretch();
    n.title = label(t.text.title.withWeight(800).withColor(t.color.white), QStringLiteral("detailsTitle"), true);
    header->addWidget(n.title);
    QColor faintWhite = t.color.white;
    faintWhite.setAlphaF(0.6);
    // Here the last part of the row carries the genres, in the accent colour. The wide layout puts
    // the running time there and has a genres label of its own.
    n.meta = metaRow(n.rating, n.year, n.metaTail, t.text.label, faintWhite, t.color.accent);
    header->addWidget(n.meta);
    n.advisory = new AdvisoryRow;
    header->addWidget(n.advisory);
    column->addWidget(n.backdrop);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(Theme::px(20), 0, Theme::px(20), 0);
    body->setSpacing(t.space.m);
    n.play = new TvButton(playStyle(48), [this] { spawn(m_state->playItem(), tag); });
    n.play->setObjectName(QStringLiteral("play"));
    n.play->setIcon(AppIcon::play);
    body->addWidget(n.play);
    n.overview = label(t.text.body, QStringLiteral("detailsOverview"), true);
    body->addWidget(n.overview);
    n.director = label(t.text.label, QStringLiteral("detailsDirector"));
    body->addWidget(n.director);
    n.cast = new CastRow;
    // The pages service is optional: without it a press on a cast member does nothing. The
    // arguments are read from the state at the press.
    n.cast->setOnPerson([this](const QString& name) {
        if (m_services.pages)
            m_services.pages->showPersonTitles(this, m_state->args(), name);
    });
    body->addWidget(n.cast);

    n.episodesHeader = new QWidget;
    auto* episodesRow = new QHBoxLayout(n.episodesHeader);
    episodesRow->setContentsMargins(0, 0, 0, 0);
    episodesRow->addWidget(new StyledLabel(QStringLiteral("Episodes"), t.text.heading), 1);
    TileStyle recordStyle = t.secondaryButton.withHeight(34);
    recordStyle.box.frame = t.color.accent;
    recordStyle.box.frameWidth = 1;
    recordStyle.label = recordStyle.label.withColor(t.color.accent);
    auto* recordSeason = new TvButton(recordStyle, [this] { spawn(m_state->recordSeason(), tag); });
    recordSeason->setObjectName(QStringLiteral("recordSeason"));
    recordSeason->setText(QStringLiteral("● Record season"));
    episodesRow->addWidget(recordSeason);
    body->addWidget(n.episodesHeader);
    n.seasonsBar = new QWidget;
    n.chipLayout = new QHBoxLayout(n.seasonsBar);
    n.chipLayout->setContentsMargins(0, 0, 0, 0);
    n.chipLayout->setSpacing(Theme::px(8));
    // The closing stretch keeps the season chips on the leading side. refreshChips() inserts in
    // front of it, so it has to stay the last item.
    n.chipLayout->addStretch();
    body->addWidget(n.seasonsBar);
    n.episodes = new EpisodeListView;
    body->addWidget(n.episodes);
    n.spinner = spinner();
    body->addWidget(n.spinner);
    column->addLayout(body);
    column->addStretch();
    m_stack->addWidget(scroll);

    // The list reports only a row number, and the selected season may have changed since it was
    // drawn. The episodes are therefore fetched again and the row checked before use; a row
    // outside the list is ignored.
    connect(n.episodes, &EpisodeListView::playRequested, this, [this](int row) {
        const EpisodeList episodes = m_state->selectedEpisodes();
        if (row >= 0 && row < episodes.size())
            spawn(m_state->playEpisode(episodes[row]), tag);
    });
    connect(n.episodes, &EpisodeListView::recordRequested, this, [this](int row) {
        const EpisodeList episodes = m_state->selectedEpisodes();
        if (row >= 0 && row < episodes.size())
            spawn(m_state->recordEpisode(episodes[row]), tag);
    });
    connect(n.episodes, &EpisodeListView::menuRequested, this, &ContentDetailsScreen::openMenu);
    // Each list passes its own layout, so the focus goes to a chip that stands above that very
    // list.
    connect(n.episodes, &EpisodeListView::leaveUp, this, [this] { leaveEpisodesUp(m_narrow); });
}

void ContentDetailsScreen::buildWide()
{
    const Theme& t = theme();
    Layout& w = m_wide;
    w.backdrop = new CoverBackdrop;
    w.backdrop->setShade(0.7, 0.85);
    auto* row = new QHBoxLayout(w.backdrop);
    row->setContentsMargins(t.space.xl, t.space.xl, t.space.xl, t.space.l);
    row->setSpacing(t.space.xl);

    auto* left = new QWidget;
    left->setObjectName(QStringLiteral("leftPanel"));
    // Kept because resizeEvent() sets this panel's width from the width of the page.
    m_leftPanel = left;
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(t.space.m);
    // Only the facts scroll. Play and the history button are added to the outer column below, so
    // they stay in view however long the title or the genres get.
    auto* infoScroll = new TvScrollArea;
    infoScroll->setWidgetResizable(true);
    infoScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* info = new QWidget;
    infoScroll->setWidget(info);
    auto* infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(Theme::px(2), Theme::px(2), Theme::px(2), Theme::px(2));
    infoColumn->setSpacing(t.space.m);
    auto* back = new TvButton(t.iconButton, [this] { finish(); });
    back->setObjectName(QStringLiteral("back"));
    back->setIcon(AppIcon::arrowBack);
    infoColumn->addWidget(back, 0, Qt::AlignLeading);
    auto* identity = new QHBoxLayout;
    identity->setSpacing(t.space.m);
    auto* poster = new CoverBackdrop;
    poster->setObjectName(QStringLiteral("poster"));
    poster->setShade(0, 0);
    poster->setPosterForm(8, QStringLiteral("🎬"));
    poster->setFixedSize(Theme::px(90), Theme::px(130));
    identity->addWidget(poster, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Theme::px(6));
    w.title = label(
        t.text.bodyLarge.withSize(16).withWeight(800).withColor(t.color.white), QStringLiteral("detailsTitle"), true);
    texts->addWidget(w.title);
    w.meta = metaRow(w.rating, w.year, w.metaTail, t.text.label.withSize(13), t.color.mutedText, t.color.mutedText);
    texts->addWidget(w.meta);
    w.genres = label(t.text.caption.withColor(t.color.accent), QStringLiteral("detailsGenres"), true);
    texts->addWidget(w.genres);
    w.advisory = new AdvisoryRow;
    texts->addWidget(w.advisory);
    texts->addStretch();
    identity->addLayout(texts, 1);
    infoColumn->addLayout(identity);
    infoColumn->addStretch();
    leftColumn->addWidget(infoScroll, 1);
    w.play = new TvButton(playStyle(40), [this] { spawn(m_state->playItem(), tag); });
    w.play->setObjectName(QStringLiteral("play"));
    w.play->setIcon(AppIcon::play);
    leftColumn->addWidget(w.play);
    TileStyle removeStyle = t.secondaryButton.withHeight(32);
    removeStyle.box.frame = t.library.track;
    removeStyle.box.frameWidth = 1;
    removeStyle.label = t.text.caption;
    auto* remove = new TvButton(removeStyle, [this] {
        // The page closes only when the state reports that the entry was removed; otherwise it
        // stays open.
        if (m_state->removeFromHistory())
            finish();
    });
    remove->setObjectName(QStringLiteral("removeFromHistory"));
    remove->setText(QStringLiteral("Remove from History"));
    leftColumn->addWidget(remove);
    row->addWidget(left);
    // The poster follows the cover chain too.
    connect(m_state, &ContentDetailsState::changed, poster, [this, poster] { poster->setCover(m_state->cover()); });
    // The signal tells only of later changes, so the cover known by now is set by hand.
    poster->setCover(m_state->cover());

    auto* right = new QVBoxLayout;
    right->setSpacing(t.space.m);
    w.seasonsBar = new QWidget;
    w.chipLayout = new QHBoxLayout(w.seasonsBar);
    w.chipLayout->setContentsMargins(Theme::px(2), Theme::px(2), Theme::px(2), Theme::px(2));
    w.chipLayout->setSpacing(Theme::px(8));
    w.chipLayout->addStretch();
    right->addWidget(w.seasonsBar);
    // One area shared by five views, of which refresh() picks exactly one: the episodes, the
    // spinner, the failure with its retry button, the note that there are none, or the film's
    // texts.
    w.content = new QStackedWidget;
    auto* episodesScroll = new TvScrollArea;
    episodesScroll->setWidgetResizable(true);
    auto* episodesHolder = new QWidget;
    auto* episodesColumn = new QVBoxLayout(episodesHolder);
    episodesColumn->setContentsMargins(Theme::px(2), Theme::px(2), Theme::px(2), Theme::px(2));
    w.episodes = new EpisodeListView;
    episodesColumn->addWidget(w.episodes);
    // Takes up the spare height, so a short list stays at the top of the scroll area.
    episodesColumn->addStretch();
    episodesScroll->setWidget(episodesHolder);
    w.content->insertWidget(episodesPage, episodesScroll);
    w.spinner = spinner();
    w.content->insertWidget(spinnerPage, w.spinner);
    auto* failed = new QWidget;
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->addStretch();
    auto* failedText = new StyledLabel(QStringLiteral("Couldn't load episodes"), t.text.body);
    failedText->setObjectName(QStringLiteral("loadFailed"));
    failedColumn->addWidget(failedText, 0, Qt::AlignHCenter);
    auto* retry = new TvButton(t.textButton, [this] { spawn(m_state->retryLoad(), tag); });
    retry->setObjectName(QStringLiteral("retry"));
    retry->setText(QStringLiteral("⟳ Retry"));
    failedColumn->addSpacing(Theme::px(12));
    failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch();
    w.content->insertWidget(failedPage, failed);
    auto* none = new QWidget;
    auto* noneColumn = new QVBoxLayout(none);
    auto* noneText = new StyledLabel(QStringLiteral("No episodes found"), t.text.body);
    noneText->setObjectName(QStringLiteral("noEpisodes"));
    noneColumn->addWidget(noneText, 0, Qt::AlignCenter);
    w.content->insertWidget(nonePage, none);
    // Overview, director and cast live on this page alone, so in the wide layout they give way to
    // the episodes of a series. The narrow layout shows them above its episodes.
    auto* movieScroll = new TvScrollArea;
    movieScroll->setWidgetResizable(true);
    auto* movie = new QWidget;
    auto* movieColumn = new QVBoxLayout(movie);
    movieColumn->setSpacing(t.space.m);
    w.overview = label(t.text.body, QStringLiteral("detailsOverview"), true);
    movieColumn->addWidget(w.overview);
    w.director = label(t.text.label, QStringLiteral("detailsDirector"));
    movieColumn->addWidget(w.director);
    w.cast = new CastRow;
    w.cast->setOnPerson([this](const QString& name) {
        if (m_services.pages)
            m_services.pages->showPersonTitles(this, m_state->args(), name);
    });
    movieColumn->addWidget(w.cast);
    movieColumn->addStretch();
    movieScroll->setWidget(movie);
    w.content->insertWidget(moviePage, movieScroll);
    right->addWidget(w.content, 1);
    row->addLayout(right, 1);
    m_stack->addWidget(w.backdrop);
    w.play->setAutofocus(true);

    connect(w.episodes, &EpisodeListView::playRequested, this, [this](int row) {
        const EpisodeList episodes = m_state->selectedEpisodes();
        if (row >= 0 && row < episodes.size())
            spawn(m_state->playEpisode(episodes[row]), tag);
    });
    connect(w.episodes, &EpisodeListView::recordRequested, this, [this](int row) {
        const EpisodeList episodes = m_state->selectedEpisodes();
        if (row >= 0 && row < episodes.size())
            spawn(m_state->recordEpisode(episodes[row]), tag);
    });
    connect(w.episodes, &EpisodeListView::menuRequested, this, &ContentDetailsScreen::openMenu);
    connect(w.episodes, &EpisodeListView::leaveUp, this, [this] { leaveEpisodesUp(m_wide); });
}

// Sends the focus from the top of the list to the chip of the selected season, not to whichever
// chip happens to lie nearest. Chips are recognised by their text, which is the season's label.
void ContentDetailsScreen::leaveEpisodesUp(Layout& l)
{
    for (const QPointer<ChipButton>& chip : std::as_const(l.chips)) {
        if (chip && m_state->selectedSeason() && chip->text() == *m_state->selectedSeason()) {
            DirectionalFocus::focus(chip);
            return;
        }
    }
    // No chip of the season shown (none drawn yet): whatever lies above, so the list never holds the focus.
    DirectionalFocus::move(this, l.episodes, FocusDirection::up);
}

void ContentDetailsScreen::openMenu(int row)
{
    const EpisodeList episodes = m_state->selectedEpisodes();
    if (row < 0 || row >= episodes.size())
        return;
    // Taken before the menu opens, so the choice applies to the episode it was opened for even if
    // another season is selected in the meantime.
    const QString url = m_state->episodeUrl(episodes[row]);
    // The coroutine gets the page and the URL as parameters, which are copied into its frame.
    // Captures would live in the temporary lambda, which is gone by the time the menu is answered.
    // The page may be closed while the menu waits, so its guarded pointer is tested again after
    // the wait; an empty choice runs nothing.
    spawn(
        [](QPointer<ContentDetailsScreen> self, QString url) -> QCoro::Task<> {
            const QString choice = co_await EpisodeDialogs::askRecordingMenu(self);
            if (self && !choice.isEmpty())
                co_await self->m_state->recordings().runMenuChoice(url, choice);
        }(QPointer<ContentDetailsScreen>(this), url),
        tag);
}

// Fills the visible layout from the state and can be repeated at will. Without enriched data the
// texts that depend on it are emptied, so nothing of an earlier state remains.
void ContentDetailsScreen::refresh()
{
    const bool wide = isWideLayout();
    Layout& l = wide ? m_wide : m_narrow;
    const std::optional<EnrichedTitle>& enriched = m_state->enriched();
    l.backdrop->setCover(m_state->cover());
    l.title->setText(m_state->displayTitle());
    // An empty label is hidden too, or the row's spacing would leave a gap in its place.
    const auto showText = [](QLabel* shown, const QString& text) {
        shown->setText(text);
        shown->setVisible(!text.isEmpty());
    };
    // A rating or year of zero or less counts as unknown and is left out.
    showText(l.rating,
        enriched && enriched->rating > 0 ? QStringLiteral("★ ") + EnrichedTexts::ratingText(*enriched) : QString());
    showText(l.year, enriched && enriched->year > 0 ? EnrichedTexts::yearText(*enriched) : QString());
    QString tail;
    if (enriched)
        tail = wide ? EnrichedTexts::runtimeText(*enriched)
                    : QStringList(enriched->genres.mid(0, 2)).join(QStringLiteral(", "));
    showText(l.metaTail, tail);
    // Asks isHidden(), which tells only what was set on the label itself. isVisible() is also
    // false while a parent is hidden, so a row hidden once would never come back.
    l.meta->setVisible(!l.rating->isHidden() || !l.year->isHidden() || !l.metaTail->isHidden());
    // Only the wide layout creates this label; in the narrow one the pointer is not set.
    if (l.genres) {
        l.genres->setText(enriched ? QStringList(enriched->genres.mid(0, 3)).join(QStringLiteral(" / ")) : QString());
        l.genres->setVisible(!l.genres->text().isEmpty());
    }
    l.advisory->setAdvisory(
        m_state->advisory(), m_state->warningSettings(), enriched ? enriched->certification : QString());
    // The wide button is given the shorter wording: 3,900,000 ms read "Continue 1h 5m" there and
    // "Continue from 1h 5m" in the narrow layout.
    l.play->setText(ContentTitles::playLabel(m_state->args().resumePositionMs, wide));
    const QString overview = enriched && enriched->overview ? *enriched->overview : QString();
    l.overview->setText(overview);
    // The narrow layout drops an empty overview, while the wide one keeps its label in place.
    l.overview->setVisible(!overview.isEmpty() || wide);
    const QString director = enriched ? enriched->director : QString();
    l.director->setText(QStringLiteral("Director: ") + director);
    l.director->setVisible(!director.isEmpty());
    l.cast->setCast(enriched ? enriched->cast : QList<CastMember>());
    l.cast->setVisible(enriched && !enriched->cast.isEmpty());

    refreshChips(l);
    const bool hasSeasons = !m_state->seasons().isEmpty();
    l.seasonsBar->setVisible(hasSeasons);
    const EpisodeList episodes = m_state->selectedEpisodes();
    l.episodes->setRowHeight(wide ? 56 : 64);
    // The list gets a row count and a function that describes one row when asked. That function
    // remembers which layout it serves, as the two show different details.
    l.episodes->setRows(int(episodes.size()), [this, wide](int row) { return rowLook(row, wide); });
    // The list is made as tall as all its rows because the scroll area around it does the
    // scrolling. The hint depends on the row height and the row count, so both have to be set
    // first.
    l.episodes->setFixedHeight(l.episodes->sizeHint().height());
    if (wide) {
        // The order of the tests is the priority. Episodes already there win over loading and
        // failure, so a load still running does not replace them with a spinner. A title with no
        // episodes, no load running, no failure and no series mark keeps the film page.
        int page = moviePage;
        if (!episodes.isEmpty())
            page = episodesPage;
        else if (m_state->loading())
            page = spinnerPage;
        else if (m_state->loadFailed())
            page = failedPage;
        else if (m_state->isSeries())
            page = nonePage;
        l.content->setCurrentIndex(page);
    } else {
        // There is no stack in the narrow layout: header, list and spinner stand below one another
        // and are shown each on its own, so the list and the spinner can be seen together.
        l.episodesHeader->setVisible(hasSeasons);
        l.episodes->setVisible(!episodes.isEmpty());
        l.spinner->setVisible(m_state->loading());
    }
}

// Brings the chips in line with the seasons in two steps: rebuild them if the labels changed, then
// mark the selected one in any case.
void ContentDetailsScreen::refreshChips(Layout& l)
{
    QStringList labels;
    for (const SeasonEpisodes& season : m_state->seasons())
        labels.append(season.label);
    // Most refreshes leave the seasons alone. Keeping the chips then saves the focus and avoids
    // deleting a chip whose own press led to this refresh. Each layout remembers its own labels,
    // so one that was hidden catches up when it is shown.
    if (labels != l.chipLabels) {
        // Deleting a chip also takes it out of the layout, which leaves just the stretch for the
        // inserts below.
        for (const QPointer<ChipButton>& chip : std::as_const(l.chips))
            delete chip.data();
        l.chips.clear();
        l.chipLabels = labels;
        for (const QString& text : std::as_const(labels)) {
            auto* chip = new ChipButton(text, [this, text] { m_state->selectSeason(text); });
            chip->setObjectName(QStringLiteral("season_") + text);
            // With only the stretch present the first chip goes to index 0, the next to index 1,
            // and so on, which keeps the seasons' order.
            l.chipLayout->insertWidget(l.chipLayout->count() - 1, chip);
            l.chips.append(chip);
        }
    }
    for (const QPointer<ChipButton>& chip : std::as_const(l.chips)) {
        // With no season selected, every chip is unmarked.
        if (chip)
            chip->setSelected(m_state->selectedSeason() && chip->text() == *m_state->selectedSeason());
    }
}

// Describes one row for the list. It may be asked for a row that the selected season no longer
// has, and then answers with an empty look.
EpisodeRowLook ContentDetailsScreen::rowLook(int row, bool wide) const
{
    const EpisodeList episodes = m_state->selectedEpisodes();
    EpisodeRowLook look;
    if (row < 0 || row >= episodes.size())
        return look;
    const Episode& episode = episodes[row];
    const ContentDetailsState::EpisodeStatus status = m_state->statusOf(episode);
    auto& recordings = const_cast<ContentDetailsState*>(m_state)->recordings();
    // The look of a row is asked for again and again, so the check for a saved copy is requested
    // only while there is no entry for this URL.
    if (!recordings.hasSavedEntry(status.url))
        recordings.checkSavedCopy(status.url);
    look.number = QString::number(episode.episodeNum);
    look.watched = status.watched;
    look.current = status.current;
    look.title = m_state->episodeTitle(episode);
    // Subtitle, badge and percentage belong to the wide layout alone; narrow rows show the
    // progress only through the bar set further down.
    if (wide) {
        look.subtitle = episode.duration;
        // The current episode gets the badge in place of a percentage. For others the fraction is
        // cut to whole percent, so 0.456 is added to the duration as "45%".
        if (status.current)
            look.nowBadge = true;
        else if (status.partlyWatched)
            look.subtitle += QStringLiteral(" ") + QString::number(int(status.watchFraction * 100)) + u'%';
    }
    // An episode that is neither started nor current gets no value here, so the look keeps its
    // default bar.
    if (status.partlyWatched || status.current)
        look.watchBar = status.watchFraction;
    // A saved copy goes before a running recording, so a row carries one mark at most, and
    // progress is filled in only for a recording.
    if (recordings.isSaved(status.url)) {
        look.trailing = EpisodeRowLook::Trailing::saved;
    } else if (recordings.isRecording(status.url)) {
        look.trailing = EpisodeRowLook::Trailing::recording;
        look.progressText = recordings.progressText(status.url);
        look.recordingFraction = recordings.fraction(status.url);
    }
    return look;
}
