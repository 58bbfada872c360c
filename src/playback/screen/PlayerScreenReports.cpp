#include "platform/Spawn.h"
#include "playback/screen/PlaybackProgress.h"
#include "playback/screen/PlaybackRecovery.h"
#include "playback/screen/PlayerScreenState.h"

// What the player reports that the state handles itself; position, duration, buffering, completion, the log and
// the audio devices go straight to the concern that owns them (subscribeToPlayer).

void PlayerScreenState::onPlayingChanged(bool value)
{
    if (!m_mounted)
        return;
    m_status.playing = value;
    if (value) {
        m_status.loading = false;
        m_status.hasError = false;
    }
    rebuild();
    if (!value)
        spawn(m_progress->saveProgress(), QStringLiteral("player.progress"));
    publishRemoteState();
    if (value)
        m_recovery->onPlaybackReady();
}

void PlayerScreenState::onPlaybackError(const QString& text)
{
    spawn(m_recovery->onPlaybackError(text), QStringLiteral("player.recovery"));
}
