#pragma once

class HomeScreenState;
class QWidget;

// The home's Series tab: the series list over the home's catalog client, behind the parental gate, opening
// series details pages whose episodes play through the home's player opener.
QWidget* makeSeriesTab(HomeScreenState& state);
