#include "platform/Spawn.h"
#include "platform/process/ScreenSaverInhibitor.h"
#include "playback/screen/session/PlaybackProgress.h"
#include "playback/screen/session/PlaybackRecovery.h"
#include "playback/screen/session/PlaybackSession.h"

// What the player reports that the session handles itself; position, duration, buffering, completion, the log and
// the audio devices go straight to the concern that owns them (subscribeToPlayer).

void PlaybackSession::onPlayingChanged(bool value)
{
    if (!m_mounted)
        return;
    m_status.playing = value;
    if (value) {
        m_status.loading = false;
        m_status.hasError = false;
    }
    notifyChanged();
    updateScreenAwake();
    if (!value)
        spawn(m_progress->saveProgress(), QStringLiteral("player.progress"));
    publishRemoteState();
    if (value)
        m_recovery->onPlaybackReady();
}

void PlaybackSession::setInBackground(bool background)
{
    if (background == m_inBackground)
        return;
    m_inBackground = background;
    if (background && m_mounted) {
        // Nobody watches a minimised or hidden player: it pauses, and stays paused when the window comes back.
        if (PlayerBackend* player = m_player.get(); player && player->isPlaying())
            spawn(player->pause(), QStringLiteral("player.transport"));
        spawn(m_progress->saveProgress(), QStringLiteral("player.progress"));
    }
    updateScreenAwake();
}

void PlaybackSession::updateScreenAwake()
{
    ScreenSaverInhibitor* screenSaver = m_services.screenSaver;
    const bool wanted = m_mounted && !m_inBackground && m_status.playing;
    if (!screenSaver || wanted == m_screenAwake)
        return;
    m_screenAwake = wanted;
    if (wanted)
        screenSaver->inhibit(QStringLiteral("Playing video"));
    else
        screenSaver->uninhibit();
}

void PlaybackSession::onPlaybackError(const QString& text)
{
    spawn(m_recovery->onPlaybackError(text), QStringLiteral("player.recovery"));
}
