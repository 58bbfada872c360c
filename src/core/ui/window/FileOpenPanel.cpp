#include "core/ui/window/FileOpenPanel.h"

#include "core/i18n/Translations.h"
#include "core/ui/Theme.h"
#include "core/ui/window/AppWindow.h"

#include <QDir>
#include <QFileDialog>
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
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    auto* dialog = new QFileDialog(nullptr, title, folder);
    dialog->setObjectName(QStringLiteral("fileOpenPanel"));
    // Qt's own browser: a platform dialog would open a second window in its own colours.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(nameFilters);
    dialog->setSizeGripEnabled(false);
    const QSize room = window.size() * 0.9;
    dialog->setMinimumSize(std::min(900, room.width() - 2 * theme().overlay.windowMargin),
        std::min(600, room.height() - 2 * theme().overlay.windowMargin));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog](int result) {
        const QStringList chosen = dialog->selectedFiles();
        closeDialog(dialog, result == QDialog::Accepted && !chosen.isEmpty() ? QVariant(chosen.first()) : QVariant());
    });
    QPointer<AppWindow> guard(&window);
    OverlayOptions options;
    options.barrierDismissible = false;
    const QVariant chosen = co_await window.showDialog(dialog, options);
    if (!guard || !chosen.isValid())
        co_return std::nullopt;
    co_return chosen.toString();
}
