/*
 * Supplies the library with a function that builds a details page and connects it to the program's
 * services. From such a page, playing goes through playOver, which pushes a player on the window's
 * navigator, and a cast member's name goes through showPersonTitles, whose movies open further
 * details pages. The callbacks run long after the installing call has returned, so they hold the
 * window through a QPointer and copy the page's arguments. The services are held by plain pointer
 * and must outlive every page made here.
 */
#include "shell/ui/ContentDetailsFactory.h"

#include "core/catalog/CatalogNameRules.h"
#include "core/sources/PlaylistClient.h"
#include "core/ui/window/AppWindow.h"
#include "downloads/DownloadServices.h"
#include "enrichment/EnrichmentServices.h"
#include "library/LibraryServices.h"
#include "library/content/ui/ContentDetailsScreen.h"
#include "library/search/CatalogSearch.h"
#include "library/ui/PersonTitlesSheet.h"
#include "platform/AppException.h"
#include "platform/Spawn.h"
#include "playback/ui/PlayerScreen.h"
#include "shell/services/AppServices.h"

#include <QPointer>

namespace {

// A plain coroutine: the factory's captures may be gone while a player is open.
QCoro::Task<> playOver(AppServices* services, QPointer<AppWindow> window, PlayerScreenArgs args)
{
    if (!window)
        co_return;
    PlayerScreen* player = nullptr;
    try {
        // Building the player can throw; the user then gets the error as a snackbar and nothing is
        // pushed.
        player = new PlayerScreen(std::move(args), services->playerScreenServices());
    } catch (const std::exception& error) {
        // Spawned rather than awaited, because C++ does not allow co_await inside a catch handler.
        spawn(window->showSnackbar(AppException::messageOf(error)), QStringLiteral("details"));
        co_return;
    }
    co_await window->navigator().push(player);
}

// Takes over the page: it is pushed, or deleted here when the window has gone, since nobody else
// would free it.
QCoro::Task<> pushOver(QPointer<AppWindow> window, QWidget* page)
{
    if (!window) {
        delete page;
        co_return;
    }
    co_await window->navigator().push(page);
}

// A cast member's catalog movies; a movie opens its own details page over the one it was found from.
void showPersonTitles(
    AppServices* owner, QPointer<AppWindow> window, const ContentDetailsArgs& from, QWidget* page, const QString& name)
{
    PersonTitlesServices person;
    person.personCredits = [owner](QString who) { return owner->enrichment().personCredits(std::move(who)); };
    CatalogSearch* search = owner->library().catalogSearch();
    // Without a catalog search there is no credit index, and the sheet is given null.
    person.index = search ? &search->creditIndex() : nullptr;
    // Client and configuration are copied because openMovie runs when a movie is chosen, when the
    // arguments behind the reference may no longer exist.
    std::shared_ptr<PlaylistClient> client = from.client;
    const PlaylistConfig config = from.config;
    person.openMovie = [owner, window, client, config](const Movie& movie) {
        ContentDetailsArgs args;
        // The title shown goes through the name rules, while rawName below keeps the name as the
        // playlist gave it.
        args.title = applyNameRules(movie.name);
        // Without a client the page still opens, with an empty stream address.
        args.streamUrl = client ? client->movieStreamUrl(movie.streamId, movie.containerExtension) : QString();
        args.coverUrl = movie.icon;
        args.config = config;
        args.client = client;
        args.rawName = movie.name;
        // The library may return no page, in which case choosing the movie does nothing.
        if (QWidget* next = owner->library().createContentDetailsScreen(args))
            spawn(pushOver(window, next), QStringLiteral("details"));
    };
    spawn(showPersonTitlesInCatalog(page, name, std::move(person)), QStringLiteral("details"));
}

} // namespace

void installContentDetailsFactory(AppServices& services, AppWindow& window)
{
    AppServices* owner = &services;
    QPointer<AppWindow> target(&window);
    // Runs once for each page, so the clients and the download manager are those the services hold
    // at that moment, not those of the time of installing.
    services.library().setContentDetailsFactory([owner, target](const ContentDetailsArgs& args) -> QWidget* {
        ContentDetailsScreen::Services details;
        details.state.database = &owner->database();
        details.state.enrichment = owner->enrichment().titleClient();
        details.state.advisories = owner->enrichment().advisoryClient();
        details.state.preferences = &owner->preferences();
        details.state.history = &owner->watchHistory();
        details.state.downloads = owner->downloads().manager();
        details.state.clock = &owner->clock();
        details.state.play
            = [owner, target](PlayerScreenArgs player) { return playOver(owner, target, std::move(player)); };
        details.showPersonTitles
            = [owner, target, args](QWidget* page, QString name) { showPersonTitles(owner, target, args, page, name); };
        return new ContentDetailsScreen(args, std::move(details));
    });
}
