/*
 * Requests the live, movie and series lists one after another and hands them to the home as one
 * set, so an error in any request leaves the previews already there untouched.
 */
#include "shell/ProviderPreviewSync.h"

#include "core/AppLog.h"
#include "core/CredentialRedaction.h"
#include "core/PlaylistClient.h"
#include "platform/AppException.h"
#include "shell/HomeScreenState.h"

#include <QPointer>

QCoro::Task<> runProviderPreviewSync(HomeScreenState& home)
{
    // The home may be destroyed during a wait, so the reference serves just up to the first
    // co_await and this pointer takes over from there.
    QPointer state(&home);
    std::shared_ptr<PlaylistClient> client = home.client();
    if (!client)
        co_return;
    home.setLoading(true);
    home.setStatus(QStringLiteral("Loading catalog…"), false);
    try {
        const LiveChannelList live = co_await client->getLiveStreams();
        const MovieList movies = co_await client->getVodStreams();
        const SeriesList series = co_await client->getSeries();
        if (!state || !state->isCurrent())
            co_return;
        state->setPreviewsFromProvider(movies, series, live);
        state->setStatus(QString(), false);
    } catch (...) {
        const QString reason = AppException::messageOf(std::current_exception());
        AppLog::log(QStringLiteral("sync"), QStringLiteral("catalog sync failed: ") + redactCredentials(reason));
        if (state && state->isCurrent())
            state->setStatus(QStringLiteral("Catalog sync failed: ") + reason, true);
    }
    // A home that is no longer current keeps its loading flag as it is.
    if (state && state->isCurrent())
        state->setLoading(false);
}
