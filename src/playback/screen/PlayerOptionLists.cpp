/*
 * Turns a playback rate and a time span into the short texts that the player shows.
 */
#include "playback/screen/PlayerOptionLists.h"

#include <algorithm>

QString PlayerOptionLists::speedLabel(double rate)
{
    // The 'g' format drops trailing zeros: 2.0 gives "2" and needs ".0" added, while 0.75 stays as
    // it is.
    QString text = QString::number(rate, 'g', 6);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text + QLatin1Char('x');
}

QString PlayerOptionLists::formatPlayerTime(std::chrono::milliseconds time)
{
    // Negative times count as 0. For example, 3,661,000 ms is 3661 s and gives "1:01:01".
    const qint64 totalSeconds = std::max<qint64>(0, time.count() / 1000);
    const qint64 hours = totalSeconds / 3600;
    const qint64 minutes = totalSeconds / 60 - 60 * hours;
    const qint64 seconds = totalSeconds - 60 * (totalSeconds / 60);
    const QString mmss
        = QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    if (hours < 1)
        return mmss;
    return QString::number(hours) + QLatin1Char(':') + mmss;
}
