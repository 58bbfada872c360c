#pragma once

#include <QString>

// The fixed texts of the movie and series screens (the same in every interface language).
namespace LibraryTexts {

inline QString searchAllMoviesHint()
{
    return QStringLiteral("Search all movies...");
}
inline QString movieCount(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" movies");
}
inline QString sortName()
{
    return QStringLiteral("Name");
}
inline QString sortRating()
{
    return QStringLiteral("Rating");
}
inline QString sortNew()
{
    return QStringLiteral("New");
}

// The movie details.
inline QString checkingLanguages()
{
    return QStringLiteral("Checking audio & subtitle languages…");
}
inline QString noSubtitles()
{
    return QStringLiteral("💬 no subtitles");
}
inline QString synopsis()
{
    return QStringLiteral("Synopsis");
}
inline QString directorPrefix()
{
    return QStringLiteral("Director: ");
}
inline QString cast()
{
    return QStringLiteral("Cast");
}
inline QString play()
{
    return QStringLiteral("Play");
}
inline QString record()
{
    return QStringLiteral("Record");
}
inline QString saved()
{
    return QStringLiteral("Saved");
}
inline QString resume()
{
    return QStringLiteral("Resume");
}
inline QString recordingPercent(int percent)
{
    return QStringLiteral("Recording ") + QString::number(percent) + u'%';
}
inline QString recordingEllipsis()
{
    return QStringLiteral("Recording…");
}
inline QString waiting()
{
    return QStringLiteral("Waiting…");
}
inline QString manageRecordings()
{
    return QStringLiteral("Manage recordings");
}
inline QString votesSuffix()
{
    return QStringLiteral(" votes");
}
inline QString outOfTen()
{
    return QStringLiteral("/10");
}

// The person titles.
inline QString personTitlesHeader(qsizetype count, const QString& name)
{
    return QString::number(count) + QStringLiteral(" with ") + name;
}
inline QString noPersonTitles(const QString& name)
{
    return QStringLiteral("No ") + name + QStringLiteral(" titles in your catalog.");
}

// The search screen. The field's hints end in three full stops; the wide query display's in one ellipsis.
inline QString searchFieldHint(bool catalogReady)
{
    return catalogReady ? QStringLiteral("Search all content...") : QStringLiteral("Search (syncing catalog...)");
}
inline QString searchDisplayHint(bool catalogReady)
{
    return catalogReady ? QStringLiteral("Search all content…") : QStringLiteral("Search (syncing catalog…)");
}
inline QString resultCount(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" results");
}
inline QString noResults()
{
    return QStringLiteral("No results");
}
inline QString typeToSearch()
{
    return QStringLiteral("Type to search");
}
inline QString catalogSyncing()
{
    return QStringLiteral("Catalog is syncing...");
}
inline QString showingResultsFor(const QString& correctedQuery)
{
    return QStringLiteral("No exact match — showing results for \"") + correctedQuery + u'"';
}
inline QString keyboardTip()
{
    return QStringLiteral("Tip: you can also type with a connected keyboard.");
}
inline QString typeAll()
{
    return QStringLiteral("All");
}
inline QString typeLive()
{
    return QStringLiteral("Live");
}
inline QString typeMovies()
{
    return QStringLiteral("Movies");
}
inline QString typeSeries()
{
    return QStringLiteral("Series");
}

} // namespace LibraryTexts
