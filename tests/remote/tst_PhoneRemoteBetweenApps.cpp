// Two copies of the real program on one machine, each with its own folders: one shows its pairing code, the other
// plays the phone, pairs from that code and drives the first by keyboard from its remote screen. After both start
// again the phone reconnects by itself. Everything stays on 127.0.0.1.
#define ZX_USE_UTF8 1

#include "core/input/PairingLink.h"
#include "support/MappedLibraries.h"
#include "support/ProgramProcess.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <ZXing/ReadBarcode.h>

namespace {

constexpr int stepTimeoutMs = 30000;

// What a phone's camera would read off a picture of the screen.
QString readQrCode(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::Result result = ZXing::ReadBarcode(ZXing::ImageView(image.constBits(), image.width(), image.height(),
                                                        ZXing::ImageFormat::Lum, int(image.bytesPerLine())),
        ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

// Qt Multimedia and the camera module, as far as the running program has loaded them.
QStringList cameraLibrariesOf(ProgramProcess& program)
{
    QStringList found;
    for (const QString& path : mappedLibrariesOf(program.process().processId())) {
        if (path.contains(QLatin1String("libQt6Multimedia")) || path.contains(QLatin1String("libkelvora_camera")))
            found << path;
    }
    return found;
}

bool answersOnLoopback(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(1000);
}

} // namespace

class TestPhoneRemoteBetweenApps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aPhonePairsFromTheCodeDrivesTheScreenAndReconnectsAfterRestarts()
    {
        QTemporaryDir folders;
        QVERIFY(folders.isValid());
        const QDir root(folders.path());
        // The big screen is wide; the phone is narrow, where the add-playlist screen offers to be a remote.
        ProgramProcess screen(QStringLiteral(KELVORA_APP_PATH), root.filePath(QStringLiteral("tv")), QSize(1280, 720),
            QStringLiteral("tv"));
        ProgramProcess phone(QStringLiteral(KELVORA_APP_PATH), root.filePath(QStringLiteral("phone")), QSize(800, 600),
            QStringLiteral("phone"));

        // The big screen shows its pairing code.
        QVERIFY(screen.start());
        QVERIFY(screen.agreeWhenAsked(QStringLiteral("addFromPhone")));
        QVERIFY(screen.waitForFocus(QStringLiteral("addFromPhone")));
        // A start loads no Qt Multimedia: only the phone's scanner needs it.
        QCOMPARE(cameraLibrariesOf(screen), QStringList());
        QVERIFY(screen.press(QStringLiteral("Return")));
        QVERIFY(screen.waitForFocusIn(QStringLiteral("phonePairingScreen")));

        // The code on screen is a link the phone accepts, to this machine's loopback address.
        QString link;
        QVERIFY(QTest::qWaitFor(
            [&] {
                link = readQrCode(screen.shot(QStringLiteral("screen-code")));
                return !link.isEmpty();
            },
            stepTimeoutMs));
        QCOMPARE(classifyPairingLink(link), PairingScanResult::valid);
        const auto offer = parsePairingLink(link);
        QVERIFY(offer);
        QCOMPARE(offer->host, QStringLiteral("127.0.0.1"));
        QCOMPARE(offer->name, QStringLiteral("Kelvora"));
        const auto port = quint16(offer->port);
        QVERIFY(answersOnLoopback(port));

        // The phone opens its remote screen and pairs from that link, typed into its scanner's field.
        QVERIFY(phone.start());
        QVERIFY(phone.agreeWhenAsked(QStringLiteral("tab0")));
        // Tab: the narrow form's link field keeps the arrows for its own lines.
        QVERIFY(phone.moveFocusTo(QStringLiteral("useAsRemote"), QStringLiteral("Tab")));
        QVERIFY(phone.press(QStringLiteral("Return")));
        QVERIFY(phone.waitForFocusIn(QStringLiteral("remoteControlScreen")));
        // Its start and its remote screen leave the camera's libraries unloaded; its scanner loads them, finds no
        // camera here and offers the link's field.
        QCOMPARE(cameraLibrariesOf(phone), QStringList());
        QVERIFY(phone.moveFocusTo(QStringLiteral("remoteScan"), QStringLiteral("Down")));
        QVERIFY(phone.press(QStringLiteral("Return")));
        QVERIFY(phone.waitForFocus(QStringLiteral("scanPicture")));
        QVERIFY(!cameraLibrariesOf(phone).isEmpty());
        QVERIFY(phone.moveFocusTo(QStringLiteral("scanCodeField"), QStringLiteral("Down")));
        QVERIFY(phone.type(link));
        QVERIFY(phone.moveFocusTo(QStringLiteral("scanConnect"), QStringLiteral("Down")));
        QVERIFY(phone.press(QStringLiteral("Return")));
        QVERIFY(phone.waitForFocus(QStringLiteral("remoteOk")));
        QVERIFY(phone.focusIsIn(QStringLiteral("remotePad")));
        phone.shot(QStringLiteral("phone-pad"));
        // The big screen says so and keeps its focus on its back button.
        QVERIFY(screen.waitForFocus(QStringLiteral("pairingBack")));
        screen.shot(QStringLiteral("screen-paired"));

        // The phone's own keys reach its pad's down arrow, and Select sends it: on the big screen the focus moves
        // down from the back button to the button under the message.
        QVERIFY(phone.moveFocusTo(QStringLiteral("remoteDown"), QStringLiteral("Down")));
        QVERIFY(phone.press(QStringLiteral("Return")));
        QVERIFY(screen.waitForFocus(QStringLiteral("pairingAgain")));
        // The phone's Back key closes the big screen's pairing screen.
        QVERIFY(phone.moveFocusTo(QStringLiteral("remoteHome"), QStringLiteral("Down")));
        QVERIFY(phone.moveFocusTo(QStringLiteral("remoteKeyBack"), QStringLiteral("Left")));
        QVERIFY(phone.press(QStringLiteral("Return")));
        QVERIFY(screen.waitForFocus(QStringLiteral("addFromPhone")));
        QVERIFY(!screen.focusIsIn(QStringLiteral("phonePairingScreen")));

        // Both start again. The big screen comes back on the same port; the phone, opening its remote screen,
        // reconnects to it by itself, and its keys drive it again.
        QVERIFY(phone.stop());
        QVERIFY(screen.stop());
        QVERIFY(screen.start());
        QVERIFY(screen.agreeWhenAsked(QStringLiteral("addFromPhone")));
        QVERIFY(screen.waitForFocus(QStringLiteral("addFromPhone")));
        QVERIFY(QTest::qWaitFor([&] { return answersOnLoopback(port); }, stepTimeoutMs));
        QVERIFY(phone.start());
        QVERIFY(phone.agreeWhenAsked(QStringLiteral("tab0")));
        // Tab: the narrow form's link field keeps the arrows for its own lines.
        QVERIFY(phone.moveFocusTo(QStringLiteral("useAsRemote"), QStringLiteral("Tab")));
        QVERIFY(phone.press(QStringLiteral("Return")));
        QVERIFY(phone.waitForFocus(QStringLiteral("remoteOk")));
        phone.shot(QStringLiteral("phone-reconnected"));
        QVERIFY(phone.moveFocusTo(QStringLiteral("remoteDown"), QStringLiteral("Down")));
        QVERIFY(phone.press(QStringLiteral("Return")));
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QString now = screen.focused();
                return !now.isEmpty() && now != QLatin1String("addFromPhone")
                    && !now.startsWith(QLatin1String("error"));
            },
            stepTimeoutMs));
        screen.shot(QStringLiteral("screen-driven-after-restart"));

        QVERIFY(phone.stop());
        QVERIFY(screen.stop());
    }
};

QTEST_MAIN(TestPhoneRemoteBetweenApps)
#include "tst_PhoneRemoteBetweenApps.moc"
