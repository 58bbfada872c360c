/*
 * Runs the phone pairing screen in a real window against a real pairing host on loopback, with
 * time moved by hand through a fake clock. PairingWindow holds the host, the clock and the window,
 * and opens the screen with a key press on its opener button. The tests then read the code back
 * out of the drawn pixels, parse it as a link and, in the pairing test, hand it to a RemoteClient
 * acting as the phone. Results are checked on both ends: the labels and focus on screen, and the
 * pairing window and device list on the host.
 */
#include "core/i18n/UiLocale.h"
#include "core/input/PairingLink.h"
#include "core/ui/AppStyles.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Navigator.h"
#include "core/ui/window/Page.h"
#include "platform/PreferenceStore.h"
#include "platform/Spawn.h"
#include "remote/client/RemoteClient.h"
#include "remote/host/PairingHost.h"
#include "remote/ui/PhonePairingScreen.h"
#include "support/FakeClock.h"
#include "support/LoadedMachine.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QTcpServer>
#include <QTest>
#include <QVBoxLayout>

// Has to come before the ZXing header: it makes text() return a UTF-8 std::string, which is what
// QString::fromStdString expects.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// An empty result means that nothing has focus or that the focused widget has no object name, so a
// non-empty check covers both.
QString focusedName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// A missing or hidden label gives an empty string, so a comparison with the expected text fails
// instead of dereferencing null.
QString labelText(const QWidget* root, const QString& name)
{
    auto* label = root->findChild<QLabel*>(name);
    return label && label->isVisibleTo(root) ? label->text() : QString();
}

// What a phone's camera would read off the screen.
QString decodeShownCode(QWidget* root)
{
    auto* code = root->findChild<QWidget*>(QStringLiteral("pairingQrCode"));
    if (!code)
        return {};
    // One grey byte a pixel matches ZXing's Lum format. The view only points into this image, so
    // the image has to stay alive until the read is done. QImage pads its rows to 4 bytes, which
    // is why the row length is passed too: a row 301 pixels wide takes 304 bytes.
    QImage image = code->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    const ZXing::Result result = ZXing::ReadBarcode(ZXing::ImageView(image.constBits(), image.width(), image.height(),
                                                        ZXing::ImageFormat::Lum, int(image.bytesPerLine())),
        ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

// A window whose base page holds one button that opens the pairing screen, as the screens that reach it do.
struct PairingWindow
{
    // Members are destroyed in reverse order, so the window and the screen in it go before the
    // host and the clock that the screen was given.
    PreferenceStore preferences;
    FakeClock clock;
    std::unique_ptr<PairingHost> host;
    AppWindow window;
    FocusableTile* opener = nullptr;
    QString screenName = QStringLiteral("Kelvora on PC");

    // Without a host the pointer stays null, and the screen is opened with that null; this is how
    // the no-network case is set up.
    explicit PairingWindow(bool withHost = true)
    {
        if (withHost) {
            // Port 0 lets the system pick a free port. The number is read while the probe still
            // listens, because serverPort() is 0 after close(), and the probe is closed before the
            // host is made so that the port can be bound again.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            PairingHost::Options options;
            options.firstPort = probe.serverPort();
            probe.close();
            options.bindAddress = QHostAddress::LocalHost;
            // A fixed address makes the link and the address label predictable whatever network
            // the machine is on.
            options.lanAddress = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
            host = std::make_unique<PairingHost>(preferences, options);
        }
        auto* base = new Page;
        auto* layout = new QVBoxLayout(base);
        // Each press builds a new screen, reading the host and the name at that moment. The
        // callback captures this, so the struct must stay where it was built.
        opener = new FocusableTile(new QLabel(QStringLiteral("Pair a phone")), [this] {
            spawn(
                window.navigator().push(new PhonePairingScreen(host.get(), screenName, clock)), QStringLiteral("test"));
        });
        opener->setObjectName(QStringLiteral("opener"));
        layout->addWidget(opener);
        window.navigator().replaceBase(base);
    }

    // Looked up afresh on each call and null once the screen is gone, so tests can poll it to see
    // the screen close.
    PhonePairingScreen* screen() const { return window.findChild<PhonePairingScreen*>(); }

    // Opens the screen by keyboard: Select on the opener.
    bool open(QSize size)
    {
        // The window must be active first, or setFocus() would not make the opener the
        // application's focus widget.
        if (!WidgetTest::showAndActivate(&window, size))
            return false;
        opener->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        return QTest::qWaitFor([this] { return screen() && screen()->isVisible(); }, LoadedMachine::waitMs);
    }
};

} // namespace

// Each test and data row builds its own PairingWindow, so hosts and preferences are not carried
// over from one to the next.
class TestPhonePairingScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    // Runs after each data row too, failed ones included, so an Arabic or French row cannot leak
    // into the tests that compare English texts.
    void cleanup() { UiLocale::instance().set(QLocale(QLocale::English)); }

    void theCodeCountsDownExpiresAndIsReplaced_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        // The screen's texts in that language: the title, the countdown before its time, the expiry and its button.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expiresIn");
        QTest::addColumn<QString>("expired");
        QTest::addColumn<QString>("newCode");
        // The order is fixed: title, countdown, expiry, button, as the row helper reads them by
        // index. The countdown text keeps its trailing space because the time is appended
        // directly: "Code expires in " and "3:00".
        const QStringList english { QStringLiteral("Use your phone as a remote"), QStringLiteral("Code expires in "),
            QStringLiteral("This code has expired."), QStringLiteral("Show a new code") };
        const QStringList arabic { QStringLiteral("استخدم هاتفك كجهاز تحكّم"),
            QStringLiteral("تنتهي صلاحية الرمز خلال "), QStringLiteral("انتهت صلاحية هذا الرمز."),
            QStringLiteral("عرض رمز جديد") };
        const QStringList french { QStringLiteral("Utilisez votre téléphone comme télécommande"),
            QStringLiteral("Le code expire dans "), QStringLiteral("Ce code a expiré."),
            QStringLiteral("Afficher un nouveau code") };
        const auto row = [](const char* name, const char* language, QSize size, const QStringList& texts) {
            QTest::newRow(name) << QString::fromLatin1(language) << size << texts.at(0) << texts.at(1) << texts.at(2)
                                << texts.at(3);
        };
        row("English 1280x720", "en", QSize(1280, 720), english);
        row("English 800x600", "en", QSize(800, 600), english);
        row("Arabic 1280x720", "ar", QSize(1280, 720), arabic);
        row("Arabic 800x600", "ar", QSize(800, 600), arabic);
        row("French 1280x720", "fr", QSize(1280, 720), french);
    }

    void theCodeCountsDownExpiresAndIsReplaced()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(QString, title);
        QFETCH(QString, expiresIn);
        QFETCH(QString, expired);
        QFETCH(QString, newCode);
        // Set before the window is built, so the texts are created in the row's language.
        UiLocale::instance().set(QLocale(language));
        PairingWindow w;
        QVERIFY(w.open(size));
        PhonePairingScreen* screen = w.screen();
        const QString shot = QStringLiteral("pairing-%1-%2x%3-").arg(language).arg(size.width()).arg(size.height());

        // The code on screen is exactly the link a phone accepts, for this host's port and secret.
        QVERIFY(w.host->isPairingWindowOpen());
        const QString firstLink = decodeShownCode(screen);
        // Compares what was drawn with what the host offers; the parsed fields below then tie the
        // link to this host's port and name.
        QCOMPARE(firstLink, PairingHost::linkOf(*screen->offer()));
        const auto read = parsePairingLink(firstLink);
        QVERIFY(read);
        QCOMPARE(read->port, int(w.host->port()));
        QCOMPARE(read->name, w.screenName);
        QCOMPARE(labelText(screen, QStringLiteral("pairingTitle")), title);
        // The exact 3:00 holds on a slow machine too, since the fake clock has not moved yet.
        QCOMPARE(labelText(screen, QStringLiteral("pairingCountdown")), expiresIn + QStringLiteral("3:00"));
        QCOMPARE(labelText(screen, QStringLiteral("pairingAddress")),
            QStringLiteral("127.0.0.1:") + QString::number(w.host->port()));
        QVERIFY(!focusedName().isEmpty());
        WidgetTest::saveScreenshot(&w.window, shot + QStringLiteral("code"));

        // 180 s less 1 is 179, shown as 2:59. The label is compared without waiting, so it has to
        // be up to date when advance() returns.
        w.clock.advance(1s);
        QCOMPARE(labelText(screen, QStringLiteral("pairingCountdown")), expiresIn + QStringLiteral("2:59"));
        // Now 179 s have passed and one is left: the code must still be valid in its last second.
        w.clock.advance(178s);
        QCOMPARE(labelText(screen, QStringLiteral("pairingCountdown")), expiresIn + QStringLiteral("0:01"));
        QVERIFY(w.host->isPairingWindowOpen());
        w.clock.advance(1s);
        QTRY_COMPARE(labelText(screen, QStringLiteral("pairingExpired")), expired);
        QVERIFY(!w.host->isPairingWindowOpen());
        auto* again = screen->findChild<TvButton*>(QStringLiteral("pairingAgain"));
        QVERIFY(again);
        QCOMPARE(again->text(), newCode);
        WidgetTest::saveScreenshot(&w.window, shot + QStringLiteral("expired"));

        // The keys reach the button from the back button, and one Select shows a new code.
        QTRY_VERIFY(!focusedName().isEmpty());
        // Stops at the button or after three presses; the comparison below fails if it was not
        // reached.
        for (int i = 0; i < 3 && focusedName() != QLatin1String("pairingAgain"); ++i)
            WidgetTest::sendKey(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("pairingAgain"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(screen->offer());
        QCOMPARE(screen->remaining(), 180s);
        QVERIFY(w.host->isPairingWindowOpen());
        const QString secondLink = decodeShownCode(screen);
        QVERIFY(parsePairingLink(secondLink));
        // Parsing alone would also succeed if the expired code were still shown, so the two links
        // are compared as well.
        QVERIFY(secondLink != firstLink);
        QCOMPARE(labelText(screen, QStringLiteral("pairingCountdown")), expiresIn + QStringLiteral("3:00"));
        QVERIFY(!focusedName().isEmpty());

        // Back leaves the screen and closes the window on the host.
        WidgetTest::sendKey(Qt::Key_Escape);
        // The screen pointer must not be used from here on; the closed state is read through
        // w.screen() and the host.
        QTRY_VERIFY(!w.screen());
        QVERIFY(!w.host->isPairingWindowOpen());
        QTRY_COMPARE(focusedName(), QStringLiteral("opener"));
    }

    // A phone pairs from the link on screen; the screen names it, stops the countdown and lists it.
    void aPhoneThatPairsIsAnnouncedAndListed()
    {
        PairingWindow w;
        QVERIFY(w.open(QSize(1280, 720)));
        PhonePairingScreen* screen = w.screen();
        // 110 of the 180 seconds are used, which leaves 70, shown as 1:10.
        w.clock.advance(110s);
        QCOMPARE(labelText(screen, QStringLiteral("pairingCountdown")), QStringLiteral("Code expires in 1:10"));

        // The phone has its own store and clock, so it shares no saved data with the host and does
        // not see the time advanced on the screen's side.
        PreferenceStore phonePreferences;
        FakeClock phoneClock;
        RemoteClient phone(phonePreferences, phoneClock);
        const auto offer = parsePairingLink(decodeShownCode(screen));
        QVERIFY(offer);
        bool paired = false;
        // The lambda captures nothing on purpose: the closure is gone after this statement, while
        // parameters are kept in the coroutine's frame. The pointers refer to locals that outlive
        // the wait.
        auto pairing = [](RemoteClient* client, PairingOffer offer, bool* into) -> QCoro::Task<> {
            *into = co_await client->pairWith(offer);
        }(&phone, *offer, &paired);
        QTRY_VERIFY(paired);
        QTRY_COMPARE(labelText(screen, QStringLiteral("pairingDone")),
            QStringLiteral("Linux PC is now paired.\nIt will reconnect on its own from now on."));
        QVERIFY(!w.host->isPairingWindowOpen());
        // The countdown stopped: time passing no longer expires anything.
        w.clock.advance(200s);
        // 310 s have now passed since the code appeared, well beyond its 180.
        QVERIFY(screen->pairedName());
        auto* again = screen->findChild<TvButton*>(QStringLiteral("pairingAgain"));
        QCOMPARE(again->text(), QStringLiteral("Pair another phone"));
        QVERIFY(WidgetTest::shownTexts(screen).contains(QStringLiteral("Paired phones")));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("pairing-en-1280x720-paired"));

        // A second phone of the same name after "Pair another phone" is announced again.
        again->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!screen->pairedName());
        const auto secondOffer = parsePairingLink(decodeShownCode(screen));
        QVERIFY(secondOffer);
        // A separate store makes this a second phone to the host, although it reports the same
        // name.
        PreferenceStore otherPreferences;
        RemoteClient other(otherPreferences, phoneClock);
        bool secondPaired = false;
        auto pairingAgain = [](RemoteClient* client, PairingOffer offer, bool* into) -> QCoro::Task<> {
            *into = co_await client->pairWith(offer);
        }(&other, *secondOffer, &secondPaired);
        QTRY_VERIFY(secondPaired);
        QTRY_COMPARE(screen->pairedName(), std::optional<QString>(QStringLiteral("Linux PC")));
        // Two entries show that the equal name did not replace the first phone.
        QCOMPARE(w.host->devices().size(), 2);

        // Remove takes a phone off the host and the list.
        auto* remove = screen->findChild<TvButton*>(QStringLiteral("removePhone0"));
        QVERIFY(remove);
        remove->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(w.host->devices().size(), 1);
        // The pressed button belonged to the removed phone, so focus has to move to another named
        // control for the keys to keep working.
        QTRY_VERIFY(!focusedName().isEmpty());
    }

    void withoutANetworkItSaysSoAndOffersANewCode()
    {
        PairingWindow w(false);
        QVERIFY(w.open(QSize(800, 600)));
        PhonePairingScreen* screen = w.screen();
        QCOMPARE(labelText(screen, QStringLiteral("pairingError")),
            QStringLiteral(
                "No network connection found. Connect this device to the same Wi-Fi as your phone and try again."));
        QVERIFY(screen->findChild<TvButton*>(QStringLiteral("pairingAgain")));
        // With no host there is nothing to encode, so the error and the retry button appear
        // without a code.
        QVERIFY(!screen->findChild<QWidget*>(QStringLiteral("pairingQrCode")));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("pairing-en-800x600-no-network"));
    }
};

// Creates the QApplication the widgets need. The moc include after it is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPhonePairingScreen)
#include "tst_PhonePairingScreen.moc"
