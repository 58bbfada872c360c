/*
 * Wraps an icon in a styled, parentless FocusableTile that the caller must own.
 */
#include "core/ui/controls/TitleBarButton.h"

#include "core/ui/Theme.h"

FocusableTile* makeTitleBarButton(AppIcon icon, FocusableTile::Callback onTap)
{
    auto* button = new FocusableTile(new IconView(icon, Theme::px(24), theme().color.lightText), std::move(onTap));
    button->setTileStyle(theme().iconButton);
    // Follows setTileStyle, which can fix another height.
    button->setFixedSize(Theme::px(QSize(44, 44)));
    return button;
}
