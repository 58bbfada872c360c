#include "shell/home/HomeScreenState.h"

#include "core/catalog/sync/CatalogSync.h"
#include "core/i18n/Translations.h"
#include "core/log/AppLog.h"
#include "core/log/CredentialRedaction.h"
#include "enrichment/EnrichmentServices.h"
#include "enrichment/UpdateChecker.h"
#include "library/LibraryServices.h"
#include "library/search/CatalogLists.h"
#include "platform/Clock.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "platform/Spawn.h"
#include "shell/services/AppServices.h"

#include <QPointer>

namespace {
// Long enough to read a page's address off the screen.
constexpr std::chrono::seconds noBrowserMessageDuration { 12 };
} // namespace

HomeScreenState::HomeScreenState(AppServices& services, std::shared_ptr<PlaylistClient> client, PlaylistConfig config,
    std::optional<QString> playlistName, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_client(std::move(client))
    , m_lists(std::make_shared<CatalogLists>(&services.database(), m_client))
    , m_config(std::move(config))
    , m_playlistName(std::move(playlistName))
    , m_sync(services.catalogSync())
{
    // Until the start has read the catalog, an empty home says it is loading.
    m_syncState.loading = true;
    connect(&m_sync, &CatalogSync::stateChanged, this, [this] {
        if (!showsSync())
            return;
        m_syncState = m_sync.state();
        rebuild();
    });
    connect(&m_sync, &CatalogSync::messageShown, this, [this](const QString& text, std::chrono::milliseconds duration) {
        if (showsSync())
            showMessage(text == CatalogSync::refreshedText ? translate(QStringLiteral("home.playlistRefreshed")) : text,
                duration);
    });
    connect(&m_sync, &CatalogSync::startFinished, this, [this] {
        if (showsSync())
            restoreFocus();
    });
}

HomeScreenState::~HomeScreenState() = default;

void HomeScreenState::onStart()
{
    // Without a source there is no catalog to load, rather than one loading for ever.
    if (!m_client)
        m_syncState.loading = false;
    // None of these waits for another; each writes only its own fields.
    spawn(refreshProfile(), QStringLiteral("uncaught"));
    spawn(loadContinueWatching(), QStringLiteral("uncaught"));
    spawn(loadFavorites(), QStringLiteral("uncaught"));
    if (m_client) {
        m_syncSourceId = m_sync.setSource(CatalogSyncSource { m_client, m_config, m_playlistName.value_or(QString()) });
        spawn(m_sync.start(), QStringLiteral("uncaught"));
    }
    spawn(loadStartupSettings(), QStringLiteral("uncaught"));
    restoreFocus();
    spawn(checkForUpdate(), QStringLiteral("uncaught"));
}

void HomeScreenState::setTabIndex(int index)
{
    if (m_tabIndex == index)
        return;
    m_tabIndex = index;
    Q_EMIT changed();
}

bool HomeScreenState::showsSync() const
{
    return m_syncSourceId == m_sync.sourceId();
}

QCoro::Task<> HomeScreenState::refreshNow()
{
    // A home whose source the synchronisation no longer works for has nothing to refresh.
    if (!showsSync())
        co_return;
    QPointer self(this);
    auto task = m_sync.refreshNow();
    co_await std::move(task);
    // With rows on screen the failure has no loading block to show in, and the status line carries progress
    // only: the refresh the user asked for says how it ended, as a success does.
    if (self && showsSync() && m_syncState.syncFailed && m_syncState.statusIsError && m_syncState.hasRows())
        showMessage(m_syncState.statusText, refreshFailureShown);
}

void HomeScreenState::showMessage(const QString& text, std::chrono::milliseconds duration)
{
    Q_EMIT messageShown(text, duration);
}

QCoro::Task<> HomeScreenState::loadStartupSettings()
{
    QPointer self(this);
    try {
        const PreferenceStore& preferences = m_services.preferences();
        m_confirmExit = preferences.boolOr(PreferenceKeys::settingConfirmExit.key(), true);
        if (!preferences.boolOr(PreferenceKeys::settingResumeLastChannel.key(), true))
            co_return;
        const QString url = preferences.stringOr(PreferenceKeys::lastLiveChannelUrl.key(), QString());
        const QString name = preferences.stringOr(PreferenceKeys::lastLiveChannelName.key(), QString());
        if (url.isEmpty() || name.isEmpty())
            co_return;
        m_lastChannelUrl = url;
        m_lastChannelName = name;
        m_showResumeCard = true;
        Q_EMIT changed();
        // Offered once, for five seconds.
        m_resumeCardTimer = m_services.clock().createTimer();
        m_resumeCardTimer->setSingleShot(true);
        connect(m_resumeCardTimer.get(), &ClockTimer::timeout, this, &HomeScreenState::hideResumeCard);
        m_resumeCardTimer->start(std::chrono::seconds(5));
    } catch (...) {
        // A setting that cannot be read leaves the home as it is.
    }
    co_return;
}

void HomeScreenState::hideResumeCard()
{
    if (!m_showResumeCard)
        return;
    m_showResumeCard = false;
    Q_EMIT changed();
}

void HomeScreenState::onBackPressed()
{
    if (m_tabIndex != 0) {
        setTabIndex(0);
        restoreFocus();
        return;
    }
    if (!m_confirmExit) {
        Q_EMIT exitRequested();
        return;
    }
    const qint64 now = m_services.clock().nowMs();
    if (!m_lastBackPressMs || now - *m_lastBackPressMs >= exitConfirmWindowMs) {
        m_lastBackPressMs = now;
        showMessage(translate(QStringLiteral("home.pressBackAgain")), std::chrono::seconds(2));
        return;
    }
    Q_EMIT exitRequested();
}

QCoro::Task<> HomeScreenState::checkForUpdate()
{
    QPointer self(this);
    UpdateChecker& updates = m_services.updates();
    auto checking = updates.check();
    const std::optional<UpdateOffer> offer = co_await std::move(checking);
    if (!self || !offer || updates.isSkipped(offer->build))
        co_return;
    Q_EMIT updateOffered(*offer);
}

void HomeScreenState::skipUpdate(const UpdateOffer& offer)
{
    m_services.updates().skipBuild(offer.build);
}

void HomeScreenState::openUpdate(const UpdateOffer& offer)
{
    spawn(openUpdatePage(offer), QStringLiteral("uncaught"));
}

QCoro::Task<> HomeScreenState::openUpdatePage(UpdateOffer offer)
{
    QPointer self(this);
    auto opening = m_services.updates().openDownload(offer);
    const bool opened = co_await std::move(opening);
    // With no browser to take it the page is named instead, so that it can be opened elsewhere. An address that
    // is no https page is never opened, and is not offered either.
    const QUrl url(offer.url, QUrl::StrictMode);
    if (self && !opened && url.isValid() && url.scheme() == QLatin1String("https"))
        showMessage(translate(QStringLiteral("common.noBrowser"),
                        { { QStringLiteral("url"), redactCredentials(url.toString()) } }),
            noBrowserMessageDuration);
}
