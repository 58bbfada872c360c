#include "core/records/FavoriteItem.h"

Json FavoriteItem::toJson() const
{
    Json object = Json::object();
    object["id"] = id;
    object["name"] = JsonRead::toUtf8(name);
    object["icon"] = JsonRead::toUtf8(icon);
    object["type"] = JsonRead::toUtf8(type);
    object["url"] = JsonRead::toUtf8(url);
    object["categoryId"] = JsonRead::toUtf8(categoryId);
    return object;
}

FavoriteItem FavoriteItem::fromJson(const Json& object)
{
    if (!object.is_object())
        throw JsonReadError(QStringLiteral("A favorite is not a JSON object"));
    return FavoriteItem { JsonRead::integer(object, "id"), JsonRead::text(object, "name"),
        JsonRead::text(object, "icon"), JsonRead::text(object, "type"), JsonRead::text(object, "url"),
        JsonRead::text(object, "categoryId") };
}

QString FavoriteItem::encode() const
{
    return JsonRead::fromUtf8(toJson().dump());
}

FavoriteItem FavoriteItem::decode(const QString& text)
{
    const std::optional<Json> object = JsonRead::parseText(text);
    if (!object)
        throw JsonReadError(QStringLiteral("A favorite is not valid JSON"));
    return fromJson(*object);
}
