#pragma once

#include "core/ui/AppIcon.h"
#include "core/ui/controls/FocusableTile.h"

class StyledLabel;

// One row of the player's sheets and dialogs: a leading mark and a label. The current choice has its mark filled
// and its label in the accent colour; a focused row has a light accent background. A click, Select or Enter
// chooses it; the arrow keys move between rows.
class PlayerChoiceRow : public FocusableTile
{
    Q_OBJECT
public:
    enum class Mark { check, radio, none };

    PlayerChoiceRow(const QString& label, Mark mark, bool current, Callback onChoose, QWidget* parent = nullptr);

    QString label() const;
    bool isCurrent() const { return m_current; }
    // The narrow window's denser row.
    void setDense(bool dense);
    // A leading symbol of its own in place of the mark (the Episodes sheet's play mark).
    void setLeadingIcon(AppIcon icon);
    // A leading text in place of the mark (the Episodes sheet's position).
    void setLeadingText(const QString& text);
    // A quieter text at the end of the row (the cast sheet's kind of device).
    void setTrailingText(const QString& text);
    QString trailingText() const;

private:
    void applyLook();

    StyledLabel* m_label;
    StyledLabel* m_leadingText;
    StyledLabel* m_trailingText;
    IconView* m_mark;
    Mark m_kind;
    bool m_current;
};
