#pragma once

#include "downloads/engine/DownloadProgress.h"
#include "downloads/records/DownloadRecord.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// What the saved-content screen shows, apart from its widgets: the records as last loaded, the storage used
// against the limit, and per running item its last progress event, its waiting note and its speed. The
// screen feeds it loads and progress events and rebuilds from it.
class SavedContentModel
{
public:
    QList<DownloadRecord> records;
    qint64 usedBytes = 0;
    qint64 limitBytes = 2'147'483'648LL; // until the first load
    bool loading = true;

    // Takes one event; true when it ends a download and the list must be loaded again.
    bool onProgress(const DownloadProgress& event, qint64 nowMs);
    // Forgets everything live of the id (after a cancel or a delete).
    void forget(const QString& id);
    void forgetAll();

    std::optional<DownloadProgress> liveProgress(const QString& id) const;
    std::optional<QString> statusText(const QString& id) const;
    double speed(const QString& id) const { return m_speeds.value(id, 0.0); }
    // The sum of every item's speed, in bytes per second.
    double totalSpeed() const;

private:
    struct Sample
    {
        qint64 bytes = 0;
        qint64 atMs = 0;
    };

    QHash<QString, DownloadProgress> m_live;
    QHash<QString, QString> m_statusTexts;
    QHash<QString, Sample> m_samples;
    QHash<QString, double> m_speeds;
};
