#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// One audio or subtitle track as the player reports it. The id is libmpv's track id in decimal, or one of the
// pseudo ids "auto" (let the player choose) and "no" (no track).
struct TrackDescription
{
    QString id;
    std::optional<QString> title;
    std::optional<QString> language;

    static TrackDescription automatic() { return { QStringLiteral("auto"), std::nullopt, std::nullopt }; }
    static TrackDescription none() { return { QStringLiteral("no"), std::nullopt, std::nullopt }; }

    bool isAuto() const { return id == QLatin1String("auto"); }
    bool isNone() const { return id == QLatin1String("no"); }

    friend bool operator==(const TrackDescription&, const TrackDescription&) = default;
};

// The reported lists of both kinds; each begins with the "auto" and "no" entries, then the stream's tracks in
// libmpv's order.
struct TrackLists
{
    QList<TrackDescription> audio = { TrackDescription::automatic(), TrackDescription::none() };
    QList<TrackDescription> subtitle = { TrackDescription::automatic(), TrackDescription::none() };

    friend bool operator==(const TrackLists&, const TrackLists&) = default;
};

Q_DECLARE_METATYPE(TrackDescription)
Q_DECLARE_METATYPE(TrackLists)
