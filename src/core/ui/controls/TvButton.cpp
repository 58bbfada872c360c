#include "core/ui/controls/TvButton.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/BusySpinner.h"
#include "core/ui/controls/StyledLabel.h"

#include <QHBoxLayout>

TvButton::TvButton(const TileStyle& style, Callback onTap, QWidget* parent)
    : FocusableTile(parent)
    , m_style(style)
    , m_label(new StyledLabel(style.label))
{
    setTileStyle(style);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(theme().space.m, 0, theme().space.m, 0);
    row->setSpacing(theme().space.s);
    row->addStretch(1);
    m_label->setAlignment(Qt::AlignCenter);
    // A long label (a translation, say) takes a second line rather than losing its end.
    m_label->setWordWrap(true);
    row->addWidget(m_label);
    row->addStretch(1);
    setContent(body);
    // A busy or dimmed button swallows the activation: the key is taken, nothing runs.
    setOnTap([this, tap = std::move(onTap)] {
        if (!m_busy && !m_dimmed && tap)
            tap();
    });
}

void TvButton::keepTextOnOneLine()
{
    m_label->setWordWrap(false);
}

void TvButton::setText(const QString& text)
{
    m_label->setText(text);
    applyLook();
}

void TvButton::setTranslatedText(const QString& key)
{
    m_label->setTranslatedText(key);
    applyLook();
}

QString TvButton::text() const
{
    return m_label->text();
}

void TvButton::setIcon(AppIcon icon)
{
    if (!m_icon) {
        m_icon
            = new IconView(icon, m_style.iconSize > 0 ? m_style.iconSize : m_style.label.size + 4, m_style.iconColor);
        auto* row = static_cast<QHBoxLayout*>(content()->layout());
        row->insertWidget(1, m_icon, 0, Qt::AlignVCenter);
    }
    m_icon->setIcon(icon);
    applyLook();
}

void TvButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy && !m_spinner) {
        m_spinner = new BusySpinner(theme().busySpinner, theme().color.white);
        auto* row = static_cast<QHBoxLayout*>(content()->layout());
        row->insertWidget(row->count() - 1, m_spinner, 0, Qt::AlignCenter);
    }
    applyLook();
}

void TvButton::setDimmed(bool dimmed)
{
    if (dimmed == m_dimmed)
        return;
    m_dimmed = dimmed;
    applyLook();
}

void TvButton::applyLook()
{
    // A label with no text still takes the row's spacing beside the icon: an icon-only button would draw its
    // icon off its middle, to the side the label would follow.
    m_label->setVisible(!m_busy && !m_label->text().isEmpty());
    if (m_icon)
        m_icon->setVisible(!m_busy);
    if (m_spinner)
        m_spinner->setVisible(m_busy);
    const bool quiet = m_busy || m_dimmed;
    setFaceDimmed(quiet);
    const QColor textColor = m_dimmed && m_style.disabledText.alpha() > 0 ? m_style.disabledText : m_style.label.color;
    m_label->setTextStyle(m_style.label.withColor(textColor));
    if (m_icon)
        m_icon->setColor(m_dimmed && m_style.disabledText.alpha() > 0 ? m_style.disabledText : m_style.iconColor);
}
