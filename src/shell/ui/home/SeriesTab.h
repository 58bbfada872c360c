#pragma once

class HomeScreenState;
class QWidget;

// The home's Series tab: the series list over the active playlist's catalog, its categories behind the parental
// gate with the profile in force, a series opening its details page, and an episode playing through the home's
// player opener with the rest of its season queued.
QWidget* makeSeriesTab(HomeScreenState& state);
