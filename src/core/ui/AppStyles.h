#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

class QPainter;

// One shadow of a shadow list: colour, offset, blur radius and spread, in logical pixels.
struct BoxShadow
{
    QColor color;
    QPointF offset;
    qreal blur = 0;
    qreal spread = 0;
};

// The shared colours and shadows of every screen, so that all subsystems look and react alike.
class AppStyles
{
public:
    // Colours (0xAARRGGBB).
    static QColor accent() { return QColor::fromRgba(0xFF00E5FF); }
    static QColor background() { return QColor::fromRgba(0xFF0A0E21); }
    static QColor surface() { return QColor::fromRgba(0xFF0D0D22); }
    static QColor outline() { return QColor::fromRgba(0xFF1E1E40); }
    static QColor lightText() { return QColor::fromRgba(0xFFF0F0F8); }
    static QColor mutedText() { return QColor::fromRgba(0xFF7B7BA0); }
    static QColor hintText() { return QColor::fromRgba(0xFF4A4A70); }
    static QColor onAccent() { return QColor::fromRgba(0xFF060613); }
    // Destructive actions, failures and a nearly full store; waits and paused work.
    static QColor danger() { return QColor::fromRgba(0xFFFF5252); }
    static QColor warning() { return QColor::fromRgba(0xFFFFA726); }

    // The shadow lists, each of one shadow.
    static const QList<BoxShadow>& focusGlow();  // every focused tile, button and card
    static const QList<BoxShadow>& cardShadow(); // the add-playlist card
    static const QList<BoxShadow>& softShadow(); // raised cards of the home screen

    // The focus ring's width.
    static constexpr qreal focusBorderWidth = 2.5;
    // Room a control keeps around its box so that its glow is drawn inside its own bounds.
    static int shadowMargin(const QList<BoxShadow>& shadows);

    // Paints the shadows of a rounded box (the box itself is not filled). The blur is approximated by rings
    // of falling alpha, which reads the same at these sizes and costs no offscreen buffer.
    static void paintShadows(QPainter& painter, const QRectF& box, qreal radius, const QList<BoxShadow>& shadows);

    // Scales every animation of the kit; tests set 0 so that a state shows at once.
    static void setAnimationScale(qreal scale);
    static int animationMs(int ms);
};
