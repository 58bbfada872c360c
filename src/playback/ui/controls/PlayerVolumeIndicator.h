#pragma once

#include <QWidget>

// The volume shown while it is dragged on the picture: the speaker symbol, a vertical bar filled from the bottom,
// and the volume as a number, on a rounded black card of 52 × 190.
class PlayerVolumeIndicator : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 52;
    static constexpr int cardHeight = 190;

    explicit PlayerVolumeIndicator(QWidget* parent = nullptr);

    void setVolume(double volume);
    double volume() const { return m_volume; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_volume = 100;
};
