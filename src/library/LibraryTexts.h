#pragma once

#include "core/i18n/Translations.h"

#include <QString>

// The texts of the movie and series screens, in the current interface language.
namespace LibraryTexts {

inline QString searchAllMoviesHint()
{
    return translate(QStringLiteral("library.searchAllMoviesHint"));
}
inline QString movieCount(qsizetype count)
{
    return translate(QStringLiteral("library.movieCount"), { { QStringLiteral("n"), QString::number(count) } });
}
inline QString sortName()
{
    return translate(QStringLiteral("library.sortName"));
}
inline QString sortRating()
{
    return translate(QStringLiteral("library.sortRating"));
}
inline QString sortNew()
{
    return translate(QStringLiteral("library.sortNew"));
}

// The movie details.
inline QString checkingLanguages()
{
    return translate(QStringLiteral("library.checkingLanguages"));
}
inline QString noSubtitles()
{
    return translate(QStringLiteral("library.noSubtitles"));
}
inline QString synopsis()
{
    return translate(QStringLiteral("library.synopsis"));
}
inline QString directorPrefix()
{
    return translate(QStringLiteral("library.directorPrefix"));
}
inline QString cast()
{
    return translate(QStringLiteral("library.cast"));
}
inline QString play()
{
    return translate(QStringLiteral("library.play"));
}
inline QString record()
{
    return translate(QStringLiteral("library.record"));
}
inline QString saved()
{
    return translate(QStringLiteral("library.saved"));
}
inline QString resume()
{
    return translate(QStringLiteral("library.resume"));
}
inline QString recordingPercent(int percent)
{
    return translate(QStringLiteral("library.recordingPercent"), { { QStringLiteral("n"), QString::number(percent) } });
}
inline QString recordingEllipsis()
{
    return translate(QStringLiteral("library.recordingEllipsis"));
}
inline QString waiting()
{
    return translate(QStringLiteral("library.waiting"));
}
inline QString manageRecordings()
{
    return translate(QStringLiteral("library.manageRecordings"));
}
inline QString votesSuffix()
{
    return translate(QStringLiteral("library.votesSuffix"));
}
inline QString outOfTen()
{
    return translate(QStringLiteral("library.outOfTen"));
}

// The person titles.
inline QString personTitlesHeader(qsizetype count, const QString& name)
{
    return translate(QStringLiteral("library.personTitlesHeader"),
        { { QStringLiteral("n"), QString::number(count) }, { QStringLiteral("name"), name } });
}
inline QString noPersonTitles(const QString& name)
{
    return translate(QStringLiteral("library.noPersonTitles"), { { QStringLiteral("name"), name } });
}

// The search screen. The field's hints end in three full stops; the wide query display's in one ellipsis.
inline QString searchFieldHint(bool catalogReady)
{
    return catalogReady ? translate(QStringLiteral("library.searchFieldHint"))
                        : translate(QStringLiteral("library.searchFieldSyncing"));
}
inline QString searchDisplayHint(bool catalogReady)
{
    return catalogReady ? translate(QStringLiteral("library.searchDisplayHint"))
                        : translate(QStringLiteral("library.searchDisplaySyncing"));
}
inline QString resultCount(qsizetype count)
{
    return translate(QStringLiteral("library.resultCount"), { { QStringLiteral("n"), QString::number(count) } });
}
inline QString noResults()
{
    return translate(QStringLiteral("library.noResults"));
}
inline QString typeToSearch()
{
    return translate(QStringLiteral("library.typeToSearch"));
}
inline QString catalogSyncing()
{
    return translate(QStringLiteral("library.catalogSyncing"));
}
inline QString showingResultsFor(const QString& correctedQuery)
{
    return translate(QStringLiteral("library.showingResultsFor"), { { QStringLiteral("query"), correctedQuery } });
}
inline QString keyboardTip()
{
    return translate(QStringLiteral("library.keyboardTip"));
}
inline QString typeAll()
{
    return translate(QStringLiteral("library.typeAll"));
}
inline QString typeLive()
{
    return translate(QStringLiteral("library.typeLive"));
}
inline QString typeMovies()
{
    return translate(QStringLiteral("library.typeMovies"));
}
inline QString typeSeries()
{
    return translate(QStringLiteral("library.typeSeries"));
}

} // namespace LibraryTexts
