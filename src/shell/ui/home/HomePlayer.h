#pragma once

#include "playback/screen/PlayerOpener.h"

#include <QObject>
#include <QPointer>

class HomeScreenState;

// Plays through the home that made a tab, which reads its rows again when the player closes; nothing plays once
// that home is gone.
class HomePlayer : public QObject, public PlayerOpener
{
public:
    HomePlayer(HomeScreenState& home, QObject* owner);

    QCoro::Task<> play(PlayerScreenArgs args) override;

private:
    QPointer<HomeScreenState> m_home;
};
