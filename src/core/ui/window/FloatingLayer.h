#pragma once

#include <QWidget>

// A panel that floats over the pages of the window (the mini player) and still belongs to the keyboard: an
// arrow pressed where the page has no control left in that direction enters it when it lies that way, F6 goes
// there from anywhere on a page, arrows then walk its own controls, and Back, F6 or an arrow past its edge
// returns to the control the focus came from. AppWindow does the moves; the layer only says how it takes the
// focus. Dialogs and sheets stay modal: while one is open the layer is not entered.
class FloatingLayer : public QWidget
{
    Q_OBJECT
public:
    // A page whose own key map uses the arrows (the full player) sets this property to true: an arrow that finds
    // nothing on it stays there instead of entering a floating layer.
    static constexpr const char* arrowsStayOnPageProperty = "kelvoraArrowsStayOnPage";

    explicit FloatingLayer(QWidget* window);

    // Shows what it needs and focuses its first control; false when it has nothing to focus.
    virtual bool takeFocus() = 0;
    // True while the keyboard focus is on the layer or inside it.
    bool holdsFocus() const;
};
