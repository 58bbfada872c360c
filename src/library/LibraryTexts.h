/*
 * Supplies the wording of the library screens through two kinds of inline function. Those for the
 * lists, the search and the person titles look up a key through translate at each call and keep
 * nothing, so a widget that has already taken a text must call again to get it in another
 * language. Counts, names and queries travel as named placeholders, which leaves their place in
 * the sentence to the translation. Those for the movie details return fixed literals and have no
 * key.
 */
#pragma once

#include "core/i18n/Translations.h"

#include <QString>

// The texts of the movie and series screens: those of the lists, the search and the person sheet in the current
// interface language, those of the movie details in English.
namespace LibraryTexts {

inline QString searchAllMoviesHint()
{
    return translate(QStringLiteral("library.searchAllMoviesHint"));
}
inline QString movieCount(qsizetype count)
{
    // The count goes in as plain digits from QString::number, without group separators: 12345 is
    // passed as 12345.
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

// The movie details, still fixed English in every interface language.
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
// The trailing space belongs to the text, so a name can be appended directly.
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
    // The number is used as given, with no clamping to 0 to 100: 42 gives "Recording 42%".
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
// The leading space belongs to the text, so it can follow the number directly: 310 becomes "310
// votes".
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
    // Both placeholder names, n and name, have to match those in the translated text.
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
    // The choice is made at the moment of the call, so the hint must be asked for again once the
    // catalog becomes ready.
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
// Takes the corrected query, not the one typed, and hands it over as the query placeholder.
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
