/*
 * Shows a centred placeholder page for a feature that is not there yet: a heading, a message built
 * from the same title, and a hint on how to leave.
 */
#include "shell/ui/ComingSoonPage.h"

#include "core/ui/AppStyles.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* line(const QString& text, int size, const QColor& color, int weight)
{
    // Made without a parent; adding the label to the page's layout hands it to the page.
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // The colour is written as #AARRGGBB, which style sheets read with its alpha, so translucent
    // text colours keep their effect.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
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
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    // This stretch and the equal one at the end share the spare height, which keeps the text in
    // the vertical middle.
    column->addStretch(1);
    auto* heading = line(title, 26, AppStyles::lightText(), 700);
    heading->setObjectName(QStringLiteral("comingSoonTitle"));
    column->addWidget(heading);
    auto* message = line(messageFor(title), 16, AppStyles::mutedText(), 400);
    message->setObjectName(QStringLiteral("comingSoonMessage"));
    column->addWidget(message);
    column->addWidget(line(QStringLiteral("Press Back to return."), 13, AppStyles::hintText(), 400));
    column->addStretch(1);
}
