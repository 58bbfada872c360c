#include "core/i18n/UiLocale.h"
#include "core/input/PairingLink.h"
#include "core/ui/AppStyles.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Navigator.h"
#include "core/ui/window/Page.h"
#include "platform/PreferenceStore.h"
#include "platform/QrCodes.h"
#include "platform/Spawn.h"
#include "remote/client/RemoteClient.h"
#include "remote/host/PairingHost.h"
#include "remote/ui/CameraLibrary.h"
#include "remote/ui/PairingFrameReader.h"
#include "remote/ui/PairingScanScreen.h"
#include "remote/ui/RemoteControlScreen.h"
#include "support/FakeClock.h"
#include "support/LoopbackPorts.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cstring>
#include <memory>

using PixelFormat = QVideoFrameFormat::PixelFormat;
Q_DECLARE_METATYPE(PixelFormat)

namespace {

const QString scannedLink
    = QStringLiteral("kelvora://pair?v=1&h=192.168.1.20&p=47654&s=AAECAwQFBgcICQoLDA0ODw%3D%3D&n=TV");

QString focusedName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// The focused control is on screen: shown, and inside the window.
bool focusIsShown(const QWidget* window)
{
    const QWidget* focused = QApplication::focusWidget();
    if (!focused || !focused->isVisible() || !window->isAncestorOf(focused))
        return false;
    const QRect box(focused->mapTo(window, QPoint(0, 0)), focused->size());
    return window->rect().contains(box);
}

// A camera's view of a code: the symbol, 6 pixels a module inside its quiet zone, on a grey wall.
QImage pictureOf(const QString& text, QSize size = QSize(642, 480))
{
    QImage picture(size, QImage::Format_Grayscale8);
    picture.fill(150);
    if (text.isEmpty())
        return picture;
    const auto symbol = QrCodes::get().encode(text);
    if (!symbol)
        return {};
    const int module = 6;
    const int side = (symbol->width + 8) * module;
    const QPoint origin((size.width() - side) / 2, (size.height() - side) / 2);
    QPainter painter(&picture);
    painter.fillRect(QRect(origin, QSize(side, side)), Qt::white);
    for (int y = 0; y < symbol->width; ++y)
        for (int x = 0; x < symbol->width; ++x)
            if (symbol->isDark(x, y))
                painter.fillRect(
                    origin.x() + (x + 4) * module, origin.y() + (y + 4) * module, module, module, Qt::black);
    return picture;
}

// The picture as a camera would deliver it in that pixel format (grey: the colour planes are neutral).
QVideoFrame frameOf(const QImage& picture, PixelFormat format)
{
    QVideoFrame frame(QVideoFrameFormat(picture.size(), format));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const int width = grey.width();
    const auto fillPlane
        = [&](int plane, uchar value) { std::memset(frame.bits(plane), value, size_t(frame.mappedBytes(plane))); };
    switch (format) {
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_Y8:
        for (int plane = 1; plane < frame.planeCount(); ++plane)
            fillPlane(plane, 128);
        for (int y = 0; y < grey.height(); ++y)
            std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), grey.constScanLine(y), size_t(width));
        break;
    case QVideoFrameFormat::Format_YUYV:
    case QVideoFrameFormat::Format_UYVY: {
        const int lumaAt = format == QVideoFrameFormat::Format_YUYV ? 0 : 1;
        for (int y = 0; y < grey.height(); ++y) {
            uchar* row = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
            for (int x = 0; x < width; ++x) {
                row[2 * x + lumaAt] = grey.constScanLine(y)[x];
                row[2 * x + 1 - lumaAt] = 128;
            }
        }
        break;
    }
    default: {
        const QImage rgb = picture.convertToFormat(QVideoFrameFormat::imageFormatFromPixelFormat(format));
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(
                frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), rgb.constScanLine(y), size_t(rgb.bytesPerLine()));
        break;
    }
    }
    frame.unmap();
    return frame;
}

QCoro::Task<std::optional<QString>> answerWith(std::optional<QString> path)
{
    co_return path;
}

QCoro::Task<> pushAndKeep(AppWindow* window, QWidget* page, std::optional<QVariant>* result)
{
    auto pushing = window->navigator().push(page);
    *result = co_await std::move(pushing);
}

// A window with the scanner pushed over a base page; the scanner's answer is kept when it closes.
struct ScannerWindow
{
    AppWindow window;
    std::optional<QVariant> result;
    QPointer<PairingScanScreen> scanner;

    ScannerWindow() { window.navigator().replaceBase(new Page); }

    bool open(PairingScanScreen::CameraUse use, QSize size = QSize(800, 600))
    {
        if (!WidgetTest::showAndActivate(&window, size))
            return false;
        scanner = new PairingScanScreen({}, use);
        spawn(pushAndKeep(&window, scanner, &result), QStringLiteral("test"));
        return QTest::qWaitFor([this] { return scanner && scanner->isVisible(); }, 5000);
    }

    // Hands the frame to the view exactly as the camera's frames are handed to it.
    void feed(const QVideoFrame& frame) const
    {
        auto* sink = scanner ? scanner->findChild<QVideoSink*>(QStringLiteral("cameraSink")) : nullptr;
        QVERIFY(sink);
        sink->setVideoFrame(frame);
    }
};

// The big screen (a real pairing host on loopback) and, in a window of its own, this program as the phone with the
// remote screen open; the scanner's picture picker answers with the path the test gives it.
struct PhoneWindow
{
    PreferenceStore screenPreferences;
    std::unique_ptr<PairingHost> host;
    PreferenceStore phonePreferences;
    FakeClock clock;
    RemoteClient client { phonePreferences, clock };
    AppWindow window;
    std::optional<QString> picture;
    int picks = 0;

    PhoneWindow()
    {
        PairingHost::Options options;
        options.firstPort = closedLoopbackPort();
        options.bindAddress = QHostAddress::LocalHost;
        options.lanAddress = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
        host = std::make_unique<PairingHost>(screenPreferences, options);
        window.navigator().replaceBase(new Page);
    }

    QString pairingLink()
    {
        const auto offer = host->openPairingWindow(QStringLiteral("Kelvora on PC"));
        return offer ? pairingLinkOf(*offer) : QString();
    }

    QWidget* named(const QString& name) const { return window.findChild<QWidget*>(name); }
    PairingScanScreen* scanner() const { return window.findChild<PairingScanScreen*>(); }

    bool open(QSize size)
    {
        if (!WidgetTest::showAndActivate(&window, size))
            return false;
        auto pick = [this] {
            ++picks;
            return answerWith(picture);
        };
        spawn(window.navigator().push(new RemoteControlScreen(client, std::nullopt, pick)), QStringLiteral("test"));
        if (!QTest::qWaitFor([this] { return focusedName() == QLatin1String("remoteBack"); }, 5000))
            return false;
        return walkTo(QStringLiteral("remoteScan"), Qt::Key_Down);
    }

    bool walkTo(const QString& name, Qt::Key key)
    {
        for (int i = 0; i < 8 && focusedName() != name; ++i)
            WidgetTest::sendKey(key);
        return focusedName() == name;
    }
};

} // namespace

class TestPairingScanScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void cleanup() { UiLocale::instance().set(QLocale(QLocale::English)); }

    // The code is read from the frames as a camera delivers them, in the formats cameras use, and the screen closes
    // with its text.
    void aCodeIsReadFromTheFramesAsTheyArrive_data()
    {
        QTest::addColumn<PixelFormat>("format");
        QTest::newRow("YUYV") << QVideoFrameFormat::Format_YUYV;
        QTest::newRow("UYVY") << QVideoFrameFormat::Format_UYVY;
        QTest::newRow("NV12") << QVideoFrameFormat::Format_NV12;
        QTest::newRow("YUV420P") << QVideoFrameFormat::Format_YUV420P;
        QTest::newRow("Y8") << QVideoFrameFormat::Format_Y8;
        QTest::newRow("BGRA8888") << QVideoFrameFormat::Format_BGRA8888;
        QTest::newRow("RGBX8888") << QVideoFrameFormat::Format_RGBX8888;
    }

    void aCodeIsReadFromTheFramesAsTheyArrive()
    {
        QFETCH(PixelFormat, format);
        ScannerWindow w;
        QVERIFY(w.open(PairingScanScreen::CameraUse::framesOnly));
        QVERIFY(w.scanner->showsCamera());
        const QVideoFrame frame = frameOf(pictureOf(scannedLink), format);
        QVERIFY(frame.isValid());
        w.feed(frame);
        QTRY_VERIFY_WITH_TIMEOUT(w.result.has_value(), 30000);
        QCOMPARE(w.result->toString(), scannedLink);
        QVERIFY(!w.scanner);
    }

    // One frame is read at a time: a frame that arrives while another is read is dropped, not queued. A frame
    // without a code keeps the camera's picture on screen.
    void framesArrivingWhileOneIsReadAreDropped()
    {
        ScannerWindow w;
        QVERIFY(w.open(PairingScanScreen::CameraUse::framesOnly));
        PairingFrameReader* reader = w.scanner->frameReader();
        QVERIFY(reader);
        QSignalSpy done(reader, &PairingFrameReader::frameDone);
        QImage wall = pictureOf(QString());
        {
            QPainter painter(&wall);
            painter.fillRect(QRect(QPoint(0, 0), wall.size() / 2), Qt::darkGray);
        }
        w.feed(frameOf(wall, QVideoFrameFormat::Format_NV12));
        QVERIFY(reader->isReading());
        w.feed(frameOf(pictureOf(scannedLink), QVideoFrameFormat::Format_NV12));
        QCOMPARE(reader->droppedFrames(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 30000);
        QVERIFY(!reader->isReading());
        QVERIFY(!w.result);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("scanner-camera-picture"));

        w.feed(frameOf(pictureOf(scannedLink), QVideoFrameFormat::Format_NV12));
        QTRY_VERIFY_WITH_TIMEOUT(w.result.has_value(), 30000);
        QCOMPARE(w.result->toString(), scannedLink);
    }

    // Without a camera (as on this machine) the scanner says so and offers a picture of the code and the pasted
    // link, all by Up, Down, Select and Back: a picture without a code says so; a picture of the code pairs exactly
    // as a pasted link does.
    void withoutACameraThePictureAndThePastedLinkPairByKeys_data()
    {
        WidgetTest::addLanguageAndSizeRows(
            { QStringLiteral("en"), QStringLiteral("ar") }, { QSize(800, 600), QSize(1920, 1080) });
    }

    void withoutACameraThePictureAndThePastedLinkPairByKeys()
    {
        if (CameraLibrary::get().cameraCount() > 0)
            QSKIP("This machine has a camera.");
        QFETCH(QString, language);
        QFETCH(QSize, size);
        UiLocale::instance().set(QLocale(language));
        const QString tag = language + QLatin1Char('-') + QString::number(size.width());
        PhoneWindow w;
        QVERIFY(w.open(size));

        // Back goes one step back, to the scan button.
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("scanPicture"));
        QVERIFY(!w.scanner()->showsCamera());
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!w.scanner());
        QTRY_COMPARE(focusedName(), QStringLiteral("remoteScan"));

        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("scanPicture"));
        QTRY_VERIFY(focusIsShown(&w.window));
        const QStringList texts = WidgetTest::shownTexts(w.scanner());
        const bool english = language == QLatin1String("en");
        if (english) {
            QVERIFY2(texts.contains(QStringLiteral("Scan the code on your screen")), qPrintable(texts.join('|')));
            QVERIFY2(
                texts.contains(QStringLiteral("No camera was found on this device.")), qPrintable(texts.join('|')));
            QVERIFY2(texts.contains(QStringLiteral("Choose a picture of the code, or paste the pairing link.")),
                qPrintable(texts.join('|')));
        }
        QVERIFY(w.named(QStringLiteral("scanNoCamera"))->isVisible());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("scanner-no-camera-") + tag);

        // Down and Up walk the column, the focus always on screen.
        for (const char* name : { "scanCodeField", "scanConnect" }) {
            WidgetTest::sendKey(Qt::Key_Down);
            QTRY_COMPARE(focusedName(), QLatin1String(name));
            QTRY_VERIFY(focusIsShown(&w.window));
        }
        for (const char* name : { "scanCodeField", "scanPicture", "scanBack" }) {
            WidgetTest::sendKey(Qt::Key_Up);
            QTRY_COMPARE(focusedName(), QLatin1String(name));
            QTRY_VERIFY(focusIsShown(&w.window));
        }
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(focusedName(), QStringLiteral("scanPicture"));

        // A picture without a code: said on the scanner, which stays.
        QTemporaryDir folder;
        const QString blank = folder.filePath(QStringLiteral("wall.png"));
        QVERIFY(pictureOf(QString()).save(blank));
        w.picture = blank;
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.named(QStringLiteral("scanStatus")) && w.named(QStringLiteral("scanStatus"))->isVisible());
        QCOMPARE(w.picks, 1);
        if (english)
            QCOMPARE(qobject_cast<QLabel*>(w.named(QStringLiteral("scanStatus")))->text(),
                QStringLiteral("No code was found in that picture."));
        QCOMPARE(focusedName(), QStringLiteral("scanPicture"));
        QTRY_VERIFY(focusIsShown(&w.window));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("scanner-no-code-in-picture-") + tag);

        // A picture of the code: the scanner closes and the remote screen pairs with that screen.
        const QString code = folder.filePath(QStringLiteral("code.png"));
        QVERIFY(pictureOf(w.pairingLink()).save(code));
        w.picture = code;
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.scanner());
        QTRY_VERIFY_WITH_TIMEOUT(w.client.isConnected(), 10000);
        QTRY_COMPARE(focusedName(), QStringLiteral("remoteOk"));
        QTRY_VERIFY(focusIsShown(&w.window));

        // Again, by the pasted link, after the session ends.
        w.client.disconnectFromScreen();
        QTRY_COMPARE(focusedName(), QStringLiteral("remoteBack"));
        QVERIFY(w.walkTo(QStringLiteral("remoteScan"), Qt::Key_Down));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("scanPicture"));
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(focusedName(), QStringLiteral("scanCodeField"));
        QTest::keyClicks(QApplication::focusWidget(), w.pairingLink());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("scanner-pasted-") + tag);
        QVERIFY(w.walkTo(QStringLiteral("scanConnect"), Qt::Key_Down));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.scanner());
        QTRY_VERIFY_WITH_TIMEOUT(w.client.isConnected(), 10000);
        QTRY_COMPARE(focusedName(), QStringLiteral("remoteOk"));
    }

    // A text that is not a pairing link, pasted on the scanner, is handled as any read code: the remote screen says
    // what it is.
    void aPastedTextThatIsNoLinkIsToldOnTheRemoteScreen()
    {
        PhoneWindow w;
        QVERIFY(w.open(QSize(800, 600)));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("scanPicture"));
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(focusedName(), QStringLiteral("scanCodeField"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("https://example.com/pair"));
        // The narrow layout's Enter submits the field.
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!w.scanner());
        auto* remote = w.window.findChild<RemoteControlScreen*>();
        QVERIFY(remote);
        QTRY_COMPARE(remote->message(), std::optional<QString>(QStringLiteral("That is not a Kelvora pairing code.")));
        QCOMPARE(w.picks, 0);
    }
};

QTEST_MAIN(TestPairingScanScreen)
#include "tst_PairingScanScreen.moc"
