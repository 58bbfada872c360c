/*
 * Gives the player's interface its wording through small functions, each of which looks up one
 * translation key at the moment it is called. Most take no argument and return the translated text
 * as it is; a few add trailing spaces, and two pass a number into the text. Callers should ask
 * again when they redraw instead of keeping the string, since a kept copy does not follow a change
 * of language. Keys starting with "common." or "guide." lie outside the player's own group.
 */
#pragma once

#include "core/i18n/Translations.h"

#include <QString>

// The player's own texts, each written once, in the current interface language.
namespace PlayerTexts {

inline QString loading()
{
    return translate(QStringLiteral("common.loading"));
}
inline QString playbackError()
{
    return translate(QStringLiteral("player.playbackError"));
}
inline QString retry()
{
    // A key of the common group: rewording it for the player changes the text wherever else that
    // key is used.
    return translate(QStringLiteral("common.retry"));
}
inline QString back()
{
    return translate(QStringLiteral("player.back"));
}
inline QString upNext()
{
    return translate(QStringLiteral("player.upNext"));
}
// "Next episode in 12s"
inline QString nextEpisodeIn(int seconds)
{
    // The number goes in under the name n, so each translation decides where it stands: 12 is
    // passed as "12". The value is neither rounded nor checked here.
    return translate(QStringLiteral("player.nextEpisodeIn"), { { QStringLiteral("n"), QString::number(seconds) } });
}
inline QString playNext()
{
    return translate(QStringLiteral("player.playNext"));
}
inline QString dismiss()
{
    return translate(QStringLiteral("player.dismiss"));
}
inline QString live()
{
    // Taken from the guide's group of keys, not the player's.
    return translate(QStringLiteral("guide.live"));
}
inline QString now()
{
    // Two spaces follow the word, so a title can be appended directly. Trimming the result would
    // join the two.
    return translate(QStringLiteral("player.now")) + QStringLiteral("  ");
}
inline QString next()
{
    // Spaced like now(). For a bare label use nextButton(), which has a key of its own.
    return translate(QStringLiteral("player.next")) + QStringLiteral("  ");
}
inline QString at()
{
    // One trailing space here, not two as in now() and next().
    return translate(QStringLiteral("player.at")) + u' ';
}
inline QString muted()
{
    return translate(QStringLiteral("player.muted"));
}
inline QString episodes()
{
    return translate(QStringLiteral("player.episodes"));
}
inline QString audioAndSubtitles()
{
    return translate(QStringLiteral("player.audioAndSubtitles"));
}
inline QString speed()
{
    return translate(QStringLiteral("player.speed"));
}
inline QString fit()
{
    return translate(QStringLiteral("player.fit"));
}
inline QString sleep()
{
    return translate(QStringLiteral("player.sleep"));
}
// "Sleep 14m"
inline QString sleepMinutesLeft(int minutes)
{
    // A whole sentence with a placeholder, not sleep() with a number attached, because word order
    // differs between languages. Callers convert to whole minutes first.
    return translate(QStringLiteral("player.sleepMinutesLeft"), { { QStringLiteral("n"), QString::number(minutes) } });
}
inline QString autoOn()
{
    return translate(QStringLiteral("player.autoOn"));
}
inline QString autoOff()
{
    return translate(QStringLiteral("player.autoOff"));
}
inline QString nextButton()
{
    return translate(QStringLiteral("player.nextButton"));
}
inline QString previousEpisode()
{
    return translate(QStringLiteral("player.previousEpisode"));
}
inline QString nextEpisode()
{
    return translate(QStringLiteral("player.nextEpisode"));
}
inline QString saving()
{
    return translate(QStringLiteral("player.saving"));
}
inline QString saved()
{
    return translate(QStringLiteral("player.saved"));
}
inline QString resume()
{
    return translate(QStringLiteral("player.resume"));
}
inline QString record()
{
    return translate(QStringLiteral("player.record"));
}
inline QString savedForOffline()
{
    return translate(QStringLiteral("player.savedForOffline"));
}
inline QString saveFailed()
{
    return translate(QStringLiteral("player.saveFailed"));
}
inline QString unknownError()
{
    return translate(QStringLiteral("player.unknownError"));
}

// The sheets and dialogs.
inline QString audio()
{
    return translate(QStringLiteral("player.audio"));
}
inline QString subtitles()
{
    return translate(QStringLiteral("player.subtitles"));
}
inline QString size()
{
    return translate(QStringLiteral("player.size"));
}
inline QString noAudioTracks()
{
    return translate(QStringLiteral("player.noAudioTracks"));
}
inline QString off()
{
    // Separate from autoOff(), so the two can be worded differently in a translation.
    return translate(QStringLiteral("player.off"));
}
inline QString noSubtitles()
{
    return translate(QStringLiteral("player.noSubtitles"));
}
inline QString burnedInSubtitles()
{
    return translate(QStringLiteral("player.burnedInSubtitles"));
}
inline QString subtitleFontSize()
{
    return translate(QStringLiteral("player.subtitleFontSize"));
}
inline QString sampleSubtitleText()
{
    return translate(QStringLiteral("player.sampleSubtitleText"));
}
inline QString displayMode()
{
    return translate(QStringLiteral("player.displayMode"));
}
inline QString sleepTimer()
{
    return translate(QStringLiteral("player.sleepTimer"));
}
inline QString localRecording()
{
    return translate(QStringLiteral("player.localRecording"));
}
inline QString recordingTerms()
{
    return translate(QStringLiteral("player.recordingTerms"));
}
inline QString cancel()
{
    // Another shared key from the common group, like those of loading() and retry().
    return translate(QStringLiteral("common.cancel"));
}
inline QString accept()
{
    return translate(QStringLiteral("player.accept"));
}

} // namespace PlayerTexts
