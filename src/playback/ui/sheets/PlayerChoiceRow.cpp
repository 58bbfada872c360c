/*
 * Builds a selectable row from a mark or leading text, a label and an optional trailing text, on
 * top of a focusable tile. Whether the row is the current choice is fixed at construction, so a
 * changed choice needs new rows. The setters swap what leads or trails the label, and applyLook()
 * derives the colours and the mark from the focus, the kind of mark and the current state.
 */
#include "playback/ui/sheets/PlayerChoiceRow.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/StyledLabel.h"

#include <QHBoxLayout>

PlayerChoiceRow::PlayerChoiceRow(const QString& label, Mark mark, bool current, Callback onChoose, QWidget* parent)
    : FocusableTile(parent)
    , m_label(new StyledLabel(label, TextStyle { Theme::px(15), current ? 600 : 400, 0, theme().player.symbol }))
    , m_leadingText(new StyledLabel(TextStyle { Theme::px(14), 500, 0, theme().player.softText }))
    , m_trailingText(new StyledLabel(TextStyle { Theme::px(13), 400, 0, theme().player.faintText }))
    , m_mark(new IconView(AppIcon::radioOff, 22, theme().player.softText))
    , m_kind(mark)
    , m_current(current)
{
    setOnTap(std::move(onChoose));
    auto* content = new QWidget;
    // Lets clicks on the label or the mark fall through to the tile, which handles the tap.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(Theme::px(14), Theme::px(12), Theme::px(14), Theme::px(12));
    row->setSpacing(Theme::px(14));
    row->addWidget(m_mark);
    row->addWidget(m_leadingText);
    m_leadingText->setMinimumWidth(Theme::px(22));
    // An explicit hide() stays in force when the row is shown later, so the empty text takes no
    // space until setLeadingText().
    m_leadingText->hide();
    m_label->setWordWrap(true);
    row->addWidget(m_label, 1);
    row->addWidget(m_trailingText);
    m_trailingText->hide();
    setContent(content);
    m_mark->setVisible(mark != Mark::none);
    connect(this, &FocusableTile::focusedChanged, this, [this] { applyLook(); });
    applyLook();
}

QString PlayerChoiceRow::label() const
{
    return m_label->text();
}

void PlayerChoiceRow::setDense(bool dense)
{
    // Changes just the padding above and below, 12 or 6. It relies on the layout the constructor
    // gave the content.
    content()->layout()->setContentsMargins(
        Theme::px(14), Theme::px(dense ? 6 : 12), Theme::px(14), Theme::px(dense ? 6 : 12));
}

void PlayerChoiceRow::setLeadingIcon(AppIcon icon)
{
    // Without this, applyLook() would put the check or radio symbol back over the icon at the next
    // change of focus.
    m_kind = Mark::none;
    m_mark->setIcon(icon);
    m_mark->show();
    m_leadingText->hide();
    applyLook();
}

void PlayerChoiceRow::setLeadingText(const QString& text)
{
    m_leadingText->setText(text);
    m_leadingText->show();
    m_mark->hide();
}

void PlayerChoiceRow::setTrailingText(const QString& text)
{
    m_trailingText->setText(text);
    m_trailingText->setVisible(!text.isEmpty());
}

QString PlayerChoiceRow::trailingText() const
{
    return m_trailingText->text();
}

void PlayerChoiceRow::applyLook()
{
    TileStyle style = theme().tile;
    style.box
        = BoxStyle { isFocused() ? theme().player.rowFocus : QColor(Qt::transparent), Qt::transparent, 0, 10, {} };
    style.ring = FocusRingStyle { theme().color.accent, 2, 0, false };
    setTileStyle(style);
    const QColor accent = theme().color.accent;
    if (m_kind == Mark::check)
        m_mark->setIcon(m_current ? AppIcon::check : AppIcon::radioOff);
    else if (m_kind == Mark::radio)
        m_mark->setIcon(m_current ? AppIcon::radioOn : AppIcon::radioOff);
    // The colour applies to an icon from setLeadingIcon() too, so it turns accent on the current
    // row.
    m_mark->setColor(m_current ? accent : theme().player.softText);
    m_label->setTextStyle(m_label->textStyle().withColor(m_current ? accent : theme().player.symbol));
}
