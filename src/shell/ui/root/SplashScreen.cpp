/*
 * Builds a page in the theme's splash colour whose only content is an accent-coloured spinner,
 * centred by a layout the page owns.
 */
#include "shell/ui/root/SplashScreen.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/BusySpinner.h"

#include <QVBoxLayout>

SplashScreen::SplashScreen(QWidget* parent)
    : Page(parent)
{
    setObjectName(QStringLiteral("splashScreen"));
    setBackgroundColor(theme().color.splash);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new BusySpinner(theme().pageSpinner, theme().color.accent), 0, Qt::AlignCenter);
}
