/*
 * Shortens titles whose lead-in is repeated in the following part.
 */
#include "playback/screen/PlayerTitles.h"

#include <QStringList>

QString dedupeTitle(const QString& title)
{
    const QString separator = QStringLiteral(" - ");
    const QStringList parts = title.split(separator);
    if (parts.size() < 2)
        return title;
    const QString first = parts.at(0).trimmed();
    // Case-sensitive; just one part is dropped, so "A - A - A" becomes "A - A".
    if (first == parts.at(1).trimmed() || parts.at(1).contains(first))
        return parts.mid(1).join(separator);
    return title;
}
