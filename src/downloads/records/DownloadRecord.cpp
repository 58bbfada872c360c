/*
 * Converts a download record to and from its stored JSON object and makes changed copies of it.
 * Reading goes through two helpers that settle what a missing, null or wrongly typed member means,
 * so fromJson() mostly lists keys. The keys in toJson() and fromJson() must stay the same, and
 * formatDate() and parseDate() must stay able to read each other's text.
 */
#include "downloads/records/DownloadRecord.h"

#include "platform/AppException.h"

namespace {

using Json = nlohmann::ordered_json;

// An absent key and a null both give an empty text; a number, list or other type throws, so damage
// is not mistaken for a blank field.
QString textMember(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return {};
    }
    if (!found->is_string()) {
        throw AppException(QStringLiteral("Download record: \"%1\" is not a text").arg(QLatin1String(key)));
    }
    return QString::fromStdString(found->get<std::string>());
}

// A missing or null date arrives here as an empty text, which parseDate() rejects, so it ends as
// now just like an unreadable one. A non-text value still throws.
QDateTime dateMember(const Json& object, const char* key, const QDateTime& now)
{
    const QString text = textMember(object, key);
    return DownloadRecord::parseDate(text).value_or(now);
}

} // namespace

// An empty optional keeps the old value, while one holding an empty text overwrites it:
// withError("") clears the message, leaving error out keeps it.
DownloadRecord DownloadRecord::copyWith(const Changes& changes) const
{
    DownloadRecord copy = *this;
    if (changes.sizeBytes) {
        copy.sizeBytes = *changes.sizeBytes;
    }
    if (changes.localPath) {
        copy.localPath = *changes.localPath;
    }
    if (changes.error) {
        copy.error = *changes.error;
    }
    if (changes.status) {
        copy.status = *changes.status;
    }
    if (changes.expiresAt) {
        copy.expiresAt = *changes.expiresAt;
    }
    return copy;
}

Json DownloadRecord::toJson() const
{
    Json object = Json::object();
    object["id"] = id.toStdString();
    object["title"] = title.toStdString();
    object["localPath"] = localPath.toStdString();
    object["icon"] = icon.toStdString();
    object["type"] = type.toStdString();
    object["sourceUrl"] = sourceUrl.toStdString();
    object["sizeBytes"] = sizeBytes;
    object["downloadedAt"] = formatDate(downloadedAt).toStdString();
    object["expiresAt"] = formatDate(expiresAt).toStdString();
    object["status"] = status.toStdString();
    object["error"] = error.toStdString();
    return object;
}

DownloadRecord DownloadRecord::fromJson(const Json& object, const QDateTime& now)
{
    if (!object.is_object()) {
        throw AppException(QStringLiteral("Download record is not an object"));
    }
    DownloadRecord record;
    record.id = textMember(object, "id");
    record.title = textMember(object, "title");
    record.localPath = textMember(object, "localPath");
    record.icon = textMember(object, "icon");
    record.type = textMember(object, "type");
    record.sourceUrl = textMember(object, "sourceUrl");
    const auto size = object.find("sizeBytes");
    if (size != object.end() && !size->is_null()) {
        // A number written with a fraction, even 5.0, is a float to the parser and is refused
        // here.
        if (!size->is_number_integer()) {
            throw AppException(QStringLiteral("Download record: \"sizeBytes\" is not an integer"));
        }
        record.sizeBytes = size->get<qint64>();
    }
    record.downloadedAt = dateMember(object, "downloadedAt", now);
    record.expiresAt = dateMember(object, "expiresAt", now);
    const auto status = object.find("status");
    // Only a missing or null status becomes complete; another text is kept as it stands, known or
    // not.
    record.status
        = status == object.end() || status->is_null() ? DownloadStatus::complete : textMember(object, "status");
    record.error = textMember(object, "error");
    return record;
}

QString DownloadRecord::formatDate(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    // Qt formats milliseconds; the stored form carries microseconds, as other writers of this list do.
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("000");
}

std::optional<QDateTime> DownloadRecord::parseDate(const QString& text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QString normalised = text.trimmed();
    // Qt reads at most three fraction digits; cut longer fractions (microseconds) before the zone, if any.
    const qsizetype dot = normalised.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        qsizetype end = dot + 1;
        while (end < normalised.size() && normalised.at(end).isDigit()) {
            ++end;
        }
        // For "2026-01-31T18:05:09.123456Z" dot is 19 and end is 26: six digits, so three
        // characters are removed from position 23, leaving ".123Z".
        if (end - dot - 1 > 3) {
            normalised.remove(dot + 4, end - dot - 4);
        }
    }
    QDateTime parsed = QDateTime::fromString(normalised, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    return parsed;
}
