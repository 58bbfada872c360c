/*
 * Tracks episode recordings for a page and passes its wishes to the download manager. Saved and
 * recording marks are keyed by URL because the page knows its episodes that way, while progress
 * and byte counts are keyed by the download id derived from the URL. Starting a recording sets its
 * marks first and enqueues afterwards; progress events then update the numbers and move a finished
 * URL from recording to saved. Coroutines hold a guarded pointer to the page's object, since it
 * may be destroyed while they wait.
 */
#include "library/series/EpisodeRecordings.h"

#include "core/log/AppLog.h"
#include "core/log/CredentialRedaction.h"
#include "downloads/engine/DownloadManager.h"
#include "downloads/records/DownloadId.h"
#include "platform/AppException.h"
#include "platform/Spawn.h"

#include <QPointer>

#include <cmath>

namespace {

const QString downloadTag = QStringLiteral("download");
constexpr double significantStep = 0.01;
constexpr qint64 mebibyte = 1'048'576;

QString noRecorderMessage()
{
    return QStringLiteral("Recording is not available.");
}

} // namespace

// A null manager is accepted: no progress arrives, saved-copy checks and menu choices do nothing,
// and a recording attempt fails with a message.
EpisodeRecordings::EpisodeRecordings(DownloadManager* manager, Options options, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_options(options)
    , m_hooks(std::move(hooks))
{
    if (m_manager)
        connect(m_manager, &DownloadManager::progress, this, &EpisodeRecordings::onProgress);
}

double EpisodeRecordings::fraction(const QString& url) const
{
    return m_progressById.value(downloadIdForUrl(url), 0.0);
}

QString EpisodeRecordings::progressText(const QString& url) const
{
    const QString id = downloadIdForUrl(url);
    const double value = m_progressById.value(id, 0.0);
    // A known fraction wins: 0.424 gives "42%". Without one the bytes are shown in whole MiB, so
    // 17,900,000 bytes give "17MB" and anything below one MiB gives "0MB".
    if (value > 0)
        return QString::number(qRound(value * 100)) + u'%';
    const qint64 received = m_receivedById.value(id, 0);
    if (received >= 1)
        return QString::number(received / mebibyte) + QStringLiteral("MB");
    return {};
}

void EpisodeRecordings::checkSavedCopy(const QString& url)
{
    if (!m_manager || m_savedByUrl.contains(url))
        return;
    // Held as false until the answer comes, so a redraw does not ask again.
    m_savedByUrl.insert(url, false);
    QPointer<EpisodeRecordings> self(this);
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine's frame. Captures would live in the temporary lambda object, which is gone once
    // this statement ends, while the task may still be waiting.
    spawn(
        [](QPointer<EpisodeRecordings> self, DownloadManager* manager, QString url) -> QCoro::Task<> {
            const bool saved = co_await manager->hasSavedCopy(url);
            if (!self)
                co_return;
            self->m_savedByUrl.insert(url, saved);
            Q_EMIT self->changed();
        }(self, m_manager, url),
        downloadTag);
}

QCoro::Task<EpisodeRecordings::Outcome> EpisodeRecordings::recordEpisode(
    QString episodeId, QString url, QString icon, QString title)
{
    QCoro::Task<Attempt> attempting
        = attemptEpisode(std::move(episodeId), std::move(url), std::move(icon), std::move(title));
    const Attempt attempt = co_await std::move(attempting);
    co_return attempt.outcome;
}

// Shared by the single and the season recording, which needs the failure reason as well as the
// outcome. The order is consent, URL check, marks, enqueue, so an attempt that ends before the
// marks leaves nothing to undo.
QCoro::Task<EpisodeRecordings::Attempt> EpisodeRecordings::attemptEpisode(
    QString episodeId, QString url, QString icon, QString title)
{
    QPointer<EpisodeRecordings> self(this);
    if (!m_manager)
        co_return Attempt { Outcome::failed, noRecorderMessage() };
    if (!m_manager->isDownloadDisclaimerShown()) {
        // Without a consent hook this stays false and the attempt counts as refused. The manager
        // is told only after agreement, so a refusal means the question is asked again next time.
        bool agreed = false;
        if (m_hooks.askConsent)
            agreed = co_await m_hooks.askConsent();
        if (!self || !agreed)
            co_return Attempt { Outcome::refused, {} };
        m_manager->markDownloadDisclaimerShown();
    }
    // The URL is redacted because a provider's stream address can carry the account's credentials.
    AppLog::log(
        downloadTag, QStringLiteral("requested ep=") + episodeId + QStringLiteral(" url=") + redactCredentials(url));
    if (url.isEmpty()) {
        const QString message = QStringLiteral("This episode has no playable URL from the provider.");
        if (m_hooks.showSnackbar)
            m_hooks.showSnackbar(message);
        AppLog::log(downloadTag, QStringLiteral("aborted: provider gave no URL for ep=") + episodeId);
        co_return Attempt { Outcome::failed, message };
    }
    // Set before the enqueue is awaited, so the row changes at once and a season walk that meets
    // the same URL meanwhile skips it. The saved entry also keeps checkSavedCopy from asking about
    // this URL.
    m_recordingByUrl.insert(url, true);
    m_savedByUrl.insert(url, false);
    Q_EMIT changed();
    try {
        co_await m_manager->enqueue(icon, title, QStringLiteral("series"), url);
    } catch (const std::exception& error) {
        const QString message = AppException::messageOf(error);
        AppLog::log(downloadTag, QStringLiteral("start failed for ep=") + episodeId + QStringLiteral(": ") + message);
        // The page may have gone during the enqueue; the message is a local, so it can still be
        // returned, but marks and hooks are out of reach.
        if (!self)
            co_return Attempt { Outcome::failed, message };
        m_recordingByUrl.remove(url);
        Q_EMIT changed();
        // Only the snackbar text depends on the option; the returned reason stays bare, so the
        // season report can put its own words in front of it.
        if (m_hooks.showSnackbar)
            m_hooks.showSnackbar(m_options.failureWithPrefix ? AppException(message).text() : message);
        co_return Attempt { Outcome::failed, message };
    }
    co_return Attempt { Outcome::started, {} };
}

QCoro::Task<> EpisodeRecordings::recordSeason(QList<Item> items)
{
    QPointer<EpisodeRecordings> self(this);
    if (items.isEmpty())
        co_return;
    int count = 0;
    int failed = 0;
    QString lastFailure;
    for (const Item& item : items) {
        // Tested at each turn rather than once at the start, because earlier awaits leave time for
        // other recordings to start or finish. A URL listed twice is also skipped the second time,
        // once its first attempt has started.
        if (isSaved(item.url) || isRecording(item.url))
            continue;
        QCoro::Task<Attempt> attempting = attemptEpisode(item.episodeId, item.url, item.icon, item.title);
        const Attempt attempt = co_await std::move(attempting);
        if (!self)
            co_return;
        // A refused consent ends the action as any declined confirmation does: no further asking and no
        // message (the count would read as if everything were saved already).
        if (attempt.outcome == Outcome::refused)
            co_return;
        if (attempt.outcome == Outcome::started) {
            ++count;
        } else {
            // A failure does not end the walk; the remaining episodes are still tried, and only
            // the latest reason is kept. If at least one episode started, the closing report
            // mentions just the started ones.
            ++failed;
            lastFailure = attempt.reason;
        }
    }
    if (!m_hooks.showSnackbar)
        co_return;
    // Nothing started because the episodes failed: the last words on the screen say why, not that everything is
    // saved already.
    if (count == 0 && failed > 0)
        m_hooks.showSnackbar(QStringLiteral("No episode of this season started recording: ") + lastFailure);
    else if (count == 0)
        m_hooks.showSnackbar(QStringLiteral("All episodes in this season are already saved or recording."));
    else
        m_hooks.showSnackbar(QStringLiteral("Started recording ") + QString::number(count) + QStringLiteral(" episode")
            + (count == 1 ? QString() : QStringLiteral("s")) + u'.');
}

QCoro::Task<> EpisodeRecordings::runMenuChoice(QString url, QString choice)
{
    QPointer<EpisodeRecordings> self(this);
    if (!m_manager)
        co_return;
    const QString id = downloadIdForUrl(url);
    // Errors from pausing, loading the records or restarting all end here and become a snackbar,
    // or nothing if the page has gone.
    try {
        co_await runChoice(url, id, choice);
    } catch (const std::exception& error) {
        if (self && m_hooks.showSnackbar)
            m_hooks.showSnackbar(AppException::messageOf(error));
    }
}

QCoro::Task<> EpisodeRecordings::runChoice(QString url, QString id, QString choice)
{
    QPointer<EpisodeRecordings> self(this);
    if (choice == QStringLiteral("pause")) {
        co_await m_manager->pause(id);
    } else if (choice == QStringLiteral("cancel")) {
        // The recording mark is removed by URL and the numbers by id, matching how each map is
        // keyed. With the numbers gone, a later recording of the same URL starts its display from
        // nothing.
        m_manager->cancel(id);
        m_recordingByUrl.remove(url);
        m_progressById.remove(id);
        m_receivedById.remove(id);
        Q_EMIT changed();
    } else if (choice == QStringLiteral("restart")) {
        const QList<DownloadRecord> records = co_await m_manager->loadRecords();
        if (!self)
            co_return;
        // The manager restarts from a record, not from an id, so the record is looked up by its
        // source URL. The first match is used; without one the choice does nothing.
        for (const DownloadRecord& record : records) {
            if (record.sourceUrl == url) {
                co_await m_manager->restartFromScratch(record);
                break;
            }
        }
    }
}

void EpisodeRecordings::onProgress(const DownloadProgress& event)
{
    const bool terminal = event.isEnd();
    const double value = event.fraction();
    // Compared with the last values stored, not the last event, so small steps add up: with 0.500
    // stored, 0.504 is ignored and 0.511 passes. The default of -1 lets a first event at fraction
    // 0 through.
    const bool significant = std::abs(value - m_progressById.value(event.id, -1.0)) >= significantStep
        || event.received - m_receivedById.value(event.id, 0) >= mebibyte;
    if (!terminal && !significant)
        return;
    m_progressById.insert(event.id, value);
    // An event that carries a status text or no bytes leaves the last byte count in place, so the
    // shown size does not fall back.
    if (!event.statusText && event.received > 0)
        m_receivedById.insert(event.id, event.received);
    // Completion clears the recording mark on both pages; another end, such as a failure, clears
    // it only when the option asks for it.
    if (event.done || (terminal && m_options.forgetAtAnyEnd)) {
        // The event names only an id, so the id of each marked URL is derived and compared. erase
        // returns the next position, which is why the iterator advances by hand only when nothing
        // was removed.
        for (auto it = m_recordingByUrl.begin(); it != m_recordingByUrl.end();) {
            if (downloadIdForUrl(it.key()) == event.id) {
                if (event.done)
                    m_savedByUrl.insert(it.key(), true);
                it = m_recordingByUrl.erase(it);
            } else {
                ++it;
            }
        }
        // The loop above reaches only recordings marked by this page. This one also updates URLs
        // known from a saved-copy check, whose download was started elsewhere.
        if (event.done) {
            for (auto it = m_savedByUrl.begin(); it != m_savedByUrl.end(); ++it) {
                if (downloadIdForUrl(it.key()) == event.id)
                    it.value() = true;
            }
        }
    }
    Q_EMIT changed();
    // Comes after the redraw request, and needs an ended event with a non-empty error, so an end
    // without an error text shows no message.
    if (event.ended && event.error && !event.error->isEmpty() && m_hooks.showSnackbar)
        m_hooks.showSnackbar(QStringLiteral("Recording failed: ") + *event.error);
}
