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

// The add-playlist screen.
inline QString addPlaylistTitle()
{
    return QStringLiteral("Add Playlist");
}
inline QString tagline()
{
    return QStringLiteral("Stream Your Media");
}
inline QString pairInstead()
{
    return QStringLiteral("Typing a URL with the remote is painful — pair your phone and send it across instead.");
}
inline QString addFromPhone()
{
    return QStringLiteral("Add from your phone");
}
inline QString addFromPhoneDetail()
{
    return QStringLiteral("Show a QR code, scan it with your phone, and send the playlist over");
}
inline QString orEnterManually()
{
    return QStringLiteral("or enter manually");
}
inline QString playlistUrlHint()
{
    return QStringLiteral("http://host:port/get.php?username=X&password=Y&type=m3u_plus");
}
inline QString serverUrl()
{
    return QStringLiteral("Server URL");
}
inline QString serverUrlHint()
{
    return QStringLiteral("http://your-provider.example:8080");
}
inline QString username()
{
    return QStringLiteral("Username");
}
inline QString password()
{
    return QStringLiteral("Password");
}
inline QString importM3uFile()
{
    return QStringLiteral("Import a local M3U playlist file");
}
inline QString browseForM3u()
{
    return QStringLiteral("Browse for M3U file");
}
inline QString supportedM3u()
{
    return QStringLiteral("Supports .m3u and .m3u8 files");
}
inline QString openPlaylistFile()
{
    return QStringLiteral("Open playlist file");
}
inline QString allFilesFilter()
{
    return QStringLiteral("All files (*)");
}
inline QString m3uFilesFilter()
{
    return QStringLiteral("M3U playlists (*.m3u *.m3u8)");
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
