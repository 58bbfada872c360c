#pragma once

#include "core/ui/AppIcon.h"
#include "core/ui/controls/FocusableTile.h"

class StyledLabel;

// A labelled button of the player's bottom row: the symbol (or a widget drawn in its place) over a label. White
// while idle; in the accent colour, with the accent ring and glow, while it holds the focus. A click, Select or
// Enter runs onPressed; every other key (Space too) goes on to the player's key handler and the focus moves.
class PlayerControlButton : public FocusableTile
{
    Q_OBJECT
public:
    PlayerControlButton(AppIcon icon, const QString& label, Callback onPressed, QWidget* parent = nullptr);

    void setIcon(AppIcon icon);
    void setLabel(const QString& label);
    QString label() const;
    // Drawn in place of the symbol (the saving button's progress ring); null: the symbol again.
    void setIconWidget(QWidget* widget);
    void setWide(bool wide);

    // The look of the player's focusable controls: no face, an accent ring of 2 with rounded corners of 8.
    static TileStyle buttonStyle();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyColors();

    IconView* m_icon;
    QWidget* m_iconWidget = nullptr;
    StyledLabel* m_label;
};

// A round transport button of the player (skip, play/pause, previous and next): a symbol that takes the focus
// and Select/Enter, and stops them, so that the player's own handler never also toggles on the same key.
class PlayerTransportButton : public FocusableTile
{
    Q_OBJECT
public:
    PlayerTransportButton(AppIcon icon, int size, Callback onPressed, QWidget* parent = nullptr);

    void setIcon(AppIcon icon);
    AppIcon icon() const { return m_icon->icon(); }
    // Dimmed: the disabled colour, and a press does nothing.
    void setDimmed(bool dimmed);
    bool isDimmed() const { return m_dimmed; }
    void setColor(const QColor& color);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyColors();

    IconView* m_icon;
    Callback m_onPressed;
    QColor m_color;
    bool m_dimmed = false;
};
