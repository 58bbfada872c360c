#pragma once

#include "core/ui/ThemeStyles.h"

#include <QWidget>

// A plain widget that paints one of the theme's boxes (fill, frame, rounded corners, shadow) behind its
// children: cards, panels, the error box.
class BoxFrame : public QWidget
{
    Q_OBJECT
public:
    explicit BoxFrame(const BoxStyle& style, QWidget* parent = nullptr);

    void setBoxStyle(const BoxStyle& style);
    const BoxStyle& boxStyle() const { return m_style; }

    // Paints box into rect; used by every control that draws a themed box.
    static void paintBox(QPainter& painter, const QRectF& rect, const BoxStyle& box);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BoxStyle m_style;
};
