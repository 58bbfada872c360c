// To the phone-pairing code and back by keyboard alone, from the first start's wide add-playlist screen (a narrow one
// offers the other way round) and from the settings' Phone Remote section: the code on screen is the one the
// program's own pairing host accepts, it counts down and expires on time, and a new one replaces it.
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
#include "settings/ui/SettingsScreen.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/home/HomeScreen.h"
#include "shell/ui/root/AppShell.h"
#include "shell/ui/root/DisclaimerDialog.h"
#include "support/AppWalk.h"
#include "support/FakeClock.h"
#include "support/LoadedMachine.h"
#include "support/LoopbackPorts.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QLabel>
#include <QTest>

#include <ZXing/ReadBarcode.h>

using AppWalk::focused;
using AppWalk::focusedName;
using AppWalk::runUntil;
using namespace std::chrono_literals;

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

QString countdown(const PhonePairingScreen* pairing)
{
    auto* label = pairing->findChild<QLabel*>(QStringLiteral("pairingCountdown"));
    return label && label->isVisibleTo(pairing) ? label->text() : QString();
}

QString shownText(const QWidget* root, const QString& name)
{
    auto* label = root->findChild<QLabel*>(name);
    return label && label->isVisibleTo(root) ? label->text() : QString();
}

// Presses key until the control of that name has the focus; false when it never does.
// waitMs: how long the focus may take to settle there; a walk that only tries a way (and may find nothing that
// way) waits briefly.
bool walkTo(const QString& name, Qt::Key key, int steps = 40, int waitMs = LoadedMachine::waitMs)
{
    for (int i = 0; i < steps && focusedName() != name; ++i)
        WidgetTest::sendKey(key);
    return QTest::qWaitFor([&] { return focusedName() == name; }, waitMs);
}

constexpr int tryingWaitMs = 2000;

// The program over temporary folders, its phone-remote host on loopback.
struct Program
{
    TempAppFolders temp;
    FakeClock clock;
    quint16 remotePorts = freeLoopbackPortRun(12);
    std::unique_ptr<AppServices> services;
    std::unique_ptr<AppWindow> window;
    std::unique_ptr<AppShell> shell;

    explicit Program(const QString& language)
    {
        temp.openPreferences()->setString(QStringLiteral("app_ui_locale"), language);
    }

    bool start(QSize size)
    {
        services = std::make_unique<AppServices>(temp.folders(), &clock);
        PairingHost::Options options;
        options.firstPort = remotePorts;
        options.bindAddress = QHostAddress::LocalHost;
        options.lanAddress = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
        services->setRemote(std::make_unique<AppRemoteServices>(services->preferences(), options));
        window = std::make_unique<AppWindow>();
        shell = std::make_unique<AppShell>(*services, *window);
        if (!WidgetTest::showAndActivate(window.get(), size))
            return false;
        shell->start();
        return true;
    }

    PairingHost* host() { return services->remote().host(); }
    PhonePairingScreen* pairing() { return window->findChild<PhonePairingScreen*>(); }
};

// The pairing screen just opened by keys: its title and countdown speak the language, its code is the open
// window's link with this screen's name; the code expires at 0:00 and "Show a new code" replaces it, by keys.
void checkCodeExpiresAndIsReplaced(Program& program, const QString& screenName, const QString& title,
    const QString& expiresIn, const QString& expired, const QString& shot)
{
    PhonePairingScreen* pairing = program.pairing();
    QVERIFY(pairing);
    QTRY_VERIFY(pairing->isVisible() && focused());
    QVERIFY(pairing->isAncestorOf(focused()));
    QCOMPARE(shownText(pairing, QStringLiteral("pairingTitle")), title);
    QVERIFY(program.host()->isPairingWindowOpen());
    const QString firstLink = decodeShownCode(pairing);
    const auto offer = parsePairingLink(firstLink);
    QVERIFY(offer);
    QCOMPARE(offer->name, screenName);
    QCOMPARE(offer->port, int(program.host()->port()));
    QCOMPARE(countdown(pairing), expiresIn + QStringLiteral("3:00"));
    WidgetTest::saveScreenshot(program.window.get(), shot + QStringLiteral("code"));

    program.clock.advance(179s);
    QCOMPARE(countdown(pairing), expiresIn + QStringLiteral("0:01"));
    QVERIFY(program.host()->isPairingWindowOpen());
    program.clock.advance(1s);
    QTRY_COMPARE(shownText(pairing, QStringLiteral("pairingExpired")), expired);
    QVERIFY(!program.host()->isPairingWindowOpen());
    WidgetTest::saveScreenshot(program.window.get(), shot + QStringLiteral("expired"));

    QVERIFY(walkTo(QStringLiteral("pairingAgain"), Qt::Key_Down, 4));
    WidgetTest::sendKey(Qt::Key_Return);
    QTRY_VERIFY(pairing->offer() && program.host()->isPairingWindowOpen());
    const QString secondLink = decodeShownCode(pairing);
    QVERIFY(parsePairingLink(secondLink));
    QVERIFY(secondLink != firstLink);
    QCOMPARE(countdown(pairing), expiresIn + QStringLiteral("3:00"));
    QTRY_VERIFY(focused() && pairing->isAncestorOf(focused()));
}

} // namespace

class TestPhonePairingWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void init() { AppLog::reset(); }
    void cleanup() { UiLocale::instance().set(QLocale(QLocale::English)); }

    // The screen's texts in each language: its title, the countdown before its time and the expiry.
    static void languages()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expiresIn");
        QTest::addColumn<QString>("expired");
        QTest::newRow("English") << "en" << QStringLiteral("Use your phone as a remote")
                                 << QStringLiteral("Code expires in ") << QStringLiteral("This code has expired.");
        QTest::newRow("Arabic") << "ar" << QStringLiteral("استخدم هاتفك كجهاز تحكّم")
                                << QStringLiteral("تنتهي صلاحية الرمز خلال ")
                                << QStringLiteral("انتهت صلاحية هذا الرمز.");
    }

    void addFromYourPhoneShowsTheCodeAndBackReturns_data() { languages(); }

    void addFromYourPhoneShowsTheCodeAndBackReturns()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, expiresIn);
        QFETCH(QString, expired);
        Program program(language);
        QVERIFY(program.start(QSize(1280, 720)));
        AppWindow& window = *program.window;

        QVERIFY(runUntil(program.clock, [&] { return window.findChild<DisclaimerDialog*>() != nullptr; }));
        QTRY_COMPARE(focused(), window.findChild<DisclaimerDialog*>()->agreeButton());
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!window.findChild<DisclaimerDialog*>());

        auto* screen = qobject_cast<AddPlaylistScreen*>(window.navigator().base());
        QVERIFY(screen);
        QTRY_COMPARE(focused(), screen->phoneButton());
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(program.pairing());
        // The screen names itself "Kelvora" here.
        checkCodeExpiresAndIsReplaced(program, QStringLiteral("Kelvora"), title, expiresIn, expired,
            QStringLiteral("walk-add-from-phone-") + language + QLatin1Char('-'));
        if (QTest::currentTestFailed())
            return;

        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!program.pairing());
        QVERIFY(!program.host()->isPairingWindowOpen());
        QTRY_COMPARE(focused(), screen->phoneButton());
    }

    void settingsPhoneRemoteShowsTheCodeAndBackReturns_data() { languages(); }

    // From the home's settings button to the Phone Remote section's row, the code, and back twice to the home.
    void settingsPhoneRemoteShowsTheCodeAndBackReturns()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, expiresIn);
        QFETCH(QString, expired);
        ScriptedHttpServer provider;
        provider.setHandler(QStringLiteral("/player_api.php"), [](const RecordedRequest& request) {
            if (request.query.queryItemValue(QStringLiteral("action")).isEmpty())
                return AppWalk::aliceAccountAnswer();
            return ScriptedAnswer::json("[]");
        });
        Program program(language);
        {
            auto preferences = program.temp.openPreferences();
            AppWalk::agreeAndAddLivingRoom(
                *preferences, program.clock, QStringLiteral("http://127.0.0.1:%1").arg(provider.port()));
        }
        QVERIFY(program.start(QSize(1280, 720)));
        AppWindow& window = *program.window;
        const auto home = [&] { return qobject_cast<HomeScreen*>(window.navigator().base()); };
        QVERIFY(runUntil(program.clock,
            [&] { return home() && !home()->state().loading() && focused() && home()->isAncestorOf(focused()); }));

        // Up to the header, then along it to the settings button, whichever way the reading order runs.
        for (int i = 0; i < 6 && focusedName() != QLatin1String("homeSettings"); ++i) {
            if (walkTo(QStringLiteral("homeSettings"), Qt::Key_Right, 10, tryingWaitMs)
                || walkTo(QStringLiteral("homeSettings"), Qt::Key_Left, 20, tryingWaitMs))
                break;
            WidgetTest::sendKey(Qt::Key_Up);
        }
        QCOMPARE(focusedName(), QStringLiteral("homeSettings"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<SettingsScreen*>(window.navigator().topPage()));
        QVERIFY(walkTo(QStringLiteral("pairPhoneRow"), Qt::Key_Down, 60));
        WidgetTest::saveScreenshot(&window, QStringLiteral("walk-settings-phone-remote-") + language);
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(program.pairing());
        // The settings name this screen "Kelvora on PC".
        checkCodeExpiresAndIsReplaced(program, QStringLiteral("Kelvora on PC"), title, expiresIn, expired,
            QStringLiteral("walk-settings-pairing-") + language + QLatin1Char('-'));
        if (QTest::currentTestFailed())
            return;

        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!program.pairing());
        QVERIFY(!program.host()->isPairingWindowOpen());
        QTRY_COMPARE(focusedName(), QStringLiteral("pairPhoneRow"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!window.navigator().topPage() || window.navigator().topPage() == home());
        QTRY_COMPARE(focusedName(), QStringLiteral("homeSettings"));
    }
};

QTEST_MAIN(TestPhonePairingWalk)
#include "tst_PhonePairingWalk.moc"
