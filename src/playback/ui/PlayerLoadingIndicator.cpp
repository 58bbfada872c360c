#include "playback/ui/PlayerLoadingIndicator.h"

#include "core/ui/AppStyles.h"
#include "core/ui/BusySpinner.h"

#include <QLabel>
#include <QVBoxLayout>

const QString PlayerLoadingIndicator::text = QStringLiteral("Loading...");

PlayerLoadingIndicator::PlayerLoadingIndicator(QWidget* parent)
    : QWidget(parent)
    , m_spinner(new BusySpinner(40, AppStyles::accent(), this))
    , m_label(new QLabel(text, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);

    QFont font = m_label->font();
    font.setPixelSize(14);
    m_label->setFont(font);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, AppStyles::mutedText());
    m_label->setPalette(palette);
    m_label->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addStretch(1);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    layout->addWidget(m_label, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

QString PlayerLoadingIndicator::shownText() const
{
    return m_label->text();
}
