#pragma once

#include <QStringList>

#include <optional>

// The audio and subtitle languages a stream really carries, as the language probe read them: lower-case codes
// (the track's language tag, else its title, else "?"), each once, in track order.
struct StreamLanguages
{
    QStringList audio;
    QStringList subtitles;

    // "a:" + audio joined by "," + "|s:" + subtitles joined by ",": a:en,fr|s:
    QString encode() const;
    // The stored form back; none when the text is not of that form. Empty pieces are dropped.
    static std::optional<StreamLanguages> parse(const QString& text);

    friend bool operator==(const StreamLanguages&, const StreamLanguages&) = default;
};
