/*
 * Collects what is known about one movie and merges stored download records, live progress events
 * and record actions into the flags that recordState() reads. start() launches three loads that
 * may finish in any order, each announcing its result through changed(). Code that touches members
 * after a suspension first checks a QPointer, because the object can be deleted while a coroutine
 * waits. Events are matched by m_downloadId, stored records by m_streamUrl.
 */
#include "library/details/MovieDetailsState.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/log/AppLog.h"
#include "downloads/engine/DownloadManager.h"
#include "downloads/engine/DownloadProgress.h"
#include "downloads/records/DownloadId.h"
#include "enrichment/EnrichmentServices.h"
#include "platform/AppException.h"
#include "platform/Spawn.h"

#include <QPointer>

namespace {
const QString logTag = QStringLiteral("details");
}

// The id is computed from the member, since the parameter has already been moved from; this relies
// on m_streamUrl being declared before m_downloadId.
MovieDetailsState::MovieDetailsState(Movie movie, QString streamUrl, Services services, QObject* parent)
    : QObject(parent)
    , m_movie(std::move(movie))
    , m_streamUrl(std::move(streamUrl))
    , m_downloadId(downloadIdForUrl(m_streamUrl))
    , m_services(std::move(services))
{
}

// Call once: a second call would connect the progress slot again and handle every event twice.
void MovieDetailsState::start()
{
    spawn(loadEnrichment(), logTag);
    spawn(loadLanguages(), logTag);
    spawn(loadDownloadState(), logTag);
    if (m_services.downloads)
        connect(m_services.downloads, &DownloadManager::progress, this, &MovieDetailsState::onDownloadProgress);
}

// The order of the tests sets the priority. A saved copy wins over everything, and progress above
// 0 wins over a status note: recording at 0 with a note is waiting, while at 0.25 the same note
// gives recordingPercent.
MovieDetailsState::RecordState MovieDetailsState::recordState() const
{
    if (m_saved)
        return RecordState::saved;
    if (m_recording && m_progress > 0)
        return RecordState::recordingPercent;
    if (m_recording)
        return m_statusNote ? RecordState::waiting : RecordState::recording;
    if (m_paused)
        return RecordState::resume;
    return RecordState::record;
}

QCoro::Task<> MovieDetailsState::loadEnrichment()
{
    m_warningSettings = m_services.warningSettings;
    // A name that the rules reduce to nothing ends the load here, so neither the enrichment nor
    // the advisory is requested.
    const QString title = applyNameRules(m_movie.name);
    if (title.isEmpty())
        co_return;
    QPointer<MovieDetailsState> self(this);
    if (m_services.enrichment) {
        QCoro::Task<std::optional<EnrichedTitle>> asking
            = m_services.enrichment->enrichMovie(title, m_movie.tmdbId.value_or(QString()));
        const std::optional<EnrichedTitle> found = co_await std::move(asking);
        if (!self)
            co_return;
        if (found) {
            m_enriched = found;
            Q_EMIT changed();
        }
    }
    // With the warnings switched off nothing is asked: the panel would not show it.
    if (!m_warningSettings || !m_warningSettings->show || !m_services.enrichment)
        co_return;
    // The advisory does not depend on the enrichment succeeding. Without a result it is requested
    // by title and the provider's TMDB id; a result whose tmdbId is below 1 falls back to that id
    // too, so 0 there and "42" on the movie gives 42.
    const std::optional<QString> imdbId = m_enriched ? std::optional<QString>(m_enriched->id) : std::nullopt;
    qint64 tmdbId = m_enriched ? m_enriched->tmdbId : 0;
    if (tmdbId < 1)
        tmdbId = m_movie.tmdbId.value_or(QString()).toLongLong(); // 0 when it does not parse
    QCoro::Task<std::optional<ContentAdvisory>> fetching = m_services.enrichment->fetchAdvisory(imdbId, title, tmdbId);
    const std::optional<ContentAdvisory> advisory = co_await std::move(fetching);
    if (!self || !advisory)
        co_return;
    m_advisory = advisory;
    Q_EMIT changed();
}

QCoro::Task<> MovieDetailsState::loadLanguages()
{
    QPointer<MovieDetailsState> self(this);
    std::optional<StreamLanguages> found;
    if (m_services.languages) {
        // Whatever the probe does, the "Checking…" line ends: a failure reads as no languages known.
        try {
            QCoro::Task<std::optional<StreamLanguages>> probing
                = m_services.languages->probeStreamLanguages(m_streamUrl);
            found = co_await std::move(probing);
        } catch (const std::exception& error) {
            AppLog::log(
                QStringLiteral("probe"), QStringLiteral("language probe failed: ") + AppException::messageOf(error));
        }
    }
    if (!self)
        co_return;
    m_languages = found;
    m_probingLanguages = false;
    Q_EMIT changed();
}

QCoro::Task<> MovieDetailsState::loadDownloadState()
{
    DownloadManager* manager = m_services.downloads;
    if (!manager)
        co_return;
    QPointer<MovieDetailsState> self(this);
    // Taken before the first suspension to detect newer flags at the end. If the count is 0 here
    // and a progress event makes it 1 while the records are read, the paused value from those
    // records is ignored.
    const quint64 writesBefore = m_flagWrites;
    QCoro::Task<bool> checking = manager->hasSavedCopy(m_streamUrl);
    const bool saved = co_await std::move(checking);
    if (!self)
        co_return;
    QCoro::Task<QList<DownloadRecord>> reading = manager->loadRecords();
    const QList<DownloadRecord> records = co_await std::move(reading);
    if (!self)
        co_return;
    bool paused = false;
    for (const DownloadRecord& record : records) {
        if (record.sourceUrl == m_streamUrl && record.status == DownloadStatus::paused)
            paused = true;
    }
    if (m_flagWrites != writesBefore) {
        // A download event or a record action came while the list was read: the flags it set are newer than
        // what was read. A saved copy found all the same still counts, since no event takes one away.
        m_saved = m_saved || saved;
    } else {
        m_saved = saved;
        m_paused = paused;
        m_recording = manager->jobFor(m_downloadId);
    }
    Q_EMIT changed();
}

void MovieDetailsState::onDownloadProgress(const DownloadProgress& event)
{
    if (event.id != m_downloadId)
        return;
    // An event without byte counts keeps the last fraction, so the shown percentage does not fall
    // back to 0.
    if (event.total > 0 || event.received > 0)
        m_progress = event.fraction();
    m_statusNote = event.statusText;
    // Tells a loadDownloadState() still waiting that its reading is older than these flags.
    ++m_flagWrites;
    // The first matching flag decides: done, then ended, then paused; an event with none of them
    // means the download is running. Only done sets m_saved, and no branch clears it.
    if (event.done) {
        m_recording = false;
        m_paused = false;
        m_saved = true;
    } else if (event.ended) {
        m_recording = false;
        m_paused = false;
    } else if (event.paused) {
        m_recording = false;
        m_paused = true;
    } else {
        m_recording = true;
        m_paused = false;
    }
    Q_EMIT changed();
}

QCoro::Task<> MovieDetailsState::startRecording()
{
    DownloadManager* manager = m_services.downloads;
    if (!manager)
        co_return;
    QPointer<MovieDetailsState> self(this);
    // Set before the manager answers so that the view reacts at once; the counted write keeps a
    // load in progress from resetting it.
    m_recording = true;
    ++m_flagWrites;
    Q_EMIT changed();
    try {
        QCoro::Task<QString> enqueuing
            = manager->enqueue(m_movie.icon, applyNameRules(m_movie.name), QStringLiteral("movie"), m_streamUrl);
        const QString id = co_await std::move(enqueuing);
        Q_UNUSED(id);
    } catch (...) {
        // Takes back the early flag, again as a counted write. The exception goes on to the caller
        // even when this object is gone.
        if (self) {
            m_recording = false;
            ++m_flagWrites;
            Q_EMIT changed();
        }
        throw;
    }
}

QCoro::Task<> MovieDetailsState::resumeRecording()
{
    DownloadManager* manager = m_services.downloads;
    if (!manager)
        co_return;
    QPointer<MovieDetailsState> self(this);
    QCoro::Task<QList<DownloadRecord>> reading = manager->loadRecords();
    const QList<DownloadRecord> records = co_await std::move(reading);
    if (!self)
        co_return;
    // Resumes the first record with this stream's URL and stops; without one nothing changes. The
    // flags are switched before the manager is awaited, as in startRecording().
    for (const DownloadRecord& record : records) {
        if (record.sourceUrl != m_streamUrl)
            continue;
        m_recording = true;
        m_paused = false;
        ++m_flagWrites;
        Q_EMIT changed();
        QCoro::Task<> resuming = manager->resume(record);
        co_await std::move(resuming);
        co_return;
    }
}

// Sets no flags itself: m_paused follows when the manager's progress event reports the pause.
QCoro::Task<> MovieDetailsState::pauseRecording()
{
    if (DownloadManager* manager = m_services.downloads) {
        QCoro::Task<> pausing = manager->pause(m_downloadId);
        co_await std::move(pausing);
    }
}
