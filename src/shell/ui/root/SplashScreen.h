#pragma once

#include "core/ui/window/Page.h"

// What the root shows while the start-up sequence runs: a plain screen with a centred busy spinner.
class SplashScreen : public Page
{
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);
};
