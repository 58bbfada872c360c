/*
 * Drives widgets for tests: it brings a window up, feeds it keys, reads its label texts, saves
 * pictures of it and adds test data rows. The key helpers all end in sendKeyEvent, which picks the
 * target window, injects the event at Qt's window system entry and processes pending events before
 * it returns. Keys need a focused or active window, so showAndActivate belongs before them.
 */
#include "WidgetTestHelpers.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QTest>
#include <QTextDocument>
#include <QWidget>
#include <QWindow>

// Exported by QtGui for QtTest's own key simulation on windows; it injects the event as the platform would.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
    const QString& text, bool autoRepeat, ushort count);

namespace {

QString textFor(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return {};
    }
    // Qt's codes for printable ASCII keys equal the character codes, with letters in upper case:
    // Key_A is 0x41 and gives "A" with Shift, "a" without. Shift changes letters only, so Key_1
    // stays "1" with it.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
        const QChar character { char16_t(key) };
        return (modifiers & Qt::ShiftModifier) ? QString(character) : QString(character).toLower();
    }
    switch (key) {
    case Qt::Key_Return:
        return QStringLiteral("\r");
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    default:
        return {};
    }
}

// The focus window comes first, as it is where a keyboard's input goes; the active widget's window
// is the fallback. On null, sendKeyEvent warns and drops the key.
QWindow* targetWindow()
{
    if (QWindow* window = QGuiApplication::focusWindow()) {
        return window;
    }
    if (QWidget* widget = QApplication::activeWindow()) {
        return widget->windowHandle();
    }
    return nullptr;
}

void sendKeyEvent(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    QWindow* window = targetWindow();
    if (!window) {
        qWarning("WidgetTest: no focus window for the key event");
        return;
    }
    qt_handleKeyEvent(window, type, int(key), modifiers, textFor(key, modifiers), autoRepeat, 1);
    // Handles what the key has posted, so that a test can check the effect straight after the
    // call.
    QCoreApplication::processEvents();
}

} // namespace

namespace WidgetTest {

bool showAndActivate(QWidget* widget, QSize size, int timeoutMs)
{
    widget->resize(size);
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget, timeoutMs)) {
        return false;
    }
    // Activation is asked for only once the window is exposed. Each of the two waits has the full
    // time-out, so the call can take up to twice timeoutMs.
    widget->activateWindow();
    return QTest::qWaitForWindowActive(widget, timeoutMs);
}

void sendKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    sendKeyPress(key, modifiers);
    sendKeyRelease(key, modifiers);
}

void sendAutoRepeatPress(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    sendKeyPress(key, modifiers, true);
}

void press(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    if (autoRepeat)
        sendAutoRepeatPress(Qt::Key(key), modifiers);
    else
        sendKey(Qt::Key(key), modifiers);
}

void sendKeyPress(Qt::Key key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    sendKeyEvent(QEvent::KeyPress, key, modifiers, autoRepeat);
}

void sendKeyRelease(Qt::Key key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    sendKeyEvent(QEvent::KeyRelease, key, modifiers, autoRepeat);
}

QStringList shownTexts(const QWidget* root)
{
    QStringList all;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        // Visibility is judged relative to root, so the texts are found even when root itself is
        // not on screen.
        if (!label->isVisibleTo(root) || label->text().isEmpty())
            continue;
        // Only labels set explicitly to rich text are converted; one left on automatic format
        // returns its text as written.
        if (label->textFormat() == Qt::RichText) {
            // What it shows, not its markup.
            QTextDocument shown;
            shown.setHtml(label->text());
            all.append(shown.toPlainText());
        } else {
            all.append(label->text());
        }
    }
    return all;
}

QString saveScreenshot(QWidget* widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR");
    if (folder.isEmpty() || !widget) {
        return {};
    }
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    // The picture is of the whole top-level window, even when widget is a child inside it.
    QWidget* window = widget->window();
    // Focus rings grow in over 150 ms: the picture shows them where they end, not where they start.
    QTest::qWait(200);
    if (!window->grab().save(path, "PNG")) {
        qWarning("WidgetTest: could not write the screenshot");
        return {};
    }
    return path;
}

void addLanguageAndSizeRows(const QStringList& languages, const QList<QSize>& sizes)
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    for (const QString& language : languages) {
        // The name holds the language without its territory, so "en_GB" and "en_US" would give
        // rows of the same name.
        const QString name = QLocale::languageToString(QLocale(language).language());
        for (const QSize size : sizes) {
            QTest::addRow("%s %dx%d", qPrintable(name), size.width(), size.height()) << language << size;
        }
    }
}

} // namespace WidgetTest
