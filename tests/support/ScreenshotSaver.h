#pragma once

#include <QString>

class QWidget;

// Saves a PNG of widget (a grab, so overlays inside the window show too) as "<name>.png" in the folder named
// by KELVORA_SCREENSHOT_DIR. Does nothing when the variable is not set. Returns the file written, or empty.
QString saveScreenshot(QWidget* widget, const QString& name);
