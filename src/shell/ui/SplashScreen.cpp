/*
 * Fills the page with a dark background and centres a busy spinner on it.
 */
#include "shell/ui/SplashScreen.h"

#include "core/ui/BusySpinner.h"
#include "core/ui/AppStyles.h"

#include <QVBoxLayout>

SplashScreen::SplashScreen(QWidget* parent)
    : Page(parent)
{
    setObjectName(QStringLiteral("splashScreen"));
    // Without this attribute a widget subclass may not paint its style sheet background.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#splashScreen { background: #FF0A0E21; }"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new BusySpinner(40, AppStyles::accent()), 0, Qt::AlignCenter);
}
