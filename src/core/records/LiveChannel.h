#pragma once

#include "core/records/fields/JsonRead.h"

#include <QList>
#include <QString>

struct LiveChannel
{
    qint64 streamId = 0; // from a provider always above 0 (ProviderItemId)
    QString name;
    QString icon;
    QString epgChannelId;
    QString categoryId;
    bool isAdult = false;
    bool hasArchive = false;
    qint64 archiveDays = 0;
    QString country;
    QString displayName; // screens fall back to name when this is empty

    // Throws JsonReadError on a value of the wrong type.
    static LiveChannel fromJson(const Json& object);

    // What a screen shows for the channel.
    const QString& shownName() const { return displayName.isEmpty() ? name : displayName; }

    friend bool operator==(const LiveChannel&, const LiveChannel&) = default;
};

using LiveChannelList = QList<LiveChannel>;
