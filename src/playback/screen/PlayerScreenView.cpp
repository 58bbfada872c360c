/*
 * Turns user input on the player screen into view state: handlers change flags in m_status and
 * m_view, then call rebuild(). Showing the overlay starts a single-shot countdown that hides it
 * again, while the cast sheet and a seek drag suspend that countdown and restart it when they
 * finish. A volume drag has its own indicator and timer. Timer callbacks and resumed coroutines
 * check m_mounted before touching the view.
 */
#include "core/log/AppLog.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "playback/screen/PlayerScreenState.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>

// The view's own state: the control overlay and its hide timer, the volume indicator of a vertical drag, the
// up-next card, the transport buttons and the seek bar.

using std::chrono::milliseconds;

// The caller owns the timer. Connecting with this as receiver drops the callback once the screen
// state is destroyed.
std::unique_ptr<ClockTimer> PlayerScreenState::makeTimer(bool singleShot, std::function<void()> onTimeout)
{
    std::unique_ptr<ClockTimer> timer = clock().createTimer();
    timer->setSingleShot(singleShot);
    connect(timer.get(), &ClockTimer::timeout, this, std::move(onTimeout));
    return timer;
}

void PlayerScreenState::restartControlsHideTimer()
{
    if (!m_controlsHideTimer) {
        m_controlsHideTimer = makeTimer(true, [this] {
            // Paused, or dragging the seek bar: the overlay stays until the next restart.
            if (!m_mounted || !m_status.controlsVisible)
                return;
            if (m_status.playing && !m_view.seekDragging)
                hideControls();
        });
    }
    // Stopping first makes the full delay count from the latest call, not from the first one.
    m_controlsHideTimer->stop();
    m_controlsHideTimer->start(controlsHideDelay);
}

void PlayerScreenState::cancelControlsHideTimer()
{
    if (m_controlsHideTimer)
        m_controlsHideTimer->stop();
}

void PlayerScreenState::showControls()
{
    if (!m_status.controlsVisible) {
        m_status.controlsVisible = true;
        rebuild();
    }
    restartControlsHideTimer();
}

void PlayerScreenState::hideControls()
{
    // Returning early keeps controlsHidden() tied to a real change from shown to hidden.
    if (!m_status.controlsVisible)
        return;
    m_status.controlsVisible = false;
    // The slider closes with the overlay, so it is not already open when the controls come back.
    m_view.volumeSliderShown = false;
    rebuild();
    Q_EMIT controlsHidden();
}

void PlayerScreenState::toggleControls()
{
    if (m_status.controlsVisible) {
        hideControls();
        return;
    }
    m_status.controlsVisible = true;
    rebuild();
    restartControlsHideTimer();
}

QCoro::Task<> PlayerScreenState::openCastSheet()
{
    if (!m_status.controlsVisible) {
        m_status.controlsVisible = true;
        rebuild();
    }
    // The overlay must not vanish behind an open sheet; the countdown starts afresh once the sheet
    // is done.
    cancelControlsHideTimer();
    if (m_castSheetPrompt) {
        // The screen can be destroyed while the sheet is open, so self is tested before any member
        // is read after the wait.
        QPointer self(this);
        try {
            co_await m_castSheetPrompt();
        } catch (const std::exception& error) {
            // A failed sheet is only logged, and the code goes on as if it had been closed.
            AppLog::log(QStringLiteral("cast"), QStringLiteral("cast sheet failed: ") + AppException::messageOf(error));
        }
        if (!self || !m_mounted)
            co_return;
    }
    restartControlsHideTimer();
}

void PlayerScreenState::onPointerHover()
{
    // A move over the overlay shown does not keep it up.
    if (m_status.controlsVisible)
        return;
    m_status.controlsVisible = true;
    rebuild();
    restartControlsHideTimer();
}

void PlayerScreenState::setVolumeSliderShown(bool shown)
{
    if (m_view.volumeSliderShown == shown)
        return;
    m_view.volumeSliderShown = shown;
    rebuild();
}

bool PlayerScreenState::isLocalFile() const
{
    const QString url = currentItem().url;
    if (url.startsWith(QLatin1Char('/')) || url.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return true;
    // A drive letter ("C:\" or "C:/") or a UNC path on Windows.
    if (url.size() >= 3 && url.at(0).isLetter() && url.at(1) == QLatin1Char(':')
        && (url.at(2) == QLatin1Char('\\') || url.at(2) == QLatin1Char('/')))
        return true;
    return url.startsWith(QLatin1String("\\\\"));
}

bool PlayerScreenState::hasEpisodeNavigation() const
{
    return !isLive() && m_queue.size() >= 2;
}

bool PlayerScreenState::isUpNextDue() const
{
    // The last queue item has nothing after it, and a dismissed card stays away for that index
    // only.
    if (!hasEpisodeNavigation() || m_queueIndex >= m_queue.size() - 1 || m_queueIndex == m_view.dismissedUpNextIndex)
        return false;
    if (duration() <= milliseconds(0))
        return false;
    // With 100 s of duration and position 95 s, 5 s are left, which is due if upNextLead is at
    // least 5 s. At the very end 0 is left and the card is not due.
    const milliseconds left = duration() - position();
    return left > milliseconds(0) && left <= upNextLead;
}

void PlayerScreenState::dismissUpNext()
{
    m_view.dismissedUpNextIndex = m_queueIndex;
    rebuild();
}

void PlayerScreenState::onVolumeDragStart()
{
    if (!m_mounted)
        return;
    m_view.volumeOverlayShown = true;
    rebuild();
}

void PlayerScreenState::onVolumeDragUpdate(double dy, double height)
{
    if (height <= 0)
        return;
    // A drag over the full height spans 200 volume units, and a negative dy raises the volume: dy
    // -100 on a height of 400 adds 50.
    setVolume(m_settings.volume - dy / height * 200.0);
    // A hide still pending from an earlier drag would otherwise remove the indicator during this
    // one.
    if (m_volumeOverlayTimer)
        m_volumeOverlayTimer->stop();
}

void PlayerScreenState::onVolumeDragEnd()
{
    if (!m_volumeOverlayTimer) {
        m_volumeOverlayTimer = makeTimer(true, [this] {
            if (!m_mounted)
                return;
            m_view.volumeOverlayShown = false;
            rebuild();
        });
    }
    m_volumeOverlayTimer->stop();
    m_volumeOverlayTimer->start(volumeOverlayDelay);
}

void PlayerScreenState::skipBack()
{
    seekTo(position() - std::chrono::seconds(m_settings.skipSeconds));
    showControls();
}

void PlayerScreenState::skipForward()
{
    seekTo(position() + std::chrono::seconds(m_settings.skipSeconds));
    showControls();
}

void PlayerScreenState::onSeekStart(double value)
{
    // Without this the countdown could run out under the finger; onSeekEnd() starts it again.
    cancelControlsHideTimer();
    m_view.seekDragging = true;
    m_view.seekDragValue = std::clamp(value, 0.0, 1.0);
    rebuild();
}

void PlayerScreenState::onSeekChanged(double value)
{
    m_view.seekDragValue = std::clamp(value, 0.0, 1.0);
    rebuild();
}

void PlayerScreenState::onSeekEnd(double value)
{
    m_view.seekDragging = false;
    m_view.seekDragValue = std::clamp(value, 0.0, 1.0);
    // The player seeks only on release; until then just the bar moves. A value of 0.25 in a
    // 3,600,000 ms item gives 900,000 ms.
    seekTo(milliseconds(std::llround(m_view.seekDragValue * double(duration().count()))));
    restartControlsHideTimer();
    rebuild();
}

double PlayerScreenState::seekBarValue() const
{
    // During a drag the bar follows the pointer, not the playback position.
    if (m_view.seekDragging)
        return m_view.seekDragValue;
    // An unknown or zero duration gives 0 and avoids a division by zero.
    if (duration() < milliseconds(1))
        return 0;
    return std::clamp(double(position().count()) / double(duration().count()), 0.0, 1.0);
}
