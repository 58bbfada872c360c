#include "playback/screen/state/PlayerScreenState.h"

#include <QTimer>

// The player's key table. The handler only observes: the view leaves every key unhandled after it, so the
// arrows still move the focus between the overlay's buttons and Back still reaches the window.

namespace {

// The remote's Go Back key as the platform reports it.
constexpr int goBackKey = Qt::Key_Back;

} // namespace

int PlayerScreenState::repeatSeekStep()
{
    m_view.keyRepeatCount += 1;
    if (m_view.keyRepeatCount > 12)
        return 60;
    if (m_view.keyRepeatCount > 5)
        return 30;
    return m_session->settings().skipSeconds;
}

void PlayerScreenState::focusBottomControls()
{
    showControls();
    // After the next frame, so that the overlay shown by the same key is on screen.
    QTimer::singleShot(0, this, [this] {
        if (m_session->isMounted())
            Q_EMIT bottomControlsFocusRequested();
    });
}

void PlayerScreenState::handleKey(const PlayerKeyEvent& event, bool pageOnTop)
{
    using Kind = PlayerKeyEvent::Kind;
    if (event.kind == Kind::up) {
        m_view.keyRepeatCount = 0;
        return;
    }
    if (m_view.keysSuspended || !pageOnTop || !m_session->isMounted())
        return;

    // From a control of the overlay Up and Down walk between its rows up to the top bar: hiding the overlay or
    // changing the channel on the way would leave the top bar out of reach. On the top bar every arrow only
    // walks: its controls act on the item shown, and a seek or a change of channel on the way to one would act
    // on another. Walking keeps the overlay up.
    const bool vertical = event.key == Qt::Key_Up || event.key == Qt::Key_Down;
    const bool arrow = vertical || event.key == Qt::Key_Left || event.key == Qt::Key_Right;
    using Focus = PlayerKeyEvent::Focus;
    if (arrow && (event.focus == Focus::topBar || (event.focus == Focus::overlay && vertical))) {
        if (event.kind == Kind::down) {
            m_view.keyRepeatCount = 0;
            showControls();
        }
        return;
    }

    const bool live = isLive();

    if (event.kind == Kind::repeat) {
        if (live || (event.key != Qt::Key_Left && event.key != Qt::Key_Right))
            return;
        const std::chrono::seconds step(repeatSeekStep());
        m_session->seekTo(event.key == Qt::Key_Left ? m_session->position() - step : m_session->position() + step);
        showControls();
        return;
    }

    m_view.keyRepeatCount = 0;
    const std::chrono::seconds skip(m_session->settings().skipSeconds);
    switch (event.key) {
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_view.controlsVisible)
            m_session->togglePlayPause();
        else
            toggleControls();
        return;
    case Qt::Key_Left:
        if (live) {
            playPrevious();
        } else {
            m_session->seekTo(m_session->position() - skip);
            showControls();
        }
        return;
    case Qt::Key_Right:
        if (live) {
            playNext();
        } else {
            m_session->seekTo(m_session->position() + skip);
            showControls();
        }
        return;
    case Qt::Key_Up:
        if (live)
            playPrevious();
        else
            toggleControls();
        return;
    case Qt::Key_Down:
        focusBottomControls();
        return;
    case Qt::Key_F:
        return;
    case Qt::Key_M:
        toggleMute();
        return;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        changeVolume(5);
        return;
    case Qt::Key_Minus:
        changeVolume(-5);
        return;
    case Qt::Key_Escape:
    case goBackKey:
        requestExit();
        return;
    default:
        toggleControls();
        return;
    }
}
