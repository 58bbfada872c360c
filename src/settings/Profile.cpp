/*
 * Turns a profile into JSON text and back, one text per profile. Encoding goes through toJson,
 * decoding through fromJson, and the default profile supplies what a stored object lacks.
 */
#include "settings/Profile.h"

Profile Profile::defaultProfile()
{
    return Profile { QStringLiteral("default"), QStringLiteral("Default"), QStringLiteral("👤"), false };
}

const QStringList& Profile::avatars()
{
    static const QStringList list = { QStringLiteral("👤"), QStringLiteral("👦"), QStringLiteral("👧"),
        QStringLiteral("👨"), QStringLiteral("👩"), QStringLiteral("🧑"), QStringLiteral("👴"), QStringLiteral("👵"),
        QStringLiteral("🐱"), QStringLiteral("🐶"), QStringLiteral("🦊"), QStringLiteral("🐻"), QStringLiteral("🎮"),
        QStringLiteral("🎬"), QStringLiteral("🌟") };
    return list;
}

QString Profile::newProfileId(qint64 nowMs)
{
    // The time is the only thing that tells ids apart: 1000 gives "profile_1000" on every call, so
    // callers need a different nowMs for each profile.
    return QStringLiteral("profile_") + QString::number(nowMs);
}

Json Profile::toJson() const
{
    Json object = Json::object();
    object["id"] = JsonRead::toUtf8(id);
    object["name"] = JsonRead::toUtf8(name);
    object["avatar"] = JsonRead::toUtf8(avatar);
    object["isKid"] = isKid;
    return object;
}

Profile Profile::fromJson(const Json& object)
{
    if (!object.is_object())
        throw JsonReadError(QStringLiteral("A profile is not a JSON object"));
    // For example, {"name":"Ann"} reads as id "default", name "Ann", the default avatar and not a
    // kids profile.
    const Profile fallback = defaultProfile();
    return Profile { JsonRead::text(object, "id", fallback.id), JsonRead::text(object, "name", fallback.name),
        JsonRead::text(object, "avatar", fallback.avatar), JsonRead::boolean(object, "isKid", fallback.isKid) };
}

QString Profile::encode() const
{
    return JsonRead::fromUtf8(toJson().dump());
}

Profile Profile::decode(const QString& text)
{
    const std::optional<Json> object = JsonRead::parseText(text);
    // Catches only text that does not parse; "[1]" parses and is refused by fromJson instead, with
    // the same exception type.
    if (!object)
        throw JsonReadError(QStringLiteral("A profile is not valid JSON"));
    return fromJson(*object);
}
