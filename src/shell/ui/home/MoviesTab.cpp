/*
 * Wires the movie list to the home's services and defines what opening and playing a movie do. The
 * list screen gets its catalog, gate and person lookup up front, and calls the open function with
 * the chosen movie. That function builds a details dialog and shows it in a spawned task, and the
 * dialog's Play action closes it and starts the player through the home. Since these callbacks can
 * run long after the tab was built, the home, the screen and the dialog are held by guarded
 * pointers.
 */
#include "shell/ui/home/MoviesTab.h"

#include "core/stores/WatchHistoryStore.h"
#include "core/ui/window/AppWindow.h"
#include "downloads/DownloadServices.h"
#include "enrichment/ContentWarningSettings.h"
#include "enrichment/EnrichmentServices.h"
#include "library/LibraryServices.h"
#include "library/probe/StreamLanguageProbe.h"
#include "library/ui/MovieDetailsScreen.h"
#include "library/ui/MoviesListScreen.h"
#include "platform/Spawn.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/home/ParentalCategoryGate.h"

#include <QPointer>

#include <memory>

namespace {

const QString logTag = QStringLiteral("movies");

// Takes over the dialog: with no window to show it in, it is deleted here, as nothing else would
// own it. Otherwise the task waits until the dialog closes and drops its result.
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
    // The first entry with this address decides; later ones are not looked at.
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
    // The screen is the details dialogs' context; it exists only once constructed.
    auto screenHolder = std::make_shared<QPointer<QWidget>>();
    EnrichmentServices* enrichment = &services.enrichment();

    MoviesListState::Services movies;
    movies.lists = state.catalogLists();
    // The list's services need the gate before the screen exists, so it starts without a parent
    // and gets one from attachTo below.
    auto* gate = new ParentalCategoryGate(services.parental(), services.profiles());
    movies.gate = gate;
    movies.personCredits = [enrichment](QString name) { return enrichment->personCredits(std::move(name)); };

    // Client and config are taken once, when the tab is built, and the callbacks keep these
    // copies. With no client, opening a movie does nothing.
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
        if (HomePageOpener* pages = home ? home->opener() : nullptr)
            args.openSavedContent = pages->savedContentAction(config);
        MovieDetailsState::Services details;
        details.enrichment = enrichment;
        details.languages = services.library().languageProbe();
        details.downloads = services.downloads().manager();
        // Loaded at each opening, so a dialog opened after a settings change uses the new values.
        details.warningSettings = ContentWarningSettings::load(services.preferences());
        auto* dialog = new MovieDetailsScreen(args, details);
        QPointer<MovieDetailsScreen> dialogGuard(dialog);
        const QString url = args.streamUrl;
        WatchHistoryStore* history = &services.watchHistory();
        // The action is stored in the dialog it closes, so it refers to it through a guard. If the
        // home has gone, the dialog still closes but nothing plays.
        dialog->setPlayAction([home, dialogGuard, movie, url, config, client, history] {
            if (dialogGuard)
                closeDialog(dialogGuard);
            if (!home)
                return;
            PlayerScreenArgs player;
            player.title = movie.name;
            player.url = url;
            // Read when Play is pressed, not when the dialog opens, so progress saved in between
            // counts.
            player.resumePositionMs = resumePositionOf(*history, url);
            player.config = config;
            player.icon = movie.icon;
            player.client = client;
            spawn(home->playChannel(std::move(player)), logTag);
        });
        spawn(showDetails(*screenHolder, dialog), logTag);
    };
    auto* screen = new MoviesListScreen(movies, open);
    *screenHolder = screen;
    // Makes the screen the gate's parent, so the gate is deleted with it.
    gate->attachTo(screen);
    return screen;
}
