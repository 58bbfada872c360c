#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// A thin rounded bar filled to a fraction, or a moving stripe when the fraction is unknown.
class StorageBar : public QWidget
{
    Q_OBJECT
public:
    explicit StorageBar(int height, QWidget* parent = nullptr);

    // nothing: indeterminate.
    void setFraction(std::optional<double> fraction);
    void setColor(const QColor& color);
    std::optional<double> fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    std::optional<double> m_fraction = 0.0;
    QColor m_color;
    int m_phase = 0;
    int m_timer = 0;
};
