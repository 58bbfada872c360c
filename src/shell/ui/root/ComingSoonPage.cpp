/*
 * Lays out a plain notice in the middle of a page: the screen's title, a sentence that messageFor
 * makes from it, and a hint about Back.
 */
#include "shell/ui/root/ComingSoonPage.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/StyledLabel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The label is made without a parent; addWidget on the page's layout hands it to the page, which
// then owns it.
QLabel* line(const QString& text, const TextStyle& style)
{
    auto* label = new StyledLabel(text, style);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

QString ComingSoonPage::messageFor(const QString& title)
{
    return title + QStringLiteral(" is coming in a later version of Kelvora.");
}

ComingSoonPage::ComingSoonPage(const QString& title, QWidget* parent)
    : Page(parent)
{
    setObjectName(QStringLiteral("comingSoonPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::px(32), Theme::px(32), Theme::px(32), Theme::px(32));
    column->setSpacing(Theme::px(12));
    // This stretch and the equal one after the last label share the spare height, which keeps the
    // texts in the middle.
    column->addStretch(1);
    auto* heading = line(title, theme().text.headline.withSize(26));
    heading->setObjectName(QStringLiteral("comingSoonTitle"));
    column->addWidget(heading);
    auto* message = line(messageFor(title), theme().text.body.withSize(16));
    message->setObjectName(QStringLiteral("comingSoonMessage"));
    column->addWidget(message);
    column->addWidget(line(QStringLiteral("Press Back to return."), theme().text.caption.withSize(13)));
    column->addStretch(1);
}
