#pragma once

#include "core/records/fields/JsonRead.h"

#include <QString>
#include <QStringList>

// One person's profile: its own watch history and favorites, and whether the category gate treats it as a
// child. Fixed once created.
struct Profile
{
    QString id;
    QString name;
    QString avatar;
    bool isKid = false;

    // id "default", name "Default", avatar "👤", not a kids profile.
    static Profile defaultProfile();
    // The 15 avatars the create dialogs offer; the first is the default choice.
    static const QStringList& avatars();
    // "profile_" + milliseconds since the epoch.
    static QString newProfileId(qint64 nowMs);

    // Keys id, name, avatar, isKid in that order.
    Json toJson() const;
    // A missing key or null takes the default profile's value; another type throws JsonReadError.
    static Profile fromJson(const Json& object);
    QString encode() const;
    // Throws JsonReadError when the text is not a JSON object or a field has the wrong type.
    static Profile decode(const QString& text);

    friend bool operator==(const Profile&, const Profile&) = default;
};
