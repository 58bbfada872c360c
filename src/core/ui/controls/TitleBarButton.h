#pragma once

#include "core/ui/AppIcon.h"
#include "core/ui/controls/FocusableTile.h"

// The round icon button of a screen's title bar (back, and the like), sized with the window.
FocusableTile* makeTitleBarButton(AppIcon icon, FocusableTile::Callback onTap);
