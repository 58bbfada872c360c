#include "shell/services/AppPlayerHooks.h"

#include "casting/CastingServices.h"
#include "library/LibraryServices.h"
#include "shell/services/AppServices.h"

AppPlayerHooks::AppPlayerHooks(const AppServices& services)
    : m_services(services)
{
}

QCoro::Task<> AppPlayerHooks::disposeLanguageProbePlayer()
{
    auto disposing = m_services.library().disposeLanguageProbePlayer();
    co_await std::move(disposing);
}

bool AppPlayerHooks::isCasting() const
{
    return m_services.casting().isCasting();
}
