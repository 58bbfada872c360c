#include "playback/ui/MiniPlayer.h"

#include "core/ui/window/AppWindow.h"
#include "platform/Spawn.h"
#include "playback/player/PlayerBackend.h"
#include "playback/ui/MiniPlayerOverlay.h"
#include "playback/ui/MpvVideoWidget.h"

#include <QPointer>

MiniPlayer::MiniPlayer(AppWindow& window)
    : QObject(&window)
    , m_window(window)
{
    setObjectName(QStringLiteral("MiniPlayer"));
}

MiniPlayer& MiniPlayer::of(AppWindow& window)
{
    if (auto* existing = window.findChild<MiniPlayer*>(QStringLiteral("MiniPlayer"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new MiniPlayer(window);
}

MpvVideoWidget* MiniPlayer::videoView() const
{
    return m_video.data();
}

MiniPlayerOverlay* MiniPlayer::overlay() const
{
    return m_overlay.data();
}

bool MiniPlayer::show(
    MpvVideoWidget* video, ExpandCallback onExpand, std::unique_ptr<PlayerBackend> player, const QString& title)
{
    if (m_active)
        return false;
    m_player = std::move(player);
    m_video = video;
    m_title = title;
    m_onExpand = std::move(onExpand);
    m_active = true;
    // Orientation and system UI requests of a phone have nothing to do on a desktop.
    m_overlay = new MiniPlayerOverlay(*this, &m_window);
    m_overlay->show();
    m_overlay->raise();
    return true;
}

void MiniPlayer::expand()
{
    if (!m_player || !m_video)
        return;
    if (m_overlay)
        m_overlay->hide();
    m_active = false;
    const std::chrono::milliseconds position = m_player ? m_player->position() : std::chrono::milliseconds(0);
    ExpandCallback onExpand = std::move(m_onExpand);
    // The old player goes before the new screen opens the stream again.
    close();
    if (onExpand)
        onExpand(position);
}

void MiniPlayer::close()
{
    MiniPlayerOverlay* overlay = m_overlay;
    m_overlay = nullptr;
    // The picture's render context must go while the player still exists.
    if (m_video)
        delete m_video.data();
    m_video = nullptr;
    if (overlay) {
        // Hidden at once, so that a keyboard focus on its buttons goes back to the page now.
        overlay->hide();
        overlay->deleteLater();
    }
    m_title.clear();
    m_onExpand = nullptr;
    m_active = false;
    std::shared_ptr<PlayerBackend> player(std::move(m_player));
    if (!player)
        return;
    auto release = [](std::shared_ptr<PlayerBackend> player) -> QCoro::Task<> {
        try {
            co_await player->stop();
        } catch (const std::exception&) {
            // Released all the same.
        }
    };
    spawn(release(player), QStringLiteral("player.mini"));
}
