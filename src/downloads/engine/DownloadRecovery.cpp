#include "downloads/engine/DownloadRecovery.h"

#include "core/log/AppLog.h"
#include "downloads/records/DownloadFiles.h"
#include "downloads/records/DownloadLimits.h"
#include "downloads/records/DownloadRecordStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

constexpr qint64 smallestPlayableBytes = 256 * 1024;

// Whether a complete item's file is fit to play. A file whose head could not be read is kept: a passing
// read error must not cost the user a good recording.
enum class Playability { playable, missing, broken };

Playability playabilityOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        return Playability::missing;
    }
    if (info.size() < smallestPlayableBytes) {
        return Playability::broken;
    }
    return DownloadFiles::inspectHead(path) == DownloadFiles::MediaHead::notMedia ? Playability::broken
                                                                                  : Playability::playable;
}

} // namespace

int DownloadRecovery::repair(DownloadRecordStore& store, const QDateTime& now, const QSet<QString>& jobIds)
{
    QList<DownloadRecord> records = store.loadRecords();

    int expired = 0;
    records.removeIf([&](const DownloadRecord& record) {
        if (!record.isExpired(now)) {
            return false;
        }
        DownloadFiles::deleteDownloadFiles(record.localPath);
        ++expired;
        return true;
    });

    QSet<QString> unplayable;
    for (const DownloadRecord& record : std::as_const(records)) {
        if (!record.isComplete()) {
            continue;
        }
        const Playability playability = playabilityOf(record.localPath);
        if (playability == Playability::playable) {
            continue;
        }
        unplayable.insert(record.id);
        if (playability == Playability::broken) {
            DownloadFiles::deleteDownloadFiles(record.localPath);
        }
    }
    if (!unplayable.isEmpty()) {
        AppLog::log(
            QStringLiteral("download"), QStringLiteral("removed %1 unplayable saved item(s)").arg(unplayable.size()));
        records.removeIf(
            [&](const DownloadRecord& record) { return record.isComplete() && unplayable.contains(record.id); });
    }

    // Nothing to mend is the common start: the records are then left as they are on disk, so a start does not
    // rewrite and flush the preferences file for nothing.
    bool mended = expired > 0 || !unplayable.isEmpty();
    for (DownloadRecord& record : records) {
        const bool interrupted
            = record.status == DownloadStatus::downloading || record.status == DownloadStatus::queued;
        if (!interrupted || jobIds.contains(record.id)) {
            continue;
        }
        mended = true;
        const QString partPath = DownloadFiles::partPath(record.localPath);
        const QString markerPath = DownloadFiles::segmentedMarkerPath(record.localPath);
        const qint64 finalLength = DownloadFiles::fileLength(record.localPath);
        if (finalLength > 0) {
            // The program ended between the rename and the record update: a final file is always a finished
            // one, so the item is complete (moving it back would have the resume ask for bytes past its end).
            QFile::remove(partPath);
            QFile::remove(markerPath);
            record = record.copyWith(
                DownloadRecord::Changes()
                    .withSizeBytes(finalLength)
                    .withError(QString())
                    .withStatus(DownloadStatus::complete)
                    .withExpiresAt(now.addSecs(DownloadLimits::expiryHours(store.preferences()) * 3600)));
            continue;
        }
        if (QFile::exists(markerPath)) {
            // A two-part transfer preallocated the part file: its length is not progress. Start again from 0.
            QFile::remove(partPath);
            QFile::remove(markerPath);
            record = record.copyWith(DownloadRecord::Changes().withSizeBytes(0).withStatus(DownloadStatus::paused));
            continue;
        }
        const qint64 kept = DownloadFiles::fileLength(partPath);
        if (kept >= 1) {
            record = record.copyWith(DownloadRecord::Changes().withSizeBytes(kept).withStatus(DownloadStatus::paused));
        } else {
            record = record.copyWith(
                DownloadRecord::Changes().withError(interruptedMessage).withStatus(DownloadStatus::failed));
        }
    }

    if (mended) {
        store.saveRecords(records);
    }
    return expired;
}
