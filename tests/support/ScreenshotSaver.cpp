/*
 * Renders a widget to a PNG when a folder is configured; a null widget or a failed save gives an
 * empty path.
 */
#include "support/ScreenshotSaver.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

QString saveScreenshot(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR");
    if (folder.isEmpty() || !widget)
        return {};
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(path))
        return {};
    return path;
}
