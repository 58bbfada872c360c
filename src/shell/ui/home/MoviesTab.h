#pragma once

class HomeScreenState;
class QWidget;

// The home's Movies tab: the library's movie list over the active playlist's catalog, its categories behind the
// parental gate with the profile in force, a movie opening the details dialog over the tab, and Play opening the
// player over the home.
QWidget* makeMoviesTab(HomeScreenState& state);
