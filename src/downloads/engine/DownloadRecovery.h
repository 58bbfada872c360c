#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

class DownloadRecordStore;

// The repair of the download records after a restart (and on every load of the saved-content screen).
namespace DownloadRecovery {

// The error of an item whose transfer ended with the program and left nothing to resume from.
inline const QString interruptedMessage = QStringLiteral("Recording was interrupted. Tap retry.");

// Deletes expired items with their files, removes complete items whose file is missing, too short or text, and
// turns queued or downloading records that no job of the queue (jobIds) owns into complete ones (the final file is
// there), paused ones (a part file to resume from) or failed ones (nothing kept). The records of those jobs are left
// alone. Answers the number of expired items deleted; the list is written only when something changed. Throws
// AppException when the stored list is unreadable.
int repair(DownloadRecordStore& store, const QDateTime& now, const QSet<QString>& jobIds);

} // namespace DownloadRecovery
