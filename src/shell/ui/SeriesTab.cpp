#include "shell/ui/SeriesTab.h"

#include "downloads/DownloadServices.h"
#include "enrichment/AppEnrichmentServices.h"
#include "library/series/ui/SeriesListScreen.h"
#include "settings/ProfileStore.h"
#include "settings/ui/ParentalGate.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"

#include <QPointer>

namespace {

// Plain coroutines rather than coroutine lambdas: the state may drop a hook while a call is still running, and a
// lambda's captures would go with it.
QCoro::Task<bool> passGate(QPointer<QWidget> context, ParentalControls* parental, ProfileStore* profiles, QString id)
{
    if (!context)
        co_return false;
    co_return co_await checkCategoryAccess(context, *parental, std::move(id), profiles->activeProfile().isKid);
}

QCoro::Task<> playThroughHome(QPointer<HomeScreenState> home, PlayerScreenArgs args)
{
    if (home)
        co_await home->playChannel(std::move(args));
}

} // namespace

QWidget* makeSeriesTab(HomeScreenState& state)
{
    AppServices& services = state.services();
    QPointer<HomeScreenState> home(&state);
    auto context = std::make_shared<QPointer<QWidget>>();
    ParentalControls* parental = &services.parental();
    ProfileStore* profiles = &services.profiles();

    SeriesListScreen::Services tab;
    tab.list.database = &services.database();
    tab.list.client = state.client();
    tab.list.checkAccess
        = [context, parental, profiles](QString id) { return passGate(*context, parental, profiles, std::move(id)); };
    tab.details.client = state.client();
    tab.details.history = &services.watchHistory();
    tab.details.downloads = services.downloads().manager();
    if (auto* enrichment = dynamic_cast<AppEnrichmentServices*>(&services.enrichment()))
        tab.details.enrichment = &enrichment->titles();
    tab.details.play = [home](PlayerScreenArgs args) { return playThroughHome(home, std::move(args)); };
    tab.config = state.config();
    auto* screen = new SeriesListScreen(std::move(tab), true);
    *context = screen;
    return screen;
}
