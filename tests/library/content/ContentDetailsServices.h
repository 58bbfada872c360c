#pragma once

#include "enrichment/AppEnrichmentServices.h"
#include "library/SeriesRig.h"
#include "library/content/ui/ContentDetailsScreen.h"

// The details page's services over a series rig (catalog, history, downloads, clock, recorded plays) and the
// app's enrichment subsystem.
inline ContentDetailsScreen::Services contentDetailsServices(SeriesRig& rig, AppEnrichmentServices& enrichment)
{
    ContentDetailsScreen::Services services;
    services.state.database = &rig.database;
    services.state.enrichment = enrichment.titleClient();
    services.state.advisories = enrichment.advisoryClient();
    services.state.preferences = rig.preferences.get();
    services.state.history = &rig.history;
    services.state.downloads = &rig.downloads.manager;
    services.state.clock = &rig.clock;
    services.state.player = &rig;
    return services;
}
