#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class AppWindow;
class MiniPlayerOverlay;
class MpvVideoWidget;
class PlayerBackend;

// The holder of the one player that keeps playing in a floating window after the full player was minimised.
// One per app window (found with of()), at most one mini player at a time. While active it owns the player and
// its picture; expanding reopens a full player at the position reached, closing stops playback.
class MiniPlayer : public QObject
{
    Q_OBJECT
public:
    // Reopens the full player; receives the mini player's position at that moment.
    using ExpandCallback = std::function<void(std::chrono::milliseconds position)>;

    // The window's mini player (made on first use).
    static MiniPlayer& of(AppWindow& window);

    bool isActive() const { return m_active; }
    PlayerBackend* player() const { return m_player.get(); }
    MpvVideoWidget* videoView() const;
    QString title() const { return m_title; }
    MiniPlayerOverlay* overlay() const;

    // Shows the floating window with the player and its picture (either may be null); false, with nothing
    // taken, while a mini player is shown.
    bool show(
        MpvVideoWidget* video, ExpandCallback onExpand, std::unique_ptr<PlayerBackend> player, const QString& title);
    // Removes the window and reopens the full player at the position reached; nothing without a player.
    void expand();
    // Removes the window, forgets everything, stops and releases the player.
    void close();

private:
    explicit MiniPlayer(AppWindow& window);

    AppWindow& m_window;
    std::unique_ptr<PlayerBackend> m_player;
    QPointer<MpvVideoWidget> m_video;
    QString m_title;
    QPointer<MiniPlayerOverlay> m_overlay;
    bool m_active = false;
    ExpandCallback m_onExpand;
};
