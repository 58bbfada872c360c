/*
 * Stacks a spinner above a text label and centres both, taking colours, font and spacing from the
 * theme once, at construction.
 */
#include "playback/ui/PlayerLoadingIndicator.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/BusySpinner.h"
#include "playback/screen/PlayerTexts.h"

#include <QLabel>
#include <QVBoxLayout>

PlayerLoadingIndicator::PlayerLoadingIndicator(QWidget* parent)
    : QWidget(parent)
    , m_spinner(new BusySpinner(theme().pageSpinner, theme().color.accent, this))
    , m_label(new QLabel(PlayerTexts::loading(), this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);

    m_label->setFont(theme().text.label.font(m_label->font()));
    // The palette is edited as a copy, so the colour takes effect only through setPalette.
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, theme().text.label.color);
    m_label->setPalette(palette);
    m_label->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme().space.l);
    // Equal stretches here and after the label share the spare height, which keeps the pair in the
    // middle.
    layout->addStretch(1);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    layout->addWidget(m_label, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

QString PlayerLoadingIndicator::shownText() const
{
    return m_label->text();
}
