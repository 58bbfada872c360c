#pragma once

#include <QString>
#include <QStringList>

// The screens' fixed texts: English in every interface language (only the texts looked up with translate()
// change with it). Every screen takes its texts from here or from the translation table and never retypes one.
namespace UiTexts {

inline QString productName()
{
    return QStringLiteral("Kelvora");
}

// The add-playlist screen's example addresses, the same in every language.
inline QString playlistUrlHint()
{
    return QStringLiteral("http://host:port/get.php?username=X&password=Y&type=m3u_plus");
}
inline QString serverUrlHint()
{
    return QStringLiteral("http://your-provider.example:8080");
}

// The disclaimer.
inline QString disclaimerTitle()
{
    return QStringLiteral("Disclaimer Notice");
}
inline QStringList disclaimerParagraphs()
{
    return { QStringLiteral("Kelvora is a media player only. It provides, hosts, and supplies no channels, streams, or "
                            "media of any kind, and is not affiliated with any content provider. Kelvora does not "
                            "endorse the use of illegal content sources."),
        QStringLiteral("To watch anything, you add your own playlist from a service you are authorized to use. "
                       "You are responsible for the content you access and for complying with the laws of your "
                       "country."),
        QStringLiteral("By continuing, you agree to our Terms of Service and Privacy Policy.") };
}
inline QString iAgree()
{
    return QStringLiteral("I Agree");
}

// The home screen.
inline QStringList homeTabs()
{
    return { QStringLiteral("Home"), QStringLiteral("Live TV"), QStringLiteral("Movies"), QStringLiteral("Series"),
        QStringLiteral("Guide") };
}
inline QString continueWatching()
{
    return QStringLiteral("Continue Watching");
}
inline QString favorites()
{
    return QStringLiteral("Favorites");
}
inline QString liveNow()
{
    return QStringLiteral("Live Now");
}
inline QString trendingMovies()
{
    return QStringLiteral("Trending Movies");
}
inline QString popularSeries()
{
    return QStringLiteral("Popular Series");
}
inline QString clear()
{
    return QStringLiteral("Clear");
}
inline QString retry()
{
    return QStringLiteral("Retry");
}
inline QString resume()
{
    return QStringLiteral("Resume");
}
inline QString resumeChannelPrefix()
{
    return QStringLiteral("Resume ");
}
inline QString resumePlaying()
{
    return QStringLiteral("Resume Playing");
}
inline QString playFromBeginning()
{
    return QStringLiteral("Play from Beginning");
}
inline QString removeFromContinueWatching()
{
    return QStringLiteral("Remove from Continue Watching");
}
inline QString loadingCatalog()
{
    return QStringLiteral("Loading catalog…");
}

} // namespace UiTexts
