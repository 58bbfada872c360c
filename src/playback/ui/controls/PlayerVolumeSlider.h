#pragma once

#include <QWidget>

// The volume control's hover slider: a vertical track from 0 (bottom) to 100 (top) on a rounded black panel,
// 44 × 150. Dragging reports the chosen volume; pointer only, no focus.
class PlayerVolumeSlider : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 44;
    static constexpr int panelHeight = 150;

    explicit PlayerVolumeSlider(QWidget* parent = nullptr);

    void setVolume(double volume);
    double volume() const { return m_volume; }

Q_SIGNALS:
    void dragStarted();
    void volumeDragged(double volume);
    void dragEnded();
    void hoverChanged(bool inside);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF trackRect() const;
    double volumeAt(double y) const;

    double m_volume = 100;
    bool m_dragging = false;
};
