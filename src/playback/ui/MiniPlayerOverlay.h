#pragma once

#include "core/ui/window/FloatingLayer.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

class MiniPlayer;
class PlayerElidedLabel;
class IconView;
class PlayerSeekBar;
class StyledLabel;

// The mini player's floating window, 280 × 170 with rounded corners and a shadow, above every page of the
// window. It shows the picture fitted on black and, for a few seconds after it opens or after a tap, its
// controls: close, expand, back 10 s, play/pause, forward 10 s, the title and the progress. A drag moves it,
// kept inside the window. The keyboard reaches it as a floating layer of the window (an arrow past the page's edge
// towards it, or F6): its buttons then take the arrows and Select/Enter, the controls stay shown while they hold
// the focus, and Back returns to the page. A click never takes the focus from the page.
class MiniPlayerOverlay : public FloatingLayer
{
    Q_OBJECT
public:
    static constexpr int windowWidth = 280;
    static constexpr int windowHeight = 170;

    MiniPlayerOverlay(MiniPlayer& mini, QWidget* window);

    bool controlsShown() const { return m_controlsShown; }
    bool playing() const { return m_playing; }
    std::chrono::milliseconds position() const { return m_position; }
    std::chrono::milliseconds duration() const { return m_duration; }
    QString timeText() const;

    // The round controls, for tests.
    QWidget* closeButton() const { return m_close; }
    QWidget* expandButton() const { return m_expand; }
    QWidget* backButton() const { return m_back10; }
    QWidget* playPauseButton() const { return m_playPause; }
    QWidget* forwardButton() const { return m_forward10; }

    // Shows the controls and focuses play/pause.
    bool takeFocus() override;

    // Shows or hides the controls; shown ones hide again after delay (none: they stay).
    void setControlsShown(bool shown, std::optional<std::chrono::milliseconds> hideAfter = std::nullopt);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* roundButton(int symbol, int diameter, void (MiniPlayerOverlay::*action)());
    void placeInWindow();
    void moveBy(QPointF delta);
    void sync();
    void seekBy(std::chrono::milliseconds delta);
    void togglePlaying();
    void closeMini();
    void expandMini();

    MiniPlayer& m_mini;
    QPointer<QWidget> m_video;
    QWidget* m_controls;
    QWidget* m_close;
    QWidget* m_expand;
    QWidget* m_back10;
    QWidget* m_playPause;
    QWidget* m_forward10;
    PlayerElidedLabel* m_title;
    StyledLabel* m_positionText;
    StyledLabel* m_durationText;
    PlayerSeekBar* m_progress;
    QTimer m_hideTimer;

    bool m_positioned = false;
    bool m_controlsShown = true;
    bool m_playing = true;
    std::chrono::milliseconds m_position { 0 };
    std::chrono::milliseconds m_duration { 0 };
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
    bool m_keyboardInside = false;
};
