/*
 * Turns a history entry into a JSON object or its text, and back. encode() dumps what toJson()
 * builds, and decode() parses the text and hands the object to fromJson(), so the text form
 * follows the same keys and rules as the object form. On reading, missing members fall back to
 * defaults, while a text or integer member of the wrong type throws.
 */
#include "core/records/WatchHistoryEntry.h"

namespace {
// Without a zone suffix the text is read back as local time, so an entry read under another time
// zone keeps its clock reading, not its instant.
const QString kIsoLocal = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
}

Json WatchHistoryEntry::toJson() const
{
    Json object = Json::object();
    object["title"] = JsonRead::toUtf8(title);
    object["url"] = JsonRead::toUtf8(url);
    object["type"] = JsonRead::toUtf8(type);
    object["icon"] = JsonRead::toUtf8(icon);
    object["positionMs"] = positionMs;
    object["durationMs"] = durationMs;
    object["seriesId"] = seriesId;
    object["completed"] = completed;
    object["watchedAt"] = JsonRead::toUtf8(watchedAt.toLocalTime().toString(kIsoLocal));
    return object;
}

WatchHistoryEntry WatchHistoryEntry::fromJson(const Json& object, const QDateTime& now)
{
    if (!object.is_object())
        throw JsonReadError(QStringLiteral("A history entry is not a JSON object"));
    WatchHistoryEntry entry;
    entry.title = JsonRead::text(object, "title");
    entry.url = JsonRead::text(object, "url");
    entry.type = JsonRead::text(object, "type");
    entry.icon = JsonRead::text(object, "icon");
    entry.positionMs = JsonRead::integer(object, "positionMs");
    entry.durationMs = JsonRead::integer(object, "durationMs");
    entry.seriesId = JsonRead::integer(object, "seriesId");
    // The fraction is used only when the key is missing or null: 92,000 of 100,000 ms gives 0.92
    // and counts as completed, 91,000 does not. The duration is tested first, so a zero is never
    // divided by.
    if (const Json* completed = JsonRead::member(object, "completed"))
        entry.completed = completed->is_boolean() && completed->get<bool>();
    else
        entry.completed
            = entry.durationMs > 0 && double(entry.positionMs) / double(entry.durationMs) >= completedFraction;
    // Set before the parse, so a "watchedAt" that is missing, not a string or not a date leaves
    // now in place.
    entry.watchedAt = now;
    if (const Json* watchedAt = JsonRead::member(object, "watchedAt"); watchedAt && watchedAt->is_string()) {
        const QDateTime parsed
            = QDateTime::fromString(JsonRead::fromUtf8(watchedAt->get<std::string>()), Qt::ISODateWithMs);
        if (parsed.isValid())
            entry.watchedAt = parsed;
    }
    return entry;
}

QString WatchHistoryEntry::encode() const
{
    return JsonRead::fromUtf8(toJson().dump());
}

WatchHistoryEntry WatchHistoryEntry::decode(const QString& text, const QDateTime& now)
{
    const std::optional<Json> object = JsonRead::parseText(text);
    if (!object)
        throw JsonReadError(QStringLiteral("A history entry is not valid JSON"));
    return fromJson(*object, now);
}
