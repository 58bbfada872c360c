#pragma once

#include <QCoroTask>

class HomeScreenState;

// Fills the home's previews straight from the catalog source (the lists come from the provider or the list
// cache). It stands in for the catalog synchronisation until that is merged, and follows its reporting: the
// loading flag, "Loading catalog…", and "Catalog sync failed: " with the reason.
// TODO(catalog): replace by CatalogSync::start.
QCoro::Task<> runProviderPreviewSync(HomeScreenState& state);
