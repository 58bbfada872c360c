#include "downloads/ui/SavedContentEntry.h"

#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/window/AppWindow.h"

#include <QHBoxLayout>
#include <QPointer>

namespace SavedContentEntry {

QCoro::Task<> open(AppWindow& window, DownloadManager& manager, PlaylistConfig config, PlayerOpener& player)
{
    auto* screen = new SavedContentScreen(manager, std::move(config), player);
    auto showing = window.navigator().push(screen);
    co_await std::move(showing);
}

FocusableTile* makeButton(std::function<void()> onTap)
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("savedContentButtonBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(theme().card.withFill(theme().color.surface).withRadius(14).styleSheet(body->objectName()));
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(Theme::px(QMargins(12, 4, 12, 4)));
    // In the interface's language, and again when it changes (the home keeps its header across a change).
    auto* text = new StyledLabel(theme().text.label.withSize(13).withWeight(600).withColor(theme().color.lightText));
    text->setObjectName(QStringLiteral("savedContentButtonText"));
    text->setTranslatedText(QStringLiteral("saved.button"));
    row->addWidget(text);
    auto* tile = new FocusableTile(body, std::move(onTap));
    tile->setObjectName(QStringLiteral("savedContentButton"));
    tile->setBorderRadius(Theme::px(14));
    return tile;
}

} // namespace SavedContentEntry
