#include "shell/ui/home/SeriesTab.h"

#include "downloads/DownloadServices.h"
#include "enrichment/AppEnrichmentServices.h"
#include "library/LibraryServices.h"
#include "library/series/ui/SeriesListScreen.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/home/HomePlayer.h"
#include "shell/ui/home/ParentalCategoryGate.h"

QWidget* makeSeriesTab(HomeScreenState& state)
{
    AppServices& services = state.services();

    SeriesListScreen::Services tab;
    tab.list.lists = state.catalogLists();
    tab.list.search = services.library().catalogSearch();
    auto* gate = new ParentalCategoryGate(services.parental(), services.profiles());
    tab.list.gate = gate;
    tab.details.client = state.client();
    tab.details.history = &services.watchHistory();
    tab.details.downloads = services.downloads().manager();
    // Only the working enrichment has a client; without it the details show the provider's texts.
    if (auto* enrichment = dynamic_cast<AppEnrichmentServices*>(&services.enrichment()))
        tab.details.enrichment = &enrichment->titles();
    // The services own it: a details page opened from the tab may outlive both the tab and the home.
    tab.details.player = new HomePlayer(state, &services);
    tab.config = state.config();
    auto* screen = new SeriesListScreen(std::move(tab), true);
    gate->attachTo(screen);
    return screen;
}
