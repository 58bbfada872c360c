#pragma once

#include "playback/screen/PlayerHooks.h"

class AppServices;

// The player's calls into the neighbouring subsystems, forwarded to this process's services. What a
// subsystem does not offer yet stays the player's own no-op. The hooks keep PlayerHooks' contract: they run on
// the event loop and pass on only what the library's services throw.
class AppPlayerHooks : public PlayerHooks
{
public:
    explicit AppPlayerHooks(const AppServices& services);

    QCoro::Task<> disposeLanguageProbePlayer() override;
    bool isCasting() const override;

private:
    const AppServices& m_services;
};
