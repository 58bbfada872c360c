/*
 * Builds the widgets of a series page once, then refills them from the page's state whenever that
 * state reports a change. The widgets keep no series data of their own: rebuild() copies the texts
 * over, and the episode list asks rowLook() for each row it needs. Input goes the other way, from
 * buttons, season chips and list signals into calls on the state, the asynchronous ones started
 * through spawn(). The resulting change signal brings control back to rebuild(). The connections
 * are made before the state is started, so its first change is not missed.
 */
#include "library/series/ui/SeriesDetailsScreen.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BusySpinner.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/controls/TvScrollArea.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/WideLayout.h"
#include "downloads/ui/RecordingConsentDialog.h"
#include "library/series/EnrichedTexts.h"
#include "library/series/SeriesSort.h"
#include "library/series/ui/ChipButton.h"
#include "library/series/ui/EpisodeDialogs.h"
#include "library/series/ui/EpisodeListView.h"
#include "library/series/ui/SeriesHeader.h"
#include "platform/Spawn.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString tag = QStringLiteral("series");

// The page's own dialogs and snackbar stand in for hooks its opener left empty.
SeriesDetailsState::Services withPageHooks(SeriesDetailsState::Services services, QWidget* page)
{
    services.recordingHooks = EpisodeDialogs::withPageHooks(std::move(services.recordingHooks), page);
    return services;
}

// What the header's year shows of a provider's release date, which comes as "2019-05-01", "01/05/2019",
// "May 1, 2019" or "2019": its year, or the text as given when it names none.
QString releaseYearOf(const QString& releaseDate)
{
    // The look-around parts demand a run of exactly four digits, from 1900 to 2099. "01/05/2019"
    // gives 2019, while "20190501" has no such run and is shown whole, and an empty date stays
    // empty.
    static const QRegularExpression year(QStringLiteral("(?<![0-9])(19[0-9]{2}|20[0-9]{2})(?![0-9])"));
    const QRegularExpressionMatch match = year.match(releaseDate);
    return match.hasMatch() ? match.captured(1) : releaseDate;
}

} // namespace

SeriesDetailsScreen::SeriesDetailsScreen(
    Series series, PlaylistConfig config, SeriesDetailsState::Services services, QWidget* parent)
    : Page(parent)
    , m_state(
          new SeriesDetailsState(std::move(series), std::move(config), withPageHooks(std::move(services), this), this))
    , m_layoutWidth(new WideLayout(this))
{
    setObjectName(QStringLiteral("seriesDetails"));
    const Theme& t = theme();
    setBackgroundColor(t.library.detailsScreen);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new TvScrollArea;
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, t.space.xl);
    column->setSpacing(t.space.m);

    m_header = new SeriesHeader;
    column->addWidget(m_header);
    m_back = new TvButton(
        t.iconButton, [this] { finish(); }, m_header);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setIcon(AppIcon::arrowBack);
    m_header->setCornerControl(m_back, t.space.l);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(t.space.xl, 0, t.space.xl, 0);
    texts->setSpacing(t.space.s);
    m_plot = new StyledLabel(QString(), t.text.body);
    m_plot->setObjectName(QStringLiteral("seriesPlot"));
    m_plot->setWordWrap(true);
    texts->addWidget(m_plot);
    m_director = new StyledLabel(QString(), t.text.label);
    m_director->setObjectName(QStringLiteral("seriesDirector"));
    texts->addWidget(m_director);
    m_cast = new StyledLabel(QString(), t.text.label);
    m_cast->setObjectName(QStringLiteral("seriesCast"));
    m_cast->setWordWrap(true);
    // Caps the wrapped cast at two lines plus four pixels: with a line spacing of 20 the label
    // grows to 44 at most, and a longer cast is cut off there.
    m_cast->setMaximumHeight(m_cast->fontMetrics().lineSpacing() * 2 + 4);
    texts->addWidget(m_cast);

    m_chipBar = new QWidget;
    auto* chipRow = new QHBoxLayout(m_chipBar);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(t.space.s);
    // Only the chips sit in this scroll area. The record button is added beside it, so it stays in
    // view however many seasons there are.
    auto* chipScroll = new TvScrollArea;
    chipScroll->setWidgetResizable(true);
    chipScroll->setFixedHeight(Theme::px(48));
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* chipHolder = new QWidget;
    m_chipLayout = new QHBoxLayout(chipHolder);
    m_chipLayout->setContentsMargins(Theme::px(2), Theme::px(4), Theme::px(2), Theme::px(4));
    m_chipLayout->setSpacing(t.space.s);
    // The stretch must stay the last item: it keeps the chips together at the leading edge, and
    // rebuildChips() inserts each new chip just before it.
    m_chipLayout->addStretch();
    chipScroll->setWidget(chipHolder);
    chipRow->addWidget(chipScroll, 1);
    m_recordSeason = new TvButton(t.secondaryButton.withHeight(36), [this] { spawn(m_state->recordSeason(), tag); });
    m_recordSeason->setObjectName(QStringLiteral("recordSeason"));
    m_recordSeason->setText(QStringLiteral("● Record season"));
    chipRow->addWidget(m_recordSeason);
    texts->addWidget(m_chipBar);

    m_body = new QStackedWidget;
    auto* spinnerHolder = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerHolder);
    spinnerLayout->addWidget(new BusySpinner(t.pageSpinner, t.color.accent), 0, Qt::AlignCenter);
    spinnerHolder->setMinimumHeight(Theme::px(160));
    // The order of adding matters: the spinner becomes index 0 and the list index 1, the numbers
    // rebuild() switches between.
    m_body->addWidget(spinnerHolder);
    m_episodes = new EpisodeListView;
    m_body->addWidget(m_episodes);
    texts->addWidget(m_body);
    column->addLayout(texts);
    column->addStretch();

    connect(
        m_episodes, &EpisodeListView::playRequested, this, [this](int row) { spawn(m_state->playEpisode(row), tag); });
    connect(m_episodes, &EpisodeListView::recordRequested, this,
        [this](int row) { spawn(m_state->recordEpisode(row), tag); });
    connect(m_episodes, &EpisodeListView::menuRequested, this, [this](int row) {
        const EpisodeList episodes = m_state->selectedEpisodes();
        if (row < 0 || row >= episodes.size())
            return;
        // Resolved before the menu opens, so the choice applies to the episode it was opened for
        // even if another season is selected meanwhile.
        const QString url = m_state->episodeUrl(episodes[row]);
        // The lambda captures nothing because the closure is gone once this statement ends, while
        // the coroutine may still be suspended. Parameters are copied into the coroutine's own
        // frame and survive.
        spawn(
            [](QPointer<SeriesDetailsScreen> self, QString url) -> QCoro::Task<> {
                const QString choice = co_await EpisodeDialogs::askRecordingMenu(self);
                // The page may have been destroyed while the menu was open, which leaves the
                // pointer null. An empty choice does nothing.
                if (self && !choice.isEmpty())
                    co_await self->m_state->recordings().runMenuChoice(url, choice);
            }(QPointer<SeriesDetailsScreen>(this), url),
            tag);
    });
    // Focus goes to the chip of the selected season rather than the nearest one, and to the back
    // button when no chip matches.
    connect(m_episodes, &EpisodeListView::leaveUp, this, [this] {
        for (const QPointer<ChipButton>& chip : std::as_const(m_chips)) {
            if (chip && m_state->selectedSeason() && chip->text() == *m_state->selectedSeason()) {
                chip->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        m_back->setFocus(Qt::OtherFocusReason);
    });
    connect(m_state, &SeriesDetailsState::changed, this, &SeriesDetailsScreen::rebuild);
    connect(m_layoutWidth, &WideLayout::wideChanged, this, [this](bool wide) {
        m_header->setWide(wide);
        rebuild();
    });
    // Sets the starting layout; the connection above handles later changes.
    m_header->setWide(m_layoutWidth->isWide());
    m_back->setAutofocus(true);
    // Shows what the series already carries before start() is called, so the page is not blank
    // while the rest loads.
    rebuild();
    m_state->start();
}

// Safe to call repeatedly, as it sets every text and visibility anew. Enriched values are
// preferred field by field, so a missing one falls back to the provider's value without discarding
// the others.
void SeriesDetailsScreen::rebuild()
{
    const Series& series = m_state->series();
    const std::optional<EnrichedTitle>& enriched = m_state->enriched();
    // value(0) yields an empty string when there are no backdrops, where plain indexing would be
    // out of range.
    m_header->setArtwork(series.backdropPaths.value(0), series.cover);
    m_header->title()->setText(m_state->cleanTitle());
    // An enriched rating is written as text with its own star, so the header gets -1 for its
    // stars. Otherwise the provider's rating sets both stars and text, with an empty string or "0"
    // counting as unrated.
    if (enriched && enriched->rating > 0) {
        QString rating = QStringLiteral("★ ") + EnrichedTexts::ratingText(*enriched) + QStringLiteral("/10");
        if (enriched->voteCount > 0)
            rating += QStringLiteral("  ") + EnrichedTexts::votesText(*enriched) + QStringLiteral(" votes");
        m_header->rating()->setText(rating);
        m_header->setStars(-1);
    } else if (!series.rating.isEmpty() && series.rating != QStringLiteral("0")) {
        m_header->setStars(SeriesSort::ratingValue(series.rating));
        m_header->rating()->setText(series.rating);
    } else {
        m_header->setStars(-1);
        m_header->rating()->clear();
    }
    m_header->genres()->setText(enriched && !enriched->genres.isEmpty()
            ? QStringList(enriched->genres.mid(0, 3)).join(QStringLiteral(", "))
            : series.genre);
    m_header->year()->setText(
        enriched && enriched->year >= 1 ? EnrichedTexts::yearText(*enriched) : releaseYearOf(series.releaseDate));
    // An overview that is present but empty also falls back, so it cannot hide the provider's
    // plot.
    const QString plot
        = enriched && enriched->overview && !enriched->overview->isEmpty() ? *enriched->overview : series.plot;
    m_plot->setText(plot);
    m_plot->setVisible(!plot.isEmpty());
    const QString director = enriched && !enriched->director.isEmpty() ? enriched->director : series.director;
    const QString castSummary = enriched ? EnrichedTexts::castSummary(*enriched) : QString();
    const QString cast = castSummary.isEmpty() ? series.cast : castSummary;
    m_director->setText(QStringLiteral("Director: ") + director);
    m_director->setVisible(!director.isEmpty());
    m_cast->setText(QStringLiteral("Cast: ") + cast);
    m_cast->setVisible(!cast.isEmpty());
    rebuildChips();
    m_chipBar->setVisible(!m_state->seasons().isEmpty());
    // With loading finished and no episodes the whole area is hidden; during loading it shows the
    // spinner even if episodes are already there.
    m_body->setVisible(m_state->loading() || !m_state->selectedEpisodes().isEmpty());
    m_body->setCurrentIndex(m_state->loading() ? 0 : 1);
    const EpisodeList episodes = m_state->selectedEpisodes();
    m_episodes->setRowHeight(m_layoutWidth->isWide() ? 60 : 64);
    m_episodes->setRows(int(episodes.size()), [this](int row) { return rowLook(row); });
    // Comes after the row height and row count are set, since the size hint depends on them.
    m_episodes->setFixedHeight(m_episodes->sizeHint().height());
}

void SeriesDetailsScreen::rebuildChips()
{
    QStringList labels;
    for (const SeasonEpisodes& season : m_state->seasons())
        labels.append(season.label);
    // Chips are replaced only when the labels differ. A refresh for another reason keeps the
    // buttons and their focus, and a chip whose click leads to a rebuild is not deleted while its
    // own handler runs.
    if (labels != m_chipLabels) {
        for (const QPointer<ChipButton>& chip : std::as_const(m_chips))
            delete chip.data();
        m_chips.clear();
        m_chipLabels = labels;
        for (const QString& label : std::as_const(labels)) {
            auto* chip = new ChipButton(label, [this, label] { m_state->selectSeason(label); });
            chip->setObjectName(QStringLiteral("season_") + label);
            // count() includes the stretch: the first chip goes in at index 0, the third at index
            // 2.
            m_chipLayout->insertWidget(m_chipLayout->count() - 1, chip);
            m_chips.append(chip);
        }
    }
    // Runs even when the chips were kept, because the selected season can change while the labels
    // do not.
    for (const QPointer<ChipButton>& chip : std::as_const(m_chips)) {
        if (chip)
            chip->setSelected(m_state->selectedSeason() && chip->text() == *m_state->selectedSeason());
    }
}

EpisodeRowLook SeriesDetailsScreen::rowLook(int row) const
{
    const EpisodeList episodes = m_state->selectedEpisodes();
    // The current mark, the "NOW" badge and the watch bar keep their defaults here, so this page
    // shows none of them.
    EpisodeRowLook look;
    if (row < 0 || row >= episodes.size())
        return look;
    const Episode& episode = episodes[row];
    const QString url = m_state->episodeUrl(episode);
    auto& recordings = const_cast<SeriesDetailsState*>(m_state)->recordings();
    // Rows are asked for repeatedly, so the check is requested only while no entry is held for the
    // URL.
    if (!recordings.hasSavedEntry(url))
        recordings.checkSavedCopy(url);
    look.number = QString::number(episode.episodeNum);
    look.watched = m_state->isWatched(url);
    look.title
        = episode.title.isEmpty() ? QStringLiteral("Episode ") + QString::number(episode.episodeNum) : episode.title;
    look.subtitle = episode.duration;
    // A saved copy takes precedence over a running recording. With neither, the default record
    // control stays and the progress fields are left unset.
    if (recordings.isSaved(url)) {
        look.trailing = EpisodeRowLook::Trailing::saved;
    } else if (recordings.isRecording(url)) {
        look.trailing = EpisodeRowLook::Trailing::recording;
        look.progressText = recordings.progressText(url);
        look.recordingFraction = recordings.fraction(url);
    }
    return look;
}
