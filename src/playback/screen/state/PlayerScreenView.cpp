/*
 * Turns pointer, button and drag input into the overlay state in m_view and into seek and volume
 * calls on the session. A changed state is followed by rebuild, so the view redraws from m_view
 * and the session. Single-shot timers take the overlay and the volume indicator away again, and
 * input that should keep them up stops or restarts those timers. Position reports from the session
 * drive the time display and the up-next card, at a limited rate.
 */
#include "core/log/AppLog.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "playback/screen/state/PlayerScreenState.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>

// The view's own state: the control overlay and its hide timer, the volume indicator of a vertical drag, the
// up-next card, the transport buttons, the seek bar and the time display.

using std::chrono::milliseconds;

// The caller owns the timer, and destroying it also ends the connection, so onTimeout cannot run
// afterwards. Timers come from the session's clock, the same one that onPositionAdvanced reads.
std::unique_ptr<ClockTimer> PlayerScreenState::makeTimer(bool singleShot, std::function<void()> onTimeout)
{
    std::unique_ptr<ClockTimer> timer = m_session->clock().createTimer();
    timer->setSingleShot(singleShot);
    connect(timer.get(), &ClockTimer::timeout, this, std::move(onTimeout));
    return timer;
}

// Creates the timer on first use and then reuses it. Each call begins the full 5 s again: calls at
// 0 s and 3 s hide the overlay at 8 s, not at 5 s.
void PlayerScreenState::restartControlsHideTimer()
{
    if (!m_controlsHideTimer) {
        m_controlsHideTimer = makeTimer(true, [this] {
            // Paused, or dragging the seek bar: the overlay stays until the next restart.
            if (!m_session->isMounted() || !m_view.controlsVisible)
                return;
            if (m_session->status().playing && !m_view.seekDragging)
                hideControls();
        });
    }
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
    if (!m_view.controlsVisible) {
        m_view.controlsVisible = true;
        rebuild();
    }
    restartControlsHideTimer();
}

void PlayerScreenState::hideControls()
{
    if (!m_view.controlsVisible)
        return;
    // The volume slider is part of the overlay and is cleared with it, or it would still be open
    // when the overlay returns. Both flags change before the signals, so listeners read the hidden
    // state.
    m_view.controlsVisible = false;
    m_view.volumeSliderShown = false;
    rebuild();
    Q_EMIT controlsHidden();
}

void PlayerScreenState::toggleControls()
{
    if (m_view.controlsVisible) {
        hideControls();
        return;
    }
    m_view.controlsVisible = true;
    rebuild();
    restartControlsHideTimer();
}

QCoro::Task<> PlayerScreenState::openCastSheet()
{
    if (!m_view.controlsVisible) {
        m_view.controlsVisible = true;
        rebuild();
    }
    // Stopped even when the overlay was already visible, as a running timer would hide it under
    // the open sheet.
    cancelControlsHideTimer();
    if (m_castSheetPrompt) {
        QPointer self(this);
        try {
            co_await m_castSheetPrompt();
        } catch (const std::exception& error) {
            // A failed sheet is only logged and then takes the same path as a closed one, so the
            // hide timer still restarts.
            AppLog::log(QStringLiteral("cast"), QStringLiteral("cast sheet failed: ") + AppException::messageOf(error));
        }
        if (!self || !m_session->isMounted())
            co_return;
    }
    restartControlsHideTimer();
}

void PlayerScreenState::onPointerHover()
{
    // A move over the overlay shown does not keep it up.
    if (m_view.controlsVisible)
        return;
    m_view.controlsVisible = true;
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
    const QString url = m_session->currentItem().url;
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
    return !isLive() && m_session->queue().size() >= 2;
}

// True in the last 40 s of an item that has a successor in the queue. With a length of 1440 s,
// position 1410 s leaves 30 s and is due, while 1390 s leaves 50 s and is not. An unknown length,
// or a position at or past the end, gives false.
bool PlayerScreenState::isUpNextDue() const
{
    const int index = m_session->queueIndex();
    if (!hasEpisodeNavigation() || index >= m_session->queue().size() - 1 || index == m_view.dismissedUpNextIndex)
        return false;
    if (m_session->duration() <= milliseconds(0))
        return false;
    const milliseconds left = m_session->duration() - m_session->position();
    return left > milliseconds(0) && left <= upNextLead;
}

void PlayerScreenState::dismissUpNext()
{
    // Stores the index rather than a flag, so the dismissal holds for this item only and the next
    // one can show its card.
    m_view.dismissedUpNextIndex = m_session->queueIndex();
    rebuild();
}

void PlayerScreenState::onVolumeDragStart()
{
    if (!m_session->isMounted())
        return;
    m_view.volumeOverlayShown = true;
    rebuild();
}

void PlayerScreenState::onVolumeDragUpdate(double dy, double height)
{
    if (height <= 0)
        return;
    // Moving over half the height changes the volume by 100. With a height of 800, dy = -80
    // (upward) adds 20. The change is applied to the current setting, so dy is the movement since
    // the previous update, not since the drag began.
    m_session->setVolume(m_session->settings().volume - dy / height * 200.0);
    // A timer left from an earlier drag would otherwise hide the indicator in the middle of this
    // one.
    if (m_volumeOverlayTimer)
        m_volumeOverlayTimer->stop();
}

void PlayerScreenState::onVolumeDragEnd()
{
    if (!m_volumeOverlayTimer) {
        m_volumeOverlayTimer = makeTimer(true, [this] {
            if (!m_session->isMounted())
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
    m_session->seekTo(m_session->position() - std::chrono::seconds(m_session->settings().skipSeconds));
    showControls();
}

void PlayerScreenState::skipForward()
{
    m_session->seekTo(m_session->position() + std::chrono::seconds(m_session->settings().skipSeconds));
    showControls();
}

void PlayerScreenState::onSeekStart(double value)
{
    // No timeout may hide the overlay during the drag; onSeekEnd starts the timer again.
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
    // Cleared first, so that seekBarValue goes back to following the player's position.
    m_view.seekDragging = false;
    m_view.seekDragValue = std::clamp(value, 0.0, 1.0);
    // The drag value is a fraction of the length: 0.25 of 2,400,000 ms seeks to 600,000 ms.
    m_session->seekTo(milliseconds(std::llround(m_view.seekDragValue * double(m_session->duration().count()))));
    restartControlsHideTimer();
    rebuild();
}

double PlayerScreenState::seekBarValue() const
{
    if (m_view.seekDragging)
        return m_view.seekDragValue;
    // Without a known length there is nothing to divide by, so the bar rests at the start.
    if (m_session->duration() < milliseconds(1))
        return 0;
    return std::clamp(double(m_session->position().count()) / double(m_session->duration().count()), 0.0, 1.0);
}

void PlayerScreenState::onPositionAdvanced()
{
    // The time display follows at most about every 0.75 s, and only while it is shown; so does the up-next
    // card, which counts down also while the overlay is hidden.
    const qint64 now = m_session->clock().nowMs();
    // A change of the card's state is shown at once, even with the overlay hidden. Otherwise more
    // than 750 ms must have passed: after a refresh at 1000 ms, a report at 1750 ms is skipped and
    // one at 1751 ms rebuilds.
    const bool upNextDue = isUpNextDue();
    const bool upNextChanged = upNextDue != m_view.upNextDue;
    m_view.upNextDue = upNextDue;
    if (upNextChanged && m_session->isMounted()) {
        m_view.lastUiRefreshMs = now;
        rebuild();
    } else if ((m_view.controlsVisible || upNextDue) && m_session->isMounted()
        && now - m_view.lastUiRefreshMs > uiRefreshInterval.count()) {
        m_view.lastUiRefreshMs = now;
        rebuild();
    }
}
