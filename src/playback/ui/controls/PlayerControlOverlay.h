#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class BoxFrame;
class PlayerControlButton;
class PlayerElidedLabel;
class PlayerNowNextPanel;
class PlayerScreenState;
class PlayerSeekBar;
class PlayerTransportButton;
class PlayerVolumeSlider;
class QHBoxLayout;
class StyledLabel;

// The player's control overlay over the whole screen, from top to bottom: the top bar (back, title, cast,
// favourite, mini player, close), the media information line, the transport row, the live row or the seek row,
// the now/next panel of a live channel and the bottom row of labelled buttons, led by the volume control. It is
// built once and follows the state on every sync(); a control that the current item does not offer is hidden.
// Clicks on its empty parts fall through to the screen (a click toggles the overlay).
class PlayerControlOverlay : public QWidget
{
    Q_OBJECT
public:
    // What the buttons open outside the state: the sheets and dialogs, the cast sheet, the mini player.
    struct Actions
    {
        std::function<void()> openAudioSubtitles;
        std::function<void()> openFit;
        std::function<void()> openSleepTimer;
        std::function<void()> openEpisodes;
        std::function<void()> openCast;
        std::function<void()> openMiniPlayer;
    };

    PlayerControlOverlay(PlayerScreenState& state, Actions actions, QWidget* parent = nullptr);

    // Shows the state: which controls exist for the item, their labels, symbols and values.
    void sync();
    // The button that carries the bottom row's focus (the saving button, else "Audio & Subtitles").
    PlayerControlButton* bottomFocusButton() const;
    // Where the rows at the bottom (the live or seek row, the now/next panel, the button row) begin, in this
    // overlay's coordinates, with its layout brought up to date.
    int lowerRowsTop();

    // The row of back, title, cast, favourite, mini player and close.
    QWidget* topBar() const { return m_topBar; }

    // For tests: the controls as shown.
    PlayerTransportButton* skipBackButton() const { return m_skipBack; }
    PlayerTransportButton* skipForwardButton() const { return m_skipForward; }
    PlayerTransportButton* previousItemButton() const { return m_previousItem; }
    PlayerTransportButton* nextItemButton() const { return m_nextItem; }
    PlayerTransportButton* previousEpisodeButton() const { return m_previousEpisode; }
    PlayerTransportButton* nextEpisodeButton() const { return m_nextEpisode; }
    PlayerTransportButton* playPauseButton() const { return m_playPause; }
    PlayerTransportButton* castButton() const { return m_cast; }
    PlayerTransportButton* favoriteButton() const { return m_favorite; }
    PlayerTransportButton* backButton() const { return m_back; }
    PlayerTransportButton* miniPlayerButton() const { return m_mini; }
    PlayerTransportButton* closeButton() const { return m_close; }
    PlayerControlButton* volumeButton() const { return m_volume; }
    PlayerControlButton* episodesButton() const { return m_episodes; }
    PlayerControlButton* saveButton() const { return m_save; }
    PlayerControlButton* audioSubtitlesButton() const { return m_audioSubtitles; }
    PlayerControlButton* speedButton() const { return m_speed; }
    PlayerControlButton* fitButton() const { return m_fit; }
    PlayerControlButton* sleepButton() const { return m_sleep; }
    PlayerControlButton* autoplayButton() const { return m_autoplay; }
    PlayerControlButton* nextButton() const { return m_next; }
    QWidget* liveRow() const { return m_liveRow; }
    QWidget* seekRow() const { return m_seekRow; }
    PlayerSeekBar* seekBar() const { return m_seekBar; }
    StyledLabel* speedLabel() const { return m_speedLabel; }
    StyledLabel* timeLabel() const { return m_timeLabel; }
    PlayerElidedLabel* titleLabel() const { return m_title; }
    PlayerElidedLabel* liveTitleLabel() const { return m_liveTitle; }
    PlayerNowNextPanel* nowNextPanel() const { return m_nowNext; }
    PlayerVolumeSlider* volumeSlider() const { return m_volumeSlider; }
    BoxFrame* mediaInfo() const { return m_mediaInfoBand; }
    StyledLabel* mediaInfoLabel() const { return m_mediaInfo; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildTopBar();
    QWidget* buildTransportRow();
    QWidget* buildSeekRows();
    QWidget* buildBottomRow();
    void syncSaveButton();
    void placeVolumeSlider();
    void updateVolumeHover();

    PlayerScreenState& m_state;
    Actions m_actions;

    QWidget* m_topBar = nullptr;
    PlayerTransportButton* m_back = nullptr;
    PlayerElidedLabel* m_title = nullptr;
    PlayerTransportButton* m_cast = nullptr;
    PlayerTransportButton* m_favorite = nullptr;
    PlayerTransportButton* m_mini = nullptr;
    PlayerTransportButton* m_close = nullptr;
    BoxFrame* m_mediaInfoBand = nullptr;
    StyledLabel* m_mediaInfo = nullptr;

    PlayerTransportButton* m_skipBack = nullptr;
    PlayerTransportButton* m_previousItem = nullptr;
    PlayerTransportButton* m_previousEpisode = nullptr;
    PlayerTransportButton* m_playPause = nullptr;
    PlayerTransportButton* m_skipForward = nullptr;
    PlayerTransportButton* m_nextItem = nullptr;
    PlayerTransportButton* m_nextEpisode = nullptr;

    QWidget* m_liveRow = nullptr;
    PlayerElidedLabel* m_liveTitle = nullptr;
    QWidget* m_seekRow = nullptr;
    QWidget* m_lowerRows = nullptr; // holds the live and seek rows, the first of the rows at the bottom
    StyledLabel* m_speedLabel = nullptr;
    PlayerSeekBar* m_seekBar = nullptr;
    StyledLabel* m_timeLabel = nullptr;
    PlayerNowNextPanel* m_nowNext = nullptr;

    QHBoxLayout* m_bottomRow = nullptr;
    PlayerControlButton* m_volume = nullptr;
    PlayerControlButton* m_episodes = nullptr;
    PlayerControlButton* m_save = nullptr;
    PlayerControlButton* m_audioSubtitles = nullptr;
    PlayerControlButton* m_speed = nullptr;
    PlayerControlButton* m_fit = nullptr;
    PlayerControlButton* m_sleep = nullptr;
    PlayerControlButton* m_autoplay = nullptr;
    PlayerControlButton* m_next = nullptr;
    PlayerVolumeSlider* m_volumeSlider = nullptr;
    bool m_wide = true;
};
