#include "core/log/AppLog.h"
#include "core/log/CredentialRedaction.h"
#include "platform/Clock.h"
#include "playback/screen/PlayerScreenState.h"

// What the player reports. The recovery ladder, the stall and freeze watchdogs, progress saving and the
// completion step come with their own files; until then these keep the shared members and the loading
// indicator right.

void PlayerScreenState::onPositionChanged(std::chrono::milliseconds reported)
{
    const bool advanced = reported > position;
    position = reported;
    if (!advanced)
        return;
    lastPositionAdvanceMs = clock().nowMs();
    if (loading && m_mounted) {
        loading = false;
        rebuild();
        cancelStallWatchdog();
    }
}

void PlayerScreenState::onDurationChanged(std::chrono::milliseconds reported)
{
    duration = reported;
}

void PlayerScreenState::onPlayingChanged(bool value)
{
    if (!m_mounted)
        return;
    playing = value;
    if (value) {
        loading = false;
        hasError = false;
    }
    rebuild();
}

void PlayerScreenState::onBufferingChanged(bool buffering)
{
    // A report right after the picture moved is a hiccup, not a stall: no indicator.
    const bool show
        = buffering && !(m_player && m_player->isPlaying()) && clock().nowMs() - lastPositionAdvanceMs >= 1200;
    if (m_mounted && show != loading) {
        loading = show;
        rebuild();
    }
}

void PlayerScreenState::onPlaybackError(const QString& text)
{
    // Until the retry ladder exists, a failed load ends in the error state.
    log(QStringLiteral("playback error (attempt %1): %2").arg(attempts).arg(redactCredentials(text)));
    hasError = true;
    loading = false;
    errorMessage = text;
    rebuild();
}

void PlayerScreenState::onCompleted()
{
}

void PlayerScreenState::onMpvLog(const QString&, const QString&, const QString&)
{
}

void PlayerScreenState::onAudioDevicesChanged(const QList<AudioDevice>&)
{
}

void PlayerScreenState::onLifecycleChange(Qt::ApplicationState)
{
}

void PlayerScreenState::checkFrozenClock()
{
}

QCoro::Task<> PlayerScreenState::saveProgress()
{
    co_return;
}

void PlayerScreenState::publishRemoteState()
{
}
