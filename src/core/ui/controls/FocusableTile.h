#pragma once

#include "core/ui/ThemeStyles.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;
class FocusGlowHalo;
class WaitingFocusWatch;

// Wraps any content so that it takes the focus, shows the focus ring (by default an accent border and
// AppStyles::focusGlow, drawn around the tile without taking layout room), and activates on a click, on
// Select, on Enter/Return and numpad Enter, and on Space. Key repeats never activate: holding OK runs onTap once.
// A tile style from the theme gives it a face (fill, corners) and the ring's colour; buttons take a white ring.
//
//     auto* tile = new FocusableTile(poster, [this] { openMovie(id); });
//     tile->setEnterVeto([this] { return keyboardHasFocus(); }); // Enter goes on to the enclosing handlers
//
// The tile is the focus target itself; a screen keeps a pointer to it to move the focus there.
class FocusableTile : public QWidget
{
    Q_OBJECT
public:
    using Callback = std::function<void()>;

    explicit FocusableTile(QWidget* parent = nullptr);
    FocusableTile(QWidget* content, Callback onTap, QWidget* parent = nullptr);
    ~FocusableTile() override;

    // The content fills the tile inside the ring; the tile takes ownership.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    void setOnTap(Callback onTap) { m_onTap = std::move(onTap); }
    // When it returns true, Enter and Return are left to the enclosing handlers; Select still activates.
    void setEnterVeto(std::function<bool()> veto) { m_enterVeto = std::move(veto); }
    // Takes the focus the first time the tile is shown.
    void setAutofocus(bool autofocus) { m_autofocus = autofocus; }
    void setBorderRadius(qreal radius);
    qreal borderRadius() const { return m_style.box.radius; }
    // The face and the ring (Theme::tile and its kin); the style's height, when set, fixes the tile's height.
    void setTileStyle(const TileStyle& style);
    const TileStyle& tileStyle() const { return m_style; }
    // Draws the style's disabled fill in place of its fill (a busy or unavailable button that keeps the focus).
    void setFaceDimmed(bool dimmed);

    bool isFocused() const { return m_focused; }
    // The focus of a window that has not been active yet: the window's focus widget gets no focus event until
    // then, but the ring shows where it is from the window's first frame.
    bool holdsWaitingFocus() const;
    // Runs onTap as a click or an activation key would.
    void activate();

Q_SIGNALS:
    void tapped();
    void focusedChanged(bool focused);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class WaitingFocusWatch;
    void setFocusedState(bool focused, bool animated);
    void watchWaitingFocus();
    void showWaitingFocus();
    void updateHalo();
    qreal focusAmount() const;

    QWidget* m_content = nullptr;
    Callback m_onTap;
    std::function<bool()> m_enterVeto;
    bool m_autofocus = false;
    bool m_autofocusDone = false;
    bool m_focused = false;
    bool m_everFocused = false;
    bool m_pressed = false;
    TileStyle m_style;
    bool m_faceDimmed = false;
    QVariantAnimation* m_animation;
    QPointer<FocusGlowHalo> m_halo;
};
