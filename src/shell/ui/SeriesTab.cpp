#include "shell/ui/SeriesTab.h"

#include "downloads/DownloadServices.h"
#include "enrichment/AppEnrichmentServices.h"
#include "library/LibraryServices.h"
#include "library/series/ui/SeriesListScreen.h"
#include "settings/ParentalControls.h"
#include "settings/ProfileStore.h"
#include "settings/ui/ParentalGate.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"

#include <QPointer>

#include <memory>

namespace {

// A plain coroutine rather than a coroutine lambda: the details page may drop its hook while an episode is still
// playing, and a lambda's captures would go with it.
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
    // The screen is the gate's context; it exists only once constructed.
    auto screenHolder = std::make_shared<QPointer<QWidget>>();
    ParentalControls* parental = &services.parental();
    ProfileStore* profiles = &services.profiles();

    SeriesListScreen::Services tab;
    tab.list.database = &services.database();
    tab.list.client = state.client();
    tab.list.search = services.library().catalogSearch();
    tab.list.checkAccess = [screenHolder, parental, profiles](QString categoryId) {
        return checkCategoryAccess(*screenHolder, *parental, std::move(categoryId), profiles->activeProfile().isKid);
    };
    tab.details.client = state.client();
    tab.details.history = &services.watchHistory();
    tab.details.downloads = services.downloads().manager();
    // Only the working enrichment has a client; without it the details show the provider's texts.
    if (auto* enrichment = dynamic_cast<AppEnrichmentServices*>(&services.enrichment()))
        tab.details.enrichment = &enrichment->titles();
    tab.details.play = [home](PlayerScreenArgs args) { return playThroughHome(home, std::move(args)); };
    tab.config = state.config();
    auto* screen = new SeriesListScreen(std::move(tab), true);
    *screenHolder = screen;
    return screen;
}
