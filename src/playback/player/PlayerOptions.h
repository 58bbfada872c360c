#pragma once

#include <QList>
#include <QString>

// One libmpv option as name and string value.
struct MpvOption
{
    QString name;
    QString value;

    friend bool operator==(const MpvOption&, const MpvOption&) = default;
};

// The libmpv configuration of the player screen. Live channels and on-demand items get different cache
// sizes; the kind is fixed per screen, so the whole profile is set before the player initialises and no
// option lands after the first load.
class PlayerOptions
{
public:
    // The user agent libmpv sends with its stream requests (the catalog client uses agents of its own).
    static QString userAgent();

    // Protocols the demuxer may open, including what HLS playlists refer to.
    static QStringList protocolWhitelist();

    // Whether a URL's scheme is one the player opens; plain local paths are allowed. Everything else libmpv
    // would accept (fd://, edl://, lavf://, ...) is refused before it reaches the player.
    static bool isAllowedUrl(const QString& url);

    // The creation configuration: demuxer buffer (32 MiB for live, else the setting), the protocol whitelist
    // and the safety options (no outside downloader program, no trusting playlists from the network).
    static QList<MpvOption> creationOptions(bool live, int bufferSizeMb);

    // The option profile for live or on-demand playback, in the order it is applied. Its cache limit is the one
    // in force, so the on-demand profile takes it from the buffer-size setting (bufferSizeMb MiB); live keeps its
    // own.
    static QList<MpvOption> optionProfile(bool live, int bufferSizeMb);

    // How the player screen's subtitles look: white text of normal weight on a band of black at alpha 0xAA, 32
    // pixels high at the medium size (the size chooser scales it through "sub-scale"), centred, 16 from the
    // sides and 24 from the bottom.
    static QList<MpvOption> subtitleStyle();
    // The subtitles' bottom margin ("sub-margin-y", in the player's units of a 720-high window) that keeps them
    // clear of controls over the lower coveredFraction (0..1) of the picture: the style's own 24 when nothing
    // covers it.
    static int subtitleMarginY(double coveredFraction);

    // Both, in order, as the player is created with them.
    static QList<MpvOption> screenOptions(bool live, int bufferSizeMb);
};
