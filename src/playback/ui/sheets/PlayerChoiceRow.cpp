#include "playback/ui/sheets/PlayerChoiceRow.h"

#include "core/ui/controls/StyledLabel.h"
#include "core/ui/Theme.h"

#include <QHBoxLayout>

PlayerChoiceRow::PlayerChoiceRow(const QString& label, Mark mark, bool current, Callback onChoose, QWidget* parent)
    : FocusableTile(parent)
    , m_label(new StyledLabel(label, TextStyle { 15, current ? 600 : 400, 0, theme().player.symbol }))
    , m_leadingText(new StyledLabel(TextStyle { 14, 500, 0, theme().player.softText }))
    , m_trailingText(new StyledLabel(TextStyle { 13, 400, 0, theme().player.faintText }))
    , m_mark(new PlayerIconView(PlayerIcon::radioOff, 22, theme().player.softText))
    , m_kind(mark)
    , m_current(current)
{
    setOnTap(std::move(onChoose));
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);
    row->addWidget(m_mark);
    row->addWidget(m_leadingText);
    m_leadingText->setMinimumWidth(22);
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
    content()->layout()->setContentsMargins(14, dense ? 6 : 12, 14, dense ? 6 : 12);
}

void PlayerChoiceRow::setLeadingIcon(PlayerIcon icon)
{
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
        m_mark->setIcon(m_current ? PlayerIcon::checkCircle : PlayerIcon::radioOff);
    else if (m_kind == Mark::radio)
        m_mark->setIcon(m_current ? PlayerIcon::radioOn : PlayerIcon::radioOff);
    m_mark->setColor(m_current ? accent : theme().player.softText);
    m_label->setTextStyle(m_label->textStyle().withColor(m_current ? accent : theme().player.symbol));
}
