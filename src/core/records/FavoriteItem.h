#pragma once

#include "core/records/fields/JsonRead.h"

#include <QString>

// One favorite of a profile. Two favorites are the same when id and type are equal.
struct FavoriteItem
{
    qint64 id = 0;
    QString name;
    QString icon;
    QString type; // "live", "movie" or "series"
    QString url;
    QString categoryId;

    bool isSameAs(qint64 otherId, const QString& otherType) const { return id == otherId && type == otherType; }

    Json toJson() const;
    // Missing keys take their defaults; a value of another type throws JsonReadError.
    static FavoriteItem fromJson(const Json& object);
    QString encode() const;
    static FavoriteItem decode(const QString& text);

    friend bool operator==(const FavoriteItem&, const FavoriteItem&) = default;
};
