#include "shell/ui/home/HomePlayer.h"

#include "shell/home/HomeScreenState.h"

namespace {

// A plain coroutine: the opener may be gone while the player is still open.
QCoro::Task<> playThroughHome(QPointer<HomeScreenState> home, PlayerScreenArgs args)
{
    if (!home)
        co_return;
    auto playing = home->playChannel(std::move(args));
    co_await std::move(playing);
}

} // namespace

HomePlayer::HomePlayer(HomeScreenState& home, QObject* owner)
    : QObject(owner)
    , m_home(&home)
{
}

QCoro::Task<> HomePlayer::play(PlayerScreenArgs args)
{
    return playThroughHome(m_home, std::move(args));
}
