/*
 * Keeps the list of download records in the preference store and works out where their media files
 * lie. Each change loads the whole list, edits it in memory and writes it back, so an entry that
 * cannot be read makes the change throw before anything is written. Loading replaces each stored
 * path through finalPathFor(), which also creates the downloads folder when it is first needed.
 * Only the list is edited here; dropping a record leaves its file on disk.
 */
#include "downloads/records/DownloadRecordStore.h"

#include "downloads/records/DownloadId.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"

#include <QDir>
#include <QRegularExpression>

namespace {

using Json = nlohmann::ordered_json;

// Records are small flat objects; anything nested this deep is damage, not a record.
constexpr int maxJsonDepth = 64;

// Bad syntax and too deep nesting both leave as AppException, so callers have one type to catch.
Json parseRecordText(const QString& text)
{
    const std::string utf8 = text.toStdString();
    // The parser calls this while it reads, so deep input is stopped before the whole value is
    // built. Returning true keeps the element; false would silently drop it.
    const Json::parser_callback_t limitDepth = [](int depth, Json::parse_event_t, Json&) {
        if (depth > maxJsonDepth) {
            throw AppException(QStringLiteral("Download record is nested too deeply"));
        }
        return true;
    };
    try {
        return Json::parse(utf8, limitDepth);
    } catch (const Json::exception& error) {
        throw AppException(QStringLiteral("Download record is not JSON: %1").arg(QString::fromUtf8(error.what())));
    }
}

} // namespace

DownloadRecordStore::DownloadRecordStore(PreferenceStore& preferences, Clock& clock, QString documentsFolder)
    : m_preferences(preferences)
    , m_clock(clock)
    , m_documentsFolder(std::move(documentsFolder))
{
}

QString DownloadRecordStore::downloadsDirectory()
{
    if (m_directory) {
        return *m_directory;
    }
    if (m_documentsFolder.isEmpty()) {
        throw AppException(QStringLiteral("The documents folder is not available"));
    }
    const QString path = QDir::fromNativeSeparators(m_documentsFolder) + QStringLiteral("/timeshift_downloads");
    // mkpath() also succeeds when the folder already exists.
    if (!QDir().mkpath(path)) {
        throw AppException(QStringLiteral("Could not create the downloads folder"));
    }
    m_directory = path;
    return path;
}

// The id becomes a file name, so it must be exactly 16 lowercase hex digits. Anything else, such
// as "../x", is replaced by the id computed from the URL.
QString DownloadRecordStore::finalPathFor(const QString& id, const QString& sourceUrl)
{
    static const QRegularExpression validId(QStringLiteral("^[0-9a-f]{16}$"));
    const QString name = validId.match(id).hasMatch() ? id : downloadIdForUrl(sourceUrl);
    return downloadsDirectory() + QLatin1Char('/') + name + QLatin1Char('.') + downloadExtensionForUrl(sourceUrl);
}

QList<DownloadRecord> DownloadRecordStore::loadRecords()
{
    const QStringList texts = m_preferences.stringListOr(recordsKey);
    // Read once, so all entries without a usable date get the same time.
    const QDateTime now = m_clock.now();
    QList<DownloadRecord> records;
    records.reserve(texts.size());
    for (const QString& text : texts) {
        DownloadRecord record = DownloadRecord::fromJson(parseRecordText(text), now);
        record.localPath = finalPathFor(record.id, record.sourceUrl);
        records.append(std::move(record));
    }
    return records;
}

// All texts are built before the single write, so a failure while converting leaves the stored
// list as it was.
void DownloadRecordStore::saveRecords(const QList<DownloadRecord>& records)
{
    QStringList texts;
    texts.reserve(records.size());
    for (const DownloadRecord& record : records) {
        texts.append(QString::fromStdString(record.toJson().dump()));
    }
    m_preferences.setStringList(recordsKey, texts);
}

// The record moves to the front even if it was listed further down: putting a new A into [B, A]
// gives [A, B].
void DownloadRecordStore::putRecord(const DownloadRecord& record)
{
    QList<DownloadRecord> records = loadRecords();
    records.removeIf([&](const DownloadRecord& other) { return other.id == record.id; });
    records.prepend(record);
    saveRecords(records);
}

// The status is replaced each time, size and error only when given; a call without an error
// therefore keeps the earlier message. The record keeps its place in the list.
void DownloadRecordStore::updateRecord(
    const QString& id, const QString& status, std::optional<qint64> sizeBytes, std::optional<QString> error)
{
    QList<DownloadRecord> records = loadRecords();
    for (DownloadRecord& record : records) {
        if (record.id == id) {
            DownloadRecord::Changes changes;
            changes.sizeBytes = sizeBytes;
            changes.error = error;
            changes.status = status;
            record = record.copyWith(changes);
            saveRecords(records);
            return;
        }
    }
}

bool DownloadRecordStore::dropRecords(const QString& id)
{
    QList<DownloadRecord> records = loadRecords();
    const auto removed = records.removeIf([&](const DownloadRecord& record) { return record.id == id; });
    saveRecords(records);
    return removed > 0;
}
