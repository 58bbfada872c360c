#include "playback/player/PlayerOptions.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

QString PlayerOptions::userAgent()
{
    return QStringLiteral("TiviMate/5.0.0 (Linux; Android 13) ExoPlayerLib/2.18.1");
}

QStringList PlayerOptions::protocolWhitelist()
{
    return { "udp", "rtp", "tcp", "tls", "data", "file", "http", "https", "crypto" };
}

bool PlayerOptions::isAllowedUrl(const QString& url)
{
    const QString trimmed = url.trimmed();
    // "-" is standard input to libmpv.
    if (trimmed.isEmpty() || trimmed == QLatin1String("-"))
        return false;
    const qsizetype schemeEnd = trimmed.indexOf(QLatin1String("://"));
    if (schemeEnd < 0)
        return true;
    return protocolWhitelist().contains(trimmed.left(schemeEnd).toLower());
}

namespace {
qint64 onDemandBufferBytes(int bufferSizeMb)
{
    return qint64(bufferSizeMb) * 1024 * 1024;
}
} // namespace

QList<MpvOption> PlayerOptions::creationOptions(bool live, int bufferSizeMb)
{
    const qint64 bufferBytes = live ? 33'554'432 : onDemandBufferBytes(bufferSizeMb);
    return {
        { "demuxer-max-bytes", QString::number(bufferBytes) },
        // The brackets keep the commas inside the one value.
        { "demuxer-lavf-o", "protocol_whitelist=[" + protocolWhitelist().join(',') + "]" },
        // libmpv would start an outside program (yt-dlp) for every URL it cannot open itself.
        { "ytdl", "no" },
        { "load-unsafe-playlists", "no" },
    };
}

QList<MpvOption> PlayerOptions::optionProfile(bool live, int bufferSizeMb)
{
    // The profile is applied after the creation options and its limit replaces theirs: on demand it must be the
    // user's buffer size, or the setting would have no effect.
    QList<MpvOption> options = {
        { "audio-device", "auto" },
        { "audio-fallback-to-null", "yes" },
        { "framedrop", "vo" },
        { "hwdec", "auto-safe" },
        { "cache", "yes" },
        { "demuxer-max-bytes", live ? QStringLiteral("80000000") : QString::number(onDemandBufferBytes(bufferSizeMb)) },
        { "demuxer-max-back-bytes", live ? "20000000" : "134217728" },
        { "demuxer-readahead-secs", live ? "20" : "90" },
        { "cache-secs", live ? "45" : "180" },
        { "network-timeout", "30" },
        { "stream-lavf-o", "reconnect=1,reconnect_streamed=1,reconnect_delay_max=5" },
        { "user-agent", userAgent() },
        { "force-seekable", "yes" },
        { "hr-seek", live ? "no" : "yes" },
    };
    if (!live)
        options.append(MpvOption { "demuxer-seekable-cache", "yes" });
    return options;
}

QList<MpvOption> PlayerOptions::subtitleStyle()
{
    return {
        { "sub-font-size", "32" },
        { "sub-scale", "1" },
        { "sub-bold", "no" },
        { "sub-color", "#FFFFFFFF" },
        // A background colour with some opacity draws the band behind the text (and no outline of its own).
        { "sub-back-color", "#AA000000" },
        { "sub-border-size", "0" },
        { "sub-shadow-offset", "0" },
        { "sub-align-x", "center" },
        { "sub-justify", "center" },
        { "sub-margin-x", "16" },
        { "sub-margin-y", "24" },
    };
}

int PlayerOptions::subtitleMarginY(double coveredFraction)
{
    constexpr int ownMargin = 24;
    constexpr int unitsHigh = 720; // the player scales subtitle sizes and margins as for a window this high
    constexpr int gapAbove = 12;
    constexpr int mostAccepted = 600; // the player refuses a larger margin
    if (!(coveredFraction > 0))
        return ownMargin;
    const int covered = int(std::lround(std::min(coveredFraction, 1.0) * unitsHigh));
    return std::clamp(covered + gapAbove, ownMargin, mostAccepted);
}

QList<MpvOption> PlayerOptions::screenOptions(bool live, int bufferSizeMb)
{
    return creationOptions(live, bufferSizeMb) + optionProfile(live, bufferSizeMb);
}
