/*
 * Builds the home's film list and hooks it to what opens from it. makeMoviesTab hands the list its
 * data sources and an open callback; picking a film runs that callback, which fills in the details
 * dialog's arguments and services and passes the dialog to showDetails. Playing from the dialog
 * closes it, looks up the resume position and starts the player through the home. The callbacks
 * run after makeMoviesTab has returned, so they hold the screen, the home and the dialog weakly.
 */
#include "shell/ui/MoviesTab.h"

#include "core/stores/WatchHistoryStore.h"
#include "core/ui/window/AppWindow.h"
#include "downloads/DownloadServices.h"
#include "enrichment/ContentAdvisoryClient.h"
#include "enrichment/ContentWarningSettings.h"
#include "enrichment/EnrichmentServices.h"
#include "library/LibraryServices.h"
#include "library/probe/StreamLanguageProbe.h"
#include "library/ui/MovieDetailsScreen.h"
#include "library/ui/MoviesListScreen.h"
#include "platform/Spawn.h"
#include "settings/ParentalControls.h"
#include "settings/ProfileStore.h"
#include "settings/ui/ParentalGate.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/SavedContentPage.h"

#include <QPointer>

#include <memory>

namespace {

const QString logTag = QStringLiteral("movies");

// Takes charge of the dialog: it was made without a parent, so with no window left to show it over
// it has to be deleted here.
QCoro::Task<> showDetails(QPointer<QWidget> over, MovieDetailsScreen* dialog)
{
    AppWindow* window = over ? AppWindow::of(over) : nullptr;
    if (!window) {
        delete dialog;
        co_return;
    }
    QCoro::Task<QVariant> showing = window->showDialog(dialog);
    const QVariant ignored = co_await std::move(showing);
    Q_UNUSED(ignored);
}

// Where a film left unfinished was stopped; a finished one, or one never watched, starts from the beginning.
qint64 resumePositionOf(const WatchHistoryStore& history, const QString& url)
{
    // The first entry with this address decides: one stopped at 90000 ms and not completed gives
    // 90000.
    for (const WatchHistoryEntry& entry : history.loadAll()) {
        if (entry.url == url)
            return entry.completed ? 0 : entry.positionMs;
    }
    return 0;
}

} // namespace

QWidget* makeMoviesTab(HomeScreenState& state)
{
    AppServices& services = state.services();
    QPointer<HomeScreenState> home(&state);
    // The screen is the gate's context; it exists only once constructed.
    auto screenHolder = std::make_shared<QPointer<QWidget>>();
    // The callbacks below keep these plain pointers, so the services must outlive the screen.
    ParentalControls* parental = &services.parental();
    ProfileStore* profiles = &services.profiles();
    EnrichmentServices* enrichment = &services.enrichment();

    MoviesListState::Services movies;
    movies.database = &services.database();
    movies.client = state.client();
    // The kid flag is read at each check, so a change of the active profile counts from the next
    // one.
    movies.gate = [screenHolder, parental, profiles](QString categoryId) {
        return checkCategoryAccess(*screenHolder, *parental, std::move(categoryId), profiles->activeProfile().isKid);
    };
    movies.personCredits = [enrichment](QString name) { return enrichment->personCredits(std::move(name)); };

    // The callbacks' copies of this shared pointer keep the client alive. If it is null, picking a
    // film does nothing.
    std::shared_ptr<PlaylistClient> client = state.client();
    const PlaylistConfig config = state.config();
    auto open = [&services, home, screenHolder, client, config, enrichment](const Movie& movie, bool wide) {
        if (!client)
            return;
        MovieDetailsScreen::Args args;
        args.movie = movie;
        args.wide = wide;
        args.posterWidth = wide ? 120 : 80;
        args.posterHeight = wide ? 180 : 120;
        args.streamUrl = client->movieStreamUrl(movie.streamId, movie.containerExtension);
        args.config = config;
        // With no window to put the page over, openSavedContent keeps its default value.
        if (AppWindow* window = *screenHolder ? AppWindow::of(*screenHolder) : nullptr)
            args.openSavedContent = savedContentOpener(services, *window, config);
        MovieDetailsState::Services details;
        details.enrich = [enrichment](QString title, QString tmdbId) {
            return enrichment->enrichMovie(std::move(title), std::move(tmdbId));
        };
        StreamLanguageProbe* probe = services.library().languageProbe();
        if (probe)
            details.probeLanguages = [probe](QString url) { return probe->probeStreamLanguages(std::move(url)); };
        details.downloads = services.downloads().manager();
        PreferenceStore* preferences = &services.preferences();
        details.warningSettings = [preferences] { return ContentWarningSettings::load(*preferences); };
        if (ContentAdvisoryClient* advisories = enrichment->advisoryClient()) {
            details.advisory = [advisories](std::optional<QString> id, QString title, qint64 tmdbId) {
                return advisories->fetch(std::move(id), std::move(title), tmdbId);
            };
        }
        auto* dialog = new MovieDetailsScreen(args, details);
        // The play action can find its dialog already gone, and the weak pointer is how it
        // notices.
        QPointer<MovieDetailsScreen> dialogGuard(dialog);
        const QString url = args.streamUrl;
        WatchHistoryStore* history = &services.watchHistory();
        dialog->setPlayAction([home, dialogGuard, movie, url, config, client, history] {
            if (dialogGuard)
                closeDialog(dialogGuard);
            if (!home)
                return;
            PlayerScreenArgs player;
            player.title = movie.name;
            player.url = url;
            // Read when play is pressed, so progress saved since the dialog opened counts.
            player.resumePositionMs = resumePositionOf(*history, url);
            player.config = config;
            player.icon = movie.icon;
            player.client = client;
            spawn(home->playChannel(std::move(player)), logTag);
        });
        spawn(showDetails(*screenHolder, dialog), logTag);
    };
    // The gate and the opener share one holder, so filling it after construction reaches both; it
    // reads null again once the screen is destroyed.
    auto* screen = new MoviesListScreen(movies, open);
    *screenHolder = screen;
    return screen;
}
