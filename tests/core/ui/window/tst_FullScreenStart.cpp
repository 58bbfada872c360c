#include "core/ui/Theme.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Navigator.h"
#include "core/ui/window/Page.h"
#include "core/ui/window/WideLayout.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QSaveFile>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A label that counts the times it is styled again.
class RestyleTally : public QLabel
{
public:
    RestyleTally(const QString& text, int& restyled)
        : QLabel(text)
        , m_restyled(restyled)
    {
        setWordWrap(true);
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++m_restyled;
        QLabel::changeEvent(event);
    }

private:
    int& m_restyled;
};

} // namespace

// The program's window on a TV-sized screen (1920x1080, one and a half times the theme's plain size).
class TestFullScreenStart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Under a virtual X server the test's command chooses the screen.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1920, 1080));
    }

    // A window put full screen before it shows takes the screen's scale at once: the pages made before it shows
    // are made at that scale and are not styled again when the window reaches the screen's size.
    void aWindowFullScreenBeforeItShowsStylesItsPagesOnce()
    {
        AppWindow window;
        window.resize(Theme::unitWidth, Theme::unitHeight);
        window.setWindowState(Qt::WindowFullScreen);
        QCOMPARE(Theme::scale(), 1.5);

        int restyled = 0;
        auto* page = new Page;
        auto* column = new QVBoxLayout(page);
        for (int i = 0; i < 3; ++i)
            column->addWidget(new RestyleTally(QStringLiteral("Row %1").arg(i), restyled));
        window.navigator().replaceBase(page);
        QTest::qWait(0);
        restyled = 0;

        window.showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.size(), QSize(1920, 1080));
        QCOMPARE(page->size(), window.size());
        QCOMPARE(Theme::scale(), 1.5);
        QCOMPARE(restyled, 0);

        // F11 leaves full screen for a window of the plain size, at the plain scale.
        window.showNormal();
        QTRY_COMPARE(window.size(), QSize(Theme::unitWidth, Theme::unitHeight));
        QCOMPARE(Theme::scale(), 1.0);
    }

    // A page made in that window before it shows chooses its layout for the screen the window ends on: it is
    // built once, not narrow first and then again wide when the window reaches the screen's size.
    void aPageMadeBeforeTheWindowShowsChoosesItsLayoutOnce()
    {
        AppWindow window;
        window.resize(Theme::unitWidth, Theme::unitHeight);
        window.setWindowState(Qt::WindowFullScreen);
        auto* page = new Page(&window);
        auto* layout = new WideLayout(page);
        QSignalSpy flips(layout, &WideLayout::wideChanged);
        QVERIFY(layout->isWide());
        window.navigator().replaceBase(page);

        window.showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.size(), QSize(1920, 1080));
        QVERIFY(layout->isWide());
        QCOMPARE(flips.count(), 0);
    }

    // Without a window manager (a bare X session on a TV computer) nobody honours the full-screen request: the
    // window covers its screen itself, is laid out for it, and F11 gives a window of the plain size and back.
    void withoutAWindowManagerFullScreenCoversTheScreenAndF11Toggles()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("Needs an X server without a window manager, where full screen is not granted");
        AppWindow window;
        window.resize(Theme::unitWidth, Theme::unitHeight);
        window.setWindowState(Qt::WindowFullScreen);
        auto* page = new Page(&window);
        auto* layout = new WideLayout(page);
        window.navigator().replaceBase(page);

        window.showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect screen = window.screen()->geometry();
        QTRY_COMPARE(window.geometry(), screen);
        QVERIFY(window.placesItself());
        QCOMPARE(window.settledSize(), screen.size());
        QCOMPARE(Theme::scale(), Theme::scaleFor(screen.size()));
        QCOMPARE(layout->isWide(), WideLayout::isWideWidth(screen.width()));
        QTRY_COMPARE(page->size(), screen.size());

        // F11 reaches the window as a key from the X server does: to the active window.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        WidgetTest::sendKey(Qt::Key_F11);
        const QSize plain = QSize(Theme::unitWidth, Theme::unitHeight).boundedTo(screen.size());
        QTRY_COMPARE(window.geometry(), QRect(screen.topLeft(), plain));
        QCOMPARE(Theme::scale(), 1.0);
        QTRY_COMPARE(page->size(), plain);

        WidgetTest::sendKey(Qt::Key_F11);
        QTRY_COMPARE(window.geometry(), screen);
        QCOMPARE(Theme::scale(), Theme::scaleFor(screen.size()));
        QTRY_COMPARE(page->size(), screen.size());
    }
};

int main(int argc, char** argv)
{
    // The offscreen platform with one screen of a TV's size.
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QSaveFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [{"name": "tv", "x": 0, "y": 0, "width": 1920, "height": 1080,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    if (!file.commit())
        return 1;
    // Under a virtual X server (its screen made 1920x1080 by the test's command) the X platform is kept.
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=") + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestFullScreenStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FullScreenStart.moc"
