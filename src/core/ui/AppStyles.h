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

// The shared shadows of focused and raised elements, and the pace of every animation. The colours, text
// sizes and named control styles are the Theme's (Theme.h).
class AppStyles
{
public:
    // Named colours for screens that read them one by one; the values are the theme's.
    static QColor accent();
    static QColor background();
    static QColor surface();
    static QColor outline();
    static QColor lightText();
    static QColor mutedText();
    static QColor hintText();
    static QColor onAccent();
    static QColor danger();
    static QColor warning();

    // The shadow lists, each of one shadow.
    static const QList<BoxShadow>& focusGlow(); // every focused tile, button and card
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
