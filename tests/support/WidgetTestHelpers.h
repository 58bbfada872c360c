#pragma once

#include "support/LoadedMachine.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <Qt>

class QWidget;

// Helpers for tests that drive real widgets on the offscreen platform.
namespace WidgetTest {

// Resizes and shows the widget as a top-level window, activates it and waits until it is exposed and active.
// False when the window did not come up within the time-out.
bool showAndActivate(QWidget* widget, QSize size, int timeoutMs = LoadedMachine::waitMs);

// Sends a key press and release through the window system path (shortcuts, focus widget, propagation to
// parents), as a real keyboard does, to the application's focus window.
void sendKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A press marked auto-repeat (a held key), without the release.
void sendAutoRepeatPress(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void sendKeyPress(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false);
// autoRepeat: the release some platforms (X11) send before every repeated press of a held key.
void sendKeyRelease(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false);
// A key from the keyboard or a remote: a press and release, or, held, only its repeated press.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false);

// The non-empty texts of the labels under root that are shown (visible as far as root), in widget order; a rich
// text as the plain text it shows.
QStringList shownTexts(const QWidget* root);

// Lets running focus animations end, grabs the widget's window and writes "<name>.png" into the folder named by
// KELVORA_SCREENSHOT_DIR when that is set; does nothing otherwise. Returns the written path (empty when nothing was
// written).
QString saveScreenshot(QWidget* widget, const QString& name);

// For a check a screen must pass in each interface language at each window size: the data columns "language" (a
// locale name, "en" or "ar") and "size", and one row per language and size, named as "Arabic 800x600".
void addLanguageAndSizeRows(const QStringList& languages, const QList<QSize>& sizes);

} // namespace WidgetTest
