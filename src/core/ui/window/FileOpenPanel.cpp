#include "core/ui/window/FileOpenPanel.h"

#include "core/i18n/Translations.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/FilePicker.h"

#include <QPointer>

QCoro::Task<std::optional<QString>> pickFileToOpen(AppWindow& window, QString folder)
{
    // Any file may be picked: its content is checked when the playlist connects.
    return pickFileToOpen(window, std::move(folder), translate(QStringLiteral("addPlaylist.openFile")),
        { translate(QStringLiteral("addPlaylist.allFiles")), translate(QStringLiteral("addPlaylist.m3uFiles")) });
}

QCoro::Task<std::optional<QString>> pickFileToOpen(
    AppWindow& window, QString folder, QString title, QStringList nameFilters)
{
    auto* picker = new FilePicker(std::move(title), std::move(nameFilters), folder);
    QPointer<AppWindow> guard(&window);
    OverlayOptions options;
    // A stray click beside the panel must not throw away the folder the user walked to; Back is the picker's own
    // (the parent folder first).
    options.barrierDismissible = false;
    options.backDismisses = false;
    const QVariant chosen = co_await window.showDialog(picker, options);
    if (!guard || !chosen.isValid())
        co_return std::nullopt;
    co_return chosen.toString();
}
