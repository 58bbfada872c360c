/*
 * Connects a player to casting, the remote, downloads and the library by forwarding its hooks to
 * AppServices. A service is looked up at the time of the call, so one replaced through
 * AppServices' setters is used from the next call on. Player objects and the download manager can
 * go away while a coroutine is suspended or a handler stays installed, so they are held by
 * QPointer or tied to a connection's context object. Without a download manager, the hooks that
 * need it fall back to an empty or false result, or to the base class.
 */
#include "shell/services/AppPlayerHooks.h"

#include "casting/CastReplaced.h"
#include "casting/CastingServices.h"
#include "core/i18n/Translations.h"
#include "core/log/AppLog.h"
#include "downloads/DownloadServices.h"
#include "downloads/engine/DownloadManager.h"
#include "downloads/engine/DownloadProgress.h"
#include "downloads/records/DownloadId.h"
#include "downloads/records/DownloadRecord.h"
#include "library/LibraryServices.h"
#include "platform/AppException.h"
#include "playback/screen/session/PlaybackSession.h"
#include "playback/screen/state/PlayerScreenState.h"
#include "remote/RemoteServices.h"
#include "shell/services/AppServices.h"

#include <QPointer>

#include <algorithm>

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

QCoro::Task<> AppPlayerHooks::castPlayPause(bool pause)
{
    auto mirroring = m_services.casting().playPause(pause);
    co_await std::move(mirroring);
}

QCoro::Task<> AppPlayerHooks::castSeek(std::chrono::milliseconds position)
{
    auto mirroring = m_services.casting().seek(position);
    co_await std::move(mirroring);
}

QCoro::Task<> AppPlayerHooks::recastCurrentItem(
    PlaybackSession& session, PlayQueueItem item, QString url, QString title, bool live)
{
    // The session may be closed and deleted while the recast is awaited; the QPointer then turns
    // null and no note is sent. The item and the texts are by-value parameters, so they stay valid
    // in the coroutine's frame.
    QPointer<PlaybackSession> shown(&session);
    const auto noteDuration = std::chrono::seconds(4);
    try {
        auto recasting = m_services.casting().recast(item, url, title, live);
        co_await std::move(recasting);
    } catch (const CastReplaced&) {
        // A newer item change (or a cast the sheet started) took over; it says what it casts.
        AppLog::log(QStringLiteral("cast"), QStringLiteral("recast replaced by a newer request"));
        co_return;
    } catch (const std::exception& error) {
        const QString message = AppException::messageOf(error);
        AppLog::log(QStringLiteral("cast"), QStringLiteral("recast failed: ") + message);
        // The cast snackbars show the error's full text.
        if (shown && shown->isMounted())
            Q_EMIT shown->noteRequested(translate(QStringLiteral("cast.switchFailed"),
                                            { { QStringLiteral("error"), QStringLiteral("Exception: ") + message } }),
                noteDuration);
        co_return;
    }
    if (shown && shown->isMounted())
        Q_EMIT shown->noteRequested(
            translate(QStringLiteral("cast.recasting"), { { QStringLiteral("title"), title } }), noteDuration);
}

QMetaObject::Connection AppPlayerHooks::watchCastLoss(PlayerScreenState& state)
{
    // The state is the context object, so Qt drops the connection when it is destroyed and the
    // captured reference is not used afterwards.
    return QObject::connect(&m_services.casting(), &CastingServices::castLost, &state, [&state] {
        // The same sound as after "Stop casting": full, not what the user had before.
        state.applyCastVolume(100);
    });
}

void AppPlayerHooks::installRemoteCommandHandler(PlayerScreenState& state)
{
    // The remote service keeps the handler after this call returns, so the handler holds a
    // QPointer: a command that arrives once the player is gone is dropped.
    QPointer<PlayerScreenState> player(&state);
    m_services.remote().setCommandHandler([player](const RemoteMessage& message) {
        if (player)
            player->handleRemoteCommand(message.type, message.payload);
    });
}

void AppPlayerHooks::restoreDefaultRemoteCommandHandler()
{
    m_services.remote().restoreDefaultCommandHandler();
}

void AppPlayerHooks::broadcastRemoteState(const nlohmann::ordered_json& state)
{
    m_services.remote().broadcastState(state);
}

void AppPlayerHooks::handleDefaultRemoteCommand(const QString& type, const nlohmann::ordered_json& payload)
{
    RemoteMessage message;
    message.type = type;
    // A payload that is not an object, such as null or an array, becomes {}, so handleCommand gets
    // an object to look keys up in.
    message.payload = payload.is_object() ? payload : nlohmann::ordered_json::object();
    m_services.remote().handleCommand(message);
}

QMetaObject::Connection AppPlayerHooks::watchDownloadProgress(PlayerScreenState& state)
{
    DownloadManager* manager = m_services.downloads().manager();
    // An empty connection tests false, and QObject::disconnect merely returns false for it.
    if (!manager)
        return {};
    return QObject::connect(manager, &DownloadManager::progress, &state, [&state](const DownloadProgress& event) {
        PlayerDownloadEvent seen;
        seen.id = event.id;
        seen.fraction = event.fraction();
        // The first flag set wins, so an event with both done and ended counts as done. With none
        // set, kind keeps the default PlayerDownloadEvent gives it, and the fraction carries the
        // progress.
        if (event.done) {
            seen.kind = PlayerDownloadEvent::Kind::done;
        } else if (event.paused) {
            seen.kind = PlayerDownloadEvent::Kind::paused;
        } else if (event.ended) {
            // A cancelled save ends without an error text of its own.
            seen.kind = event.error ? PlayerDownloadEvent::Kind::failed : PlayerDownloadEvent::Kind::cancelled;
            seen.error = event.error;
        }
        state.onDownloadProgress(seen);
    });
}

QString AppPlayerHooks::downloadIdFor(const QString& url) const
{
    return downloadIdForUrl(url);
}

QCoro::Task<PlayerHooks::OfflineCopy> AppPlayerHooks::offlineCopyOf(QString url)
{
    OfflineCopy copy;
    DownloadManager* manager = m_services.downloads().manager();
    if (!manager)
        co_return copy;
    // Both awaits below give the event loop a chance to delete the manager, so it is checked after
    // each. If it is gone, the copy goes back with what was found so far, for example saved true
    // and the rest still at their defaults.
    QPointer<DownloadManager> alive(manager);
    copy.saved = co_await manager->hasSavedCopy(url);
    if (!alive)
        co_return copy;
    const QList<DownloadRecord> records = co_await manager->loadRecords();
    if (!alive)
        co_return copy;
    copy.paused = std::any_of(records.begin(), records.end(), [&url](const DownloadRecord& record) {
        return record.sourceUrl == url && record.status == DownloadStatus::paused;
    });
    // Asked after the last await, so that a job started or ended meanwhile is seen as it now
    // stands.
    copy.downloading = manager->jobFor(downloadIdForUrl(url));
    co_return copy;
}

QCoro::Task<> AppPlayerHooks::pauseDownload(QString url)
{
    if (DownloadManager* manager = m_services.downloads().manager())
        co_await manager->pause(downloadIdForUrl(url));
}

QCoro::Task<bool> AppPlayerHooks::resumeDownload(QString url)
{
    DownloadManager* manager = m_services.downloads().manager();
    if (!manager)
        co_return false;
    QPointer<DownloadManager> alive(manager);
    const QList<DownloadRecord> records = co_await manager->loadRecords();
    if (!alive)
        co_return false;
    for (const DownloadRecord& record : records) {
        if (record.sourceUrl == url) {
            // records stays in the coroutine's frame during this await, so the reference to the
            // record remains valid. The first record with the URL is the one resumed.
            co_await manager->resume(record);
            co_return true;
        }
    }
    co_return false;
}

bool AppPlayerHooks::isDownloadDisclaimerShown() const
{
    DownloadManager* manager = m_services.downloads().manager();
    return manager && manager->isDownloadDisclaimerShown();
}

void AppPlayerHooks::markDownloadDisclaimerShown()
{
    if (DownloadManager* manager = m_services.downloads().manager())
        manager->markDownloadDisclaimerShown();
}

QCoro::Task<> AppPlayerHooks::enqueueDownload(QString icon, QString title, QString kind, QString url)
{
    DownloadManager* manager = m_services.downloads().manager();
    if (!manager) {
        co_await PlayerHooks::enqueueDownload(icon, title, kind, url);
        co_return;
    }
    co_await manager->enqueue(icon, title, kind, url);
}
