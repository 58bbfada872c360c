#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// The fixed choices of the player's option sheets, by index.
namespace PlayerOptionLists {

inline const QList<double> playbackSpeeds { 0.5, 0.75, 1.0, 1.25, 1.5, 2.0 };
inline const QList<QString> fitModeLabels { QStringLiteral("Normal"), QStringLiteral("Full"), QStringLiteral("Zoom"),
    QStringLiteral("4:3"), QStringLiteral("16:9"), QStringLiteral("2.35:1") };
// The forced aspect ratio of each fit mode; none keeps the picture's own.
inline const QList<std::optional<double>> fitAspectRatios { std::nullopt, std::nullopt, std::nullopt, 4.0 / 3.0,
    16.0 / 9.0, 2.35 };
inline const QList<double> subtitleScales { 0.6, 0.8, 1.0, 1.3, 1.6, 2.0 };
inline const QList<QString> subtitleScaleLabels { QStringLiteral("XS"), QStringLiteral("S"), QStringLiteral("M"),
    QStringLiteral("L"), QStringLiteral("XL"), QStringLiteral("XXL") };

struct SleepChoice
{
    QString label;
    int minutes = 0;
};
inline const QList<SleepChoice> sleepChoices { { QStringLiteral("Off"), 0 }, { QStringLiteral("15 min"), 15 },
    { QStringLiteral("30 min"), 30 }, { QStringLiteral("45 min"), 45 }, { QStringLiteral("60 min"), 60 },
    { QStringLiteral("90 min"), 90 }, { QStringLiteral("2 hours"), 120 }, { QStringLiteral("3 hours"), 180 },
    { QStringLiteral("4 hours"), 240 } };

// The speed label of the seek row: at least one digit after the point, then "x" ("0.75x", "2.0x").
QString speedLabel(double rate);
// m:ss under an hour, else h:mm:ss with the hours unpadded ("00:00", "59:59", "1:00:00", "10:00:00").
QString formatPlayerTime(std::chrono::milliseconds time);

} // namespace PlayerOptionLists
