/*
 * Exercises the WidgetTest helpers against real widgets, so that tests built on them can rely on
 * how keys and screenshots are delivered. Qt Test runs the private slots one by one, and each
 * builds and activates its own window before sending input or capturing. Key calls name no target
 * widget, so focus decides who receives them.
 */
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Records the keys that reach it, with their auto-repeat flag.
class KeyRecorder : public QWidget
{
public:
    KeyRecorder() { setFocusPolicy(Qt::StrongFocus); }
    QList<QPair<int, bool>> presses;
    QList<int> releases;

protected:
    void keyPressEvent(QKeyEvent* event) override { presses.append({ event->key(), event->isAutoRepeat() }); }
    void keyReleaseEvent(QKeyEvent* event) override { releases.append(event->key()); }
};

} // namespace

class TestWidgetTestHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keysReachTheFocusWidget()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new QLineEdit;
        // Adding both widgets to the layout makes the window their parent, so they are deleted
        // with it.
        auto* recorder = new KeyRecorder;
        layout->addWidget(field);
        layout->addWidget(recorder);
        QVERIFY(WidgetTest::showAndActivate(&window, QSize(400, 300)));
        QCOMPARE(window.size(), QSize(400, 300));

        field->setFocus();
        WidgetTest::sendKey(Qt::Key_A);
        WidgetTest::sendKey(Qt::Key_B, Qt::ShiftModifier);
        QCOMPARE(field->text(), QStringLiteral("aB"));

        recorder->setFocus();
        WidgetTest::sendKey(Qt::Key_Down);
        WidgetTest::sendAutoRepeatPress(Qt::Key_Down);
        WidgetTest::sendKeyRelease(Qt::Key_Down);
        QCOMPARE(recorder->presses, (QList<QPair<int, bool>> { { Qt::Key_Down, false }, { Qt::Key_Down, true } }));
        // Two releases against two presses: sendKey supplies a press and a release, the
        // auto-repeat press adds no release, and sendKeyRelease adds the second.
        QCOMPARE(recorder->releases, (QList<int> { Qt::Key_Down, Qt::Key_Down }));
    }

    void shortcutsSeeTheKeys()
    {
        QWidget window;
        int triggered = 0;
        auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F5), &window);
        connect(shortcut, &QShortcut::activated, this, [&triggered] { ++triggered; });
        QVERIFY(WidgetTest::showAndActivate(&window, QSize(200, 100)));
        WidgetTest::sendKey(Qt::Key_F5);
        QCOMPARE(triggered, 1);
    }

    void screenshotsGoToTheNamedFolderOnly()
    {
        QWidget window;
        window.setStyleSheet(QStringLiteral("background: #204080;"));
        QVERIFY(WidgetTest::showAndActivate(&window, QSize(120, 80)));

        const QByteArray saved = qgetenv("KELVORA_SCREENSHOT_DIR");
        qunsetenv("KELVORA_SCREENSHOT_DIR");
        QCOMPARE(WidgetTest::saveScreenshot(&window, QStringLiteral("nothing")), QString());

        QTemporaryDir dir;
        // The shots subfolder does not exist yet, so this also requires the helper to create it.
        qputenv("KELVORA_SCREENSHOT_DIR", dir.filePath(QStringLiteral("shots")).toUtf8());
        const QString path = WidgetTest::saveScreenshot(&window, QStringLiteral("blue"));
        // A null value means the variable was unset, while an empty one was set. Restoring comes
        // before the checks below because a failing QCOMPARE returns at once.
        if (saved.isNull()) {
            qunsetenv("KELVORA_SCREENSHOT_DIR");
        } else {
            qputenv("KELVORA_SCREENSHOT_DIR", saved);
        }
        QCOMPARE(path, dir.filePath(QStringLiteral("shots/blue.png")));
        const QImage image(path);
        // The image is measured in device pixels: at a ratio of 2, 120x80 becomes 240x160.
        QCOMPARE(image.size(), QSize(120, 80) * window.devicePixelRatio());
        QCOMPARE(image.pixelColor(10, 10), QColor(0x20, 0x40, 0x80));
    }
};

QTEST_MAIN(TestWidgetTestHelpers)
#include "tst_WidgetTestHelpers.moc"
