/*
 * Builds a tappable chip from a focusable tile with one label inside. chipStyle derives the look
 * of both tile and label from the selected flag, and setSelected applies it to the two of them.
 */
#include "library/series/ui/ChipButton.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/StyledLabel.h"

#include <QHBoxLayout>

namespace {

constexpr int chipHeight = 36;

TileStyle chipStyle(bool selected)
{
    const Theme& t = theme();
    TileStyle style = t.tab.withHeight(chipHeight);
    style.box.fill = selected ? t.color.accent : t.library.chip;
    // Half the height, 18 for a height of 36, makes the ends full half circles.
    style.box.radius = chipHeight / 2.0;
    style.ring.color = t.color.white;
    style.label = selected ? t.text.label.withColor(t.color.onAccent).withWeight(700)
                           : t.text.label.withColor(t.color.mutedText);
    return style;
}

} // namespace

ChipButton::ChipButton(const QString& text, Callback onTap, QWidget* parent)
    : FocusableTile(parent)
    , m_label(new StyledLabel(text, chipStyle(false).label))
{
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(Theme::px(16), 0, Theme::px(16), 0);
    row->addWidget(m_label);
    setContent(holder);
    setOnTap(std::move(onTap));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The tile has no chip style until this call; the initializer list styled only the label.
    setSelected(false);
}

void ChipButton::setText(const QString& text)
{
    m_label->setText(text);
    // The size policy is fixed, so the layout must be told to ask for the new width when the text
    // changes.
    updateGeometry();
}

QString ChipButton::text() const
{
    return m_label->text();
}

void ChipButton::setSelected(bool selected)
{
    m_selected = selected;
    const TileStyle style = chipStyle(selected);
    setTileStyle(style);
    m_label->setTextStyle(style.label);
}
