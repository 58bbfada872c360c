#pragma once

#include "core/ui/Page.h"
#include "playback/screen/PlayerScreenArgs.h"
#include "playback/screen/PlayerScreenState.h"

#include <QPointer>

#include <memory>

class MpvVideoWidget;
class PlayerLoadingIndicator;
class QLabel;

// The full-screen player. Every screen that plays something opens it the same way, by pushing it with the item
// and, optionally, a queue:
//
//     PlayerScreenArgs args;
//     args.title = channel.name; args.url = client->liveStreamUrl(channel.streamId);
//     args.config = config; args.icon = channel.icon; args.liveStreamId = channel.streamId; args.client = client;
//     co_await window->navigator().push(new PlayerScreen(std::move(args), playerServices));
//
// The screen starts playing as it is constructed (a player that cannot be created throws AppException, and
// there is no screen). Back and Escape leave it; the page then owns nothing more and the player goes with it.
//
// Layers, bottom to top: the video surface, the loading indicator, the error text. The control overlay, the
// error panel, the up-next card and the volume indicator join as further layers.
class PlayerScreen : public Page
{
    Q_OBJECT
public:
    PlayerScreen(PlayerScreenArgs args, PlayerScreenState::Services services, QWidget* parent = nullptr);
    ~PlayerScreen() override;

    PlayerScreenState& state() { return *m_state; }
    const PlayerScreenState& state() const { return *m_state; }

    // For tests: the layers as shown.
    MpvVideoWidget* videoView() const { return m_video; }
    PlayerLoadingIndicator* loadingIndicator() const { return m_loading; }
    QLabel* errorLabel() const { return m_error; }

    // Back runs the player's own leaving; the page pops itself when that is done.
    bool onBackRequested() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The screen's own option: the video output the view can draw.
    static PlayerScreenState::Services withVideoOutput(PlayerScreenState::Services services);
    void onPlayerCreated(PlayerBackend* player);
    void rebuild();
    void layoutLayers();
    void leave();

    std::unique_ptr<PlayerScreenState> m_state;
    MpvVideoWidget* m_video = nullptr;
    PlayerLoadingIndicator* m_loading;
    QLabel* m_error;
    bool m_leaving = false;
};
