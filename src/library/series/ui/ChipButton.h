#pragma once

#include "core/ui/controls/FocusableTile.h"

class StyledLabel;

// A small rounded chip that acts (a season, a sort key): filled in the accent colour with dark bold text while
// selected, dark with grey text otherwise; it is as wide as its text and shows the white focus ring.
class ChipButton : public FocusableTile
{
    Q_OBJECT

public:
    ChipButton(const QString& text, Callback onTap, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

private:
    StyledLabel* m_label;
    bool m_selected = false;
};
