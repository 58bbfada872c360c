#pragma once

#include <QString>

// The player's own texts, each written once. They read the same in every interface language.
namespace PlayerTexts {

inline QString loading()
{
    return QStringLiteral("Loading...");
}
inline QString playbackError()
{
    return QStringLiteral("Playback Error");
}
inline QString retry()
{
    return QStringLiteral("Retry");
}
inline QString back()
{
    return QStringLiteral("Back");
}
inline QString upNext()
{
    return QStringLiteral("Up next");
}
// "Next episode in 12s"
inline QString nextEpisodeIn(int seconds)
{
    return QStringLiteral("Next episode in %1s").arg(seconds);
}
inline QString playNext()
{
    return QStringLiteral("Play next");
}
inline QString dismiss()
{
    return QStringLiteral("Dismiss");
}
inline QString live()
{
    return QStringLiteral("LIVE");
}
inline QString now()
{
    return QStringLiteral("NOW  ");
}
inline QString next()
{
    return QStringLiteral("NEXT  ");
}
inline QString at()
{
    return QStringLiteral("at ");
}
inline QString muted()
{
    return QStringLiteral("Muted");
}
inline QString episodes()
{
    return QStringLiteral("Episodes");
}
inline QString audioAndSubtitles()
{
    return QStringLiteral("Audio & Subtitles");
}
inline QString speed()
{
    return QStringLiteral("Speed");
}
inline QString fit()
{
    return QStringLiteral("Fit");
}
inline QString sleep()
{
    return QStringLiteral("Sleep");
}
// "Sleep 14m"
inline QString sleepMinutesLeft(int minutes)
{
    return QStringLiteral("Sleep %1m").arg(minutes);
}
inline QString autoOn()
{
    return QStringLiteral("Auto On");
}
inline QString autoOff()
{
    return QStringLiteral("Auto Off");
}
inline QString nextButton()
{
    return QStringLiteral("Next");
}
inline QString previousEpisode()
{
    return QStringLiteral("Previous episode");
}
inline QString nextEpisode()
{
    return QStringLiteral("Next episode");
}
inline QString saving()
{
    return QStringLiteral("Saving…");
}
inline QString saved()
{
    return QStringLiteral("Saved");
}
inline QString resume()
{
    return QStringLiteral("Resume");
}
inline QString record()
{
    return QStringLiteral("Record");
}
inline QString savedForOffline()
{
    return QStringLiteral("Saved for offline viewing.");
}
inline QString saveFailed()
{
    return QStringLiteral("Save failed: ");
}
inline QString unknownError()
{
    return QStringLiteral("unknown error");
}

// The sheets and dialogs.
inline QString audio()
{
    return QStringLiteral("Audio");
}
inline QString subtitles()
{
    return QStringLiteral("Subtitles");
}
inline QString size()
{
    return QStringLiteral("Size");
}
inline QString noAudioTracks()
{
    return QStringLiteral("No audio tracks available");
}
inline QString off()
{
    return QStringLiteral("Off");
}
inline QString noSubtitles()
{
    return QStringLiteral("No subtitles available");
}
inline QString burnedInSubtitles()
{
    return QStringLiteral("This version has burned-in subtitles — they are part of the video and can't be changed or "
                          "turned off. For other languages, play a different version of this title (e.g. the EN one).");
}
inline QString subtitleFontSize()
{
    return QStringLiteral("Subtitle Font Size");
}
inline QString sampleSubtitleText()
{
    return QStringLiteral("Sample Subtitle Text");
}
inline QString displayMode()
{
    return QStringLiteral("Display Mode");
}
inline QString sleepTimer()
{
    return QStringLiteral("Sleep Timer");
}
inline QString localRecording()
{
    return QStringLiteral("Local Recording");
}
inline QString recordingTerms()
{
    return QStringLiteral("Saving is for personal, time-shifted viewing of content you are authorized to access. "
                          "Saved content auto-expires after 48 hours by default.");
}
inline QString cancel()
{
    return QStringLiteral("Cancel");
}
inline QString accept()
{
    return QStringLiteral("Accept");
}

} // namespace PlayerTexts
