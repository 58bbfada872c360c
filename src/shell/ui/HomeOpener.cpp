/*
 * Turns a request from the home into a page on the window's navigator. makeHomeOpener packs the
 * services, the window and the context into a function; each call of it runs openOver, which lets
 * createPage choose the page by the type held in the request, pushes it and waits until it closes.
 * The search page gets callbacks that go through openOver again, so its hits stack on top of it.
 * The result is false when no page could be made and true once an opened page has closed.
 */
#include "shell/ui/HomeOpener.h"

#include "shell/ui/ComingSoonPage.h"

#include "core/log/AppLog.h"
#include "core/ui/AppWindow.h"
#include "enrichment/EnrichmentServices.h"
#include "library/LibraryServices.h"
#include "library/ui/SearchScreen.h"
#include "platform/AppException.h"
#include "platform/Spawn.h"
#include "playback/ui/PlayerScreen.h"
#include "settings/ui/SettingsHost.h"
#include "settings/ui/SettingsScreen.h"
#include "shell/services/AppServices.h"
#include "shell/services/AppVersion.h"

#include <QPointer>

namespace {

// What the home's header opens its pages with besides the services: where the settings reach the root, and the
// home whose account information they show.
struct OpenerContext
{
    // A plain pointer, so the host must outlive the opener and the pages opened with it.
    SettingsHost* settingsHost = nullptr;
    // Turns null when the home is destroyed, which createSettingsPage checks before it reads from
    // it.
    QPointer<HomeScreenState> home;
};

// Declared ahead because the calls form a circle: openOver calls createPage, which calls
// createSearchPage, whose callbacks call openOver.
QCoro::Task<bool> openOver(
    AppServices* services, QPointer<AppWindow> window, OpenerContext context, HomeOpenRequest request);

// Reads the home's configuration and account at the moment of opening. Returns null when the home
// is gone or there is no settings host, and openOver then reports false.
QWidget* createSettingsPage(AppServices& services, const OpenerContext& context)
{
    if (!context.home || !context.settingsHost)
        return nullptr;
    SettingsScreenArgs args;
    args.config = context.home->config();
    args.account = context.home->account();
    args.versionName = appVersionName();
    args.versionChanges = appVersionChanges();
    SettingsScreenServices settings;
    settings.preferences = &services.preferences();
    settings.profiles = &services.profiles();
    settings.parental = &services.parental();
    settings.clock = &services.clock();
    settings.enrichment = &services.enrichment();
    settings.root = context.settingsHost;
    settings.database = &services.database();
    return new SettingsScreen(std::move(args), settings, *context.settingsHost);
}

// The search screen: its hits open the player or a details page over it, as the home's own rows do.
QWidget* createSearchPage(
    AppServices& services, AppWindow& window, const OpenerContext& context, SearchScreenRequest request)
{
    // The callbacks below run long after this function has returned, so they hold a plain pointer
    // to the services, which must outlive the screen, and a QPointer to the window, which openOver
    // tests.
    AppServices* owner = &services;
    QPointer<AppWindow> target(&window);
    EnrichmentServices* enrichment = &services.enrichment();
    SearchScreen::Services search;
    search.client = request.client;
    search.config = request.config;
    search.state.database = &services.database();
    search.state.search = services.library().catalogSearch();
    search.state.cachedAdvisory
        = [enrichment](const QString& title) { return enrichment->cachedAdvisoryForTitle(title); };
    search.state.clock = &services.clock();
    search.preloadAdvisories = [enrichment] { enrichment->preloadAdvisoryCache(); };
    // The hit is wrapped in a HomeOpenRequest, so createPage treats it just like one from the
    // home's rows.
    search.playLive = [owner, target, context](PlayerScreenArgs args) {
        spawn(openOver(owner, target, context, HomeOpenRequest(std::move(args))), QStringLiteral("search"));
    };
    search.openDetails = [owner, target, context](ContentDetailsArgs args) {
        spawn(openOver(owner, target, context, HomeOpenRequest(std::move(args))), QStringLiteral("search"));
    };
    return new SearchScreen(std::move(search));
}

// Null, with the reason shown or logged, when there is nothing to open.
QWidget* createPage(AppServices& services, AppWindow& window, const OpenerContext& context, HomeOpenRequest request)
{
    // get_if gives null unless the request holds that type, so the first branch that matches takes
    // the request and moves its contents out.
    if (auto* search = std::get_if<SearchScreenRequest>(&request))
        return createSearchPage(services, window, context, std::move(*search));
    if (auto* placeholder = std::get_if<HomePlaceholder>(&request)) {
        switch (*placeholder) {
        case HomePlaceholder::savedContent:
            return new ComingSoonPage(QStringLiteral("Saved content"));
        case HomePlaceholder::settings:
            return createSettingsPage(services, context);
        }
    }
    if (auto* player = std::get_if<PlayerScreenArgs>(&request)) {
        // Building the player may throw. The message goes to a snackbar and the null return keeps
        // openOver from pushing anything.
        try {
            return new PlayerScreen(std::move(*player), services.playerScreenServices());
        } catch (const std::exception& error) {
            spawn(window.showSnackbar(AppException::messageOf(error)), QStringLiteral("home"));
            return nullptr;
        }
    }
    // Reached when no branch above returned, so the request must hold ContentDetailsArgs here;
    // with another type std::get would throw.
    QWidget* details = services.library().createContentDetailsScreen(std::get<ContentDetailsArgs>(request));
    if (!details)
        AppLog::log(QStringLiteral("home"), QStringLiteral("no details page to open"));
    return details;
}

// A plain function rather than a coroutine lambda: the opener may be dropped while a page is open, and a
// lambda's captures would go with it.
QCoro::Task<bool> openOver(
    AppServices* services, QPointer<AppWindow> window, OpenerContext context, HomeOpenRequest request)
{
    // The window may have closed between the tap and this call.
    if (!window)
        co_return false;
    QWidget* page = createPage(*services, *window, context, std::move(request));
    if (!page)
        co_return false;
    auto showing = window->navigator().push(page);
    // Suspends until the page closes. Nothing after this point touches the page, the window or the
    // services, so they may be gone by then.
    co_await std::move(showing);
    co_return true;
}

} // namespace

// Both the host and the home are kept by address: the host as a plain pointer, the home as a
// QPointer that notices its end.
HomeScreenState::Opener makeHomeOpener(
    AppServices& services, AppWindow& window, SettingsHost& settingsHost, HomeScreenState& home)
{
    QPointer<AppWindow> target(&window);
    AppServices* owner = &services;
    const OpenerContext context { &settingsHost, &home };
    return [owner, target, context](
               HomeOpenRequest request) { return openOver(owner, target, context, std::move(request)); };
}
