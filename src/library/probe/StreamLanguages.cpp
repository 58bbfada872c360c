/*
 * Turns a stream's language lists into one line of text for storage and reads that line back.
 */
#include "library/probe/StreamLanguages.h"

#include <QRegularExpression>

QString StreamLanguages::encode() const
{
    return QStringLiteral("a:") + audio.join(u',') + QStringLiteral("|s:") + subtitles.join(u',');
}

std::optional<StreamLanguages> StreamLanguages::parse(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^a:([^|]*)\\|s:(.*)$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    StreamLanguages languages;
    // From a:en,fr|s: this takes en and fr; the nothing after s: becomes an empty list, not one
    // empty code.
    languages.audio = match.captured(1).split(u',', Qt::SkipEmptyParts);
    languages.subtitles = match.captured(2).split(u',', Qt::SkipEmptyParts);
    return languages;
}
