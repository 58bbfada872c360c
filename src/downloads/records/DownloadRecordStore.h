#pragma once

#include "downloads/records/DownloadRecord.h"

#include <QList>
#include <QString>

#include <optional>

class Clock;
class PreferenceStore;

// The list of download records under the preference "downloads_metadata" (newest first, one JSON text per
// record) and the folder the media files lie in.
//
// Every operation runs to its end on the calling (event-loop) thread without suspending, and the preference
// store writes synchronously, so each read-modify-write of the list is complete before the next one starts:
// running transfers, screens and the recovery never lose each other's changes.
class DownloadRecordStore
{
public:
    static inline const QString recordsKey = QStringLiteral("downloads_metadata");

    // documentsFolder: the user's documents folder; the downloads folder is "timeshift_downloads" inside it.
    DownloadRecordStore(PreferenceStore& preferences, Clock& clock, QString documentsFolder);

    // The downloads folder; created with its parents on the first call and remembered for the process.
    // Throws AppException when it cannot be created (and remembers nothing, so the next call tries again).
    QString downloadsDirectory();

    // The list in stored order. Each record's local path is rebuilt in the current downloads folder from its
    // id and its URL's extension, never from the stored text (a stored path could name a file outside the
    // folder). An entry that is not a readable record throws AppException, and nothing is rewritten.
    QList<DownloadRecord> loadRecords();
    void saveRecords(const QList<DownloadRecord>& records);
    // Replaces every record of the same id and puts this one at the head.
    void putRecord(const DownloadRecord& record);
    // Changes the first record of that id; writes nothing when none is listed.
    void updateRecord(const QString& id, const QString& status, std::optional<qint64> sizeBytes = std::nullopt,
        std::optional<QString> error = std::nullopt);
    // Drops every record of that id; true when one was listed.
    bool dropRecords(const QString& id);

    // The final file of the download of that id and URL.
    QString finalPathFor(const QString& id, const QString& sourceUrl);

    PreferenceStore& preferences() const { return m_preferences; }

private:
    PreferenceStore& m_preferences;
    Clock& m_clock;
    QString m_documentsFolder;
    std::optional<QString> m_directory;
};
