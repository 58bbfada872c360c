#pragma once

#include <QWidget>

// The seek bar of an on-demand item: a 3-pixel track from 0 to 1, the played part and the thumb in live red, the
// rest dimmed. A press starts a drag, a move changes it, the release ends it; a click is all three at once. It
// works with the pointer only and takes no focus (the arrow keys seek).
class PlayerSeekBar : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerSeekBar(QWidget* parent = nullptr);

    void setValue(double value);
    double value() const { return m_value; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void dragStarted(double value);
    void dragChanged(double value);
    void dragEnded(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double valueAt(double x) const;

    double m_value = 0;
    bool m_dragging = false;
};
