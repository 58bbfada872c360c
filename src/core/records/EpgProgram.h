#pragma once

#include "core/records/fields/JsonRead.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>

// One programme of a channel's short guide.
struct EpgProgram
{
    QString id;
    QString title;
    QString description;
    QDateTime start; // local time
    QDateTime end;

    // Throws JsonReadError only when the value is not an object.
    static EpgProgram fromJson(const Json& object);

    // Strictly after start and strictly before end.
    bool isAiring(const QDateTime& now) const;
    bool isAiring() const;
    // 0 when not airing; else whole seconds elapsed over the length in whole seconds (clamped to 1..999,999).
    double progress(const QDateTime& now) const;
    double progress() const;
    std::chrono::milliseconds duration() const;
    // "HH:MM - HH:MM" in local time, 24-hour clock.
    QString timeRangeLabel() const;

    friend bool operator==(const EpgProgram&, const EpgProgram&) = default;
};

using EpgProgramList = QList<EpgProgram>;

// Providers often send guide texts in Base64. Returns the decoding when the text is valid Base64 of valid
// UTF-8, else the text unchanged; a plain word that happens to be both is decoded too.
QString decodeEpgText(const QString& text);
