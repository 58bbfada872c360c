#pragma once

#include "core/ui/AppStyles.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMargins>

// The kinds of named style value the theme holds. A screen never spells a colour or a size: it takes one of the
// theme's values, or derives one from it ("the theme's field, with the label in the accent colour").

// How a text looks: pixel size, weight (100 to 900, as in CSS), letter spacing and colour.
struct TextStyle
{
    int size = 14;
    int weight = 400;
    qreal letterSpacing = 0;
    QColor color;

    // base with this size, weight and spacing (the family stays).
    QFont font(QFont base = QFont()) const;
    // units: of a 1280x720 window, scaled as the theme is.
    TextStyle withSize(int units) const;
    TextStyle withWeight(int newWeight) const;
    TextStyle withColor(const QColor& newColor) const;
    // The style sheet of a label in this style on a transparent background, for the few widgets Qt draws from a
    // sheet; every sheet of the program is built here from the theme's values.
    QString styleSheet() const;
};

// A painted box: fill, frame and corner radius (a transparent colour draws nothing).
struct BoxStyle
{
    QColor fill = Qt::transparent;
    QColor frame = Qt::transparent;
    qreal frameWidth = 0;
    qreal radius = 0;
    QList<BoxShadow> shadow;

    BoxStyle withFill(const QColor& newFill) const;
    BoxStyle withRadius(qreal units) const; // scaled as the theme is
    BoxStyle withFrame(const QColor& color, qreal units) const; // scaled as the theme is
    // The style sheet that fills and frames the widget named objectName as this box (it needs
    // Qt::WA_StyledBackground); with no name, the sheet applies to the widget it is set on.
    QString styleSheet(const QString& objectName = {}) const;
};

// The ring a focused control shows. A gap of the screen's own colour between the ring and a filled face keeps
// a light ring readable on a light fill.
struct FocusRingStyle
{
    QColor color;
    qreal width = 2.5;
    qreal gap = 0;
    bool glow = true; // AppStyles::focusGlow around the ring
};

// A focusable face: tiles, tabs, cards that act, and buttons.
struct TileStyle
{
    BoxStyle box;
    FocusRingStyle ring;
    TextStyle label;
    int height = 0; // fixed; 0: as the content needs
    int minHeight = 0; // the least height when the height follows the content
    int iconSize = 0;
    QColor iconColor;
    // The face while the control is disabled or busy.
    QColor disabledFill = Qt::transparent;
    QColor disabledText = Qt::transparent;

    TileStyle withHeight(int units) const; // scaled as the theme is
    TileStyle withLabel(const TextStyle& newLabel) const;
};

// A text field: the filled box, its outline idle and focused, the text, the label above the text, the hint
// and the prefix icon.
struct FieldStyle
{
    BoxStyle box;
    QColor focusFrame;
    qreal focusFrameWidth = 1.5;
    QColor focusFill; // the box's fill while focused: a tint that reads from across the room
    TextStyle text;
    TextStyle label;
    TextStyle hint;
    QColor icon;
    int iconSize = 20;
    QMargins padding;
    int iconGap = 10;
    int labelGap = 2;

    // Sizes in units, scaled as the theme is; the step is added to the text size this style has.
    FieldStyle withTextSize(int units) const;
    FieldStyle withTextSizeStep(int units) const;
    FieldStyle withLabelColor(const QColor& color) const;
};

// The scroll bars of every scrolling view.
struct ScrollBarStyle
{
    int thickness = 8;
    int minimumHandle = 32;
    QColor track = Qt::transparent;
    QColor handle;
    QColor handleActive;
};

// Dialogs and bottom sheets: the dimmed window, the panel and the room kept around it.
struct OverlayStyle
{
    QColor scrim;
    BoxStyle panel;
    int windowMargin = 24;
    int dialogPadding = 24;
    int sheetPadding = 16;
    int sheetMaxWidth = 640;
};
