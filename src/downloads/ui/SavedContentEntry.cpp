#include "downloads/ui/SavedContentEntry.h"

#include "core/ui/AppStyles.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/controls/FocusableTile.h"

#include <QHBoxLayout>
#include <QLabel>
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
    body->setStyleSheet(QStringLiteral("#savedContentButtonBody { background: %1; border-radius: 14px; }")
                            .arg(AppStyles::surface().name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(12, 4, 12, 4);
    auto* text = new QLabel(QStringLiteral("🎞 Saved"));
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600; background: transparent;")
                            .arg(AppStyles::lightText().name(QColor::HexArgb)));
    row->addWidget(text);
    auto* tile = new FocusableTile(body, std::move(onTap));
    tile->setObjectName(QStringLiteral("savedContentButton"));
    tile->setBorderRadius(14);
    return tile;
}

} // namespace SavedContentEntry
