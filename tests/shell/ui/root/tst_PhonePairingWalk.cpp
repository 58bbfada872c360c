// From the first start's wide add-playlist screen (a narrow one offers the other way round) to the phone-pairing code
// and back, by keyboard alone: the code on screen is the one the program's own pairing host accepts.
#define ZX_USE_UTF8 1

#include "core/i18n/UiLocale.h"
#include "core/input/PairingLink.h"
#include "core/log/AppLog.h"
#include "core/ui/AppStyles.h"
#include "core/ui/screens/AddPlaylistScreen.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Navigator.h"
#include "remote/AppRemoteServices.h"
#include "remote/ui/PhonePairingScreen.h"
#include "shell/services/AppServices.h"
#include "shell/ui/root/AppShell.h"
#include "shell/ui/root/DisclaimerDialog.h"
#include "support/AppWalk.h"
#include "support/FakeClock.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QLabel>
#include <QTcpServer>
#include <QTest>

#include <ZXing/ReadBarcode.h>

using AppWalk::focused;
using AppWalk::runUntil;

namespace {

QString decodeShownCode(QWidget* root)
{
    auto* code = root->findChild<QWidget*>(QStringLiteral("pairingQrCode"));
    if (!code)
        return {};
    QImage image = code->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    const ZXing::Result result = ZXing::ReadBarcode(ZXing::ImageView(image.constBits(), image.width(), image.height(),
                                                        ZXing::ImageFormat::Lum, int(image.bytesPerLine())),
        ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

} // namespace

class TestPhonePairingWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void init() { AppLog::reset(); }
    void cleanup() { UiLocale::instance().set(QLocale(QLocale::English)); }

    void addFromYourPhoneShowsTheCodeAndBackReturns_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::newRow("English 1280x720") << "en" << QSize(1280, 720);
        QTest::newRow("Arabic 1280x720") << "ar" << QSize(1280, 720);
    }

    void addFromYourPhoneShowsTheCodeAndBackReturns()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        TempAppFolders temp;
        temp.openPreferences()->setString(QStringLiteral("app_ui_locale"), language);
        FakeClock clock;
        AppServices services(temp.folders(), &clock);
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        PairingHost::Options options;
        options.firstPort = probe.serverPort();
        probe.close();
        options.bindAddress = QHostAddress::LocalHost;
        options.lanAddress = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
        services.setRemote(std::make_unique<AppRemoteServices>(services.preferences(), options));
        AppWindow window;
        AppShell shell(services, window);
        QVERIFY(WidgetTest::showAndActivate(&window, size));
        shell.start();

        QVERIFY(runUntil(clock, [&] { return window.findChild<DisclaimerDialog*>() != nullptr; }));
        QTRY_COMPARE(focused(), window.findChild<DisclaimerDialog*>()->agreeButton());
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!window.findChild<DisclaimerDialog*>());

        auto* screen = qobject_cast<AddPlaylistScreen*>(window.navigator().base());
        QVERIFY(screen);
        QTRY_COMPARE(focused(), screen->phoneButton());
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(window.findChild<PhonePairingScreen*>());
        auto* pairing = window.findChild<PhonePairingScreen*>();
        QTRY_VERIFY(pairing->isVisible() && focused());
        QVERIFY(pairing->isAncestorOf(focused()));

        // The screen names itself "Kelvora" here, and its code is what the host's window accepts.
        PairingHost* host = services.remote().host();
        QVERIFY(host->isPairingWindowOpen());
        const auto offer = parsePairingLink(decodeShownCode(pairing));
        QVERIFY(offer);
        QCOMPARE(offer->name, QStringLiteral("Kelvora"));
        QCOMPARE(offer->port, int(host->port()));
        QCOMPARE(pairing->findChild<QLabel*>(QStringLiteral("pairingCountdown"))->text(),
            QStringLiteral("Code expires in 3:00"));
        const QString tag = language + QLatin1Char('-') + QString::number(size.width());
        WidgetTest::saveScreenshot(&window, QStringLiteral("walk-add-from-phone-") + tag);

        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!window.findChild<PhonePairingScreen*>());
        QVERIFY(!host->isPairingWindowOpen());
        QTRY_COMPARE(focused(), screen->phoneButton());
    }
};

QTEST_MAIN(TestPhonePairingWalk)
#include "tst_PhonePairingWalk.moc"
