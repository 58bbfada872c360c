/*
 * Declares a fixed-size progress circle whose show and hide events drive its timer.
 */
#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// A small turning progress circle for waits of unknown length.
class BusySpinner : public QWidget
{
    Q_OBJECT
public:
    explicit BusySpinner(int diameter, QColor color, QWidget* parent = nullptr);

    QSize sizeHint() const override { return { m_diameter, m_diameter }; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    QColor m_color;
    // Degrees turned, 0 to 354 in steps of 6; kept while hidden, so the arc resumes there.
    int m_angle = 0;
    QTimer* m_timer;
};
