/*
 * Converts a playlist to and from JSON and makes changed copies of it. fromJson() reads the same
 * six keys that toJson() writes, gives missing members a default, and throws JsonReadError on an
 * "addedAt" out of range or a plain member of the wrong type.
 */
#include "core/records/playlists/Playlist.h"

namespace {

// The range of instants a date can hold: 100,000,000 days either side of the epoch.
constexpr qint64 maxAddedAtMs = 8'640'000'000'000'000;

} // namespace

Playlist Playlist::fromJson(const Json& object)
{
    if (!object.is_object())
        throw JsonReadError(QStringLiteral("Invalid playlist: not an object"));
    Playlist playlist;
    playlist.id = JsonRead::text(object, "id");
    playlist.name = JsonRead::text(object, "name");
    if (const Json* config = JsonRead::member(object, "config"))
        playlist.config = PlaylistConfig::fromJson(*config);
    const qint64 addedAtMs = JsonRead::integer(object, "addedAt", 0);
    if (addedAtMs > maxAddedAtMs || addedAtMs < -maxAddedAtMs)
        throw JsonReadError(QStringLiteral("Invalid playlist: \"addedAt\" is out of range"));
    playlist.addedAt = QDateTime::fromMSecsSinceEpoch(addedAtMs);
    playlist.isActive = JsonRead::boolean(object, "isActive", false);
    // A record without this key counts as enabled, whereas one without "isActive" counts as not
    // active.
    playlist.enabled = JsonRead::boolean(object, "enabled", true);
    return playlist;
}

Json Playlist::toJson() const
{
    Json object = Json::object();
    object["id"] = JsonRead::toUtf8(id);
    object["name"] = JsonRead::toUtf8(name);
    object["config"] = config.toJson();
    // An invalid date is stored as 0, which reads back as the epoch and so as a valid date.
    object["addedAt"] = addedAt.isValid() ? addedAt.toMSecsSinceEpoch() : qint64(0);
    object["isActive"] = isActive;
    object["enabled"] = enabled;
    return object;
}

// An empty optional keeps the field, so false and an empty name can still be set. The id and
// addedAt have no parameter and carry over unchanged.
Playlist Playlist::copyWith(std::optional<bool> newIsActive, std::optional<PlaylistConfig> newConfig,
    std::optional<bool> newEnabled, std::optional<QString> newName) const
{
    Playlist copy = *this;
    if (newIsActive)
        copy.isActive = *newIsActive;
    if (newConfig)
        copy.config = std::move(*newConfig);
    if (newEnabled)
        copy.enabled = *newEnabled;
    if (newName)
        copy.name = std::move(*newName);
    return copy;
}
