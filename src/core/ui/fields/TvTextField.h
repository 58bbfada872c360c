#pragma once

#include "core/ui/fields/TextField.h"
#include "core/ui/focus/TvKeys.h"

#include <functional>

class WideLayout;

// A one-line text field for remote-driven screens, in the theme's field style (16 px text wide, 14 narrow). The
// arrow keys, repeats included, never trap the focus in it, in any layout: Up and Down always leave the field;
// Left and Right move the caret and leave once it already stands at the edge they point to (an empty field is
// left at once). Down runs onMoveDown; the arrow towards the start of a line (Left, or Right in right-to-left
// layouts) runs onMoveLeft when given; any other direction moves the focus to the nearest control that way.
// In the wide layout (window wider than 800) Enter leaves the field downwards too.
//
//     auto* search = new TvTextField;
//     search->setPlaceholderText(translate(QStringLiteral("nav.search")));
//     search->setPrefixIcon(AppIcon::search);
//     search->setOnMoveDown([this] { m_firstResult->setFocus(); });
//     connect(search, &QLineEdit::textChanged, this, &SearchScreen::onQueryChanged);
class TvTextField : public TextField
{
    Q_OBJECT
public:
    using Callback = std::function<void()>;

    explicit TvTextField(QWidget* parent = nullptr);

    void setOnMoveDown(Callback onMoveDown) { m_onMoveDown = std::move(onMoveDown); }
    void setOnMoveLeft(Callback onMoveLeft) { m_onMoveLeft = std::move(onMoveLeft); }
    // Takes the focus the first time the field is shown.
    void setAutofocus(bool autofocus) { m_autofocus = autofocus; }

    bool isWideLayout() const;

    // Leaves the field: hides the on-screen keyboard, drops the focus, and after the current event moves on
    // in the direction (dropped when the field is no longer shown by then). Called from the screen's own
    // onMoveDown or onMoveLeft, it moves to the nearest control that way. With no control that way the field
    // takes the focus back.
    void moveFocus(FocusDirection direction);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyLayout(bool wide);

    Callback m_onMoveDown;
    Callback m_onMoveLeft;
    WideLayout* m_layout;
    bool m_autofocus = false;
    bool m_autofocusDone = false;
    bool m_inCallback = false;
};
