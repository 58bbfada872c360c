#include "casting/CastingServices.h"
#include "casting/ui/CastDeviceSheet.h"
#include "core/i18n/UiLocale.h"
#include "core/log/AppLog.h"
#include "core/ui/AppIcon.h"
#include "core/ui/AppStyles.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/window/AppWindow.h"
#include "platform/AppException.h"
#include "platform/PreferenceKeys.h"
#include "playback/screen/PlayerBackendFactory.h"
#include "playback/screen/PlayerCastSheet.h"
#include "playback/ui/PlayerScreen.h"
#include "playback/ui/controls/PlayerControlButton.h"
#include "playback/ui/controls/PlayerControlOverlay.h"
#include "playback/ui/sheets/PlayerChoiceRow.h"
#include "shell/services/AppServices.h"
#include "shell/ui/root/AppShell.h"
#include "support/FakeClock.h"
#include "support/FakePlayerBackend.h"
#include "support/PlayerStateFixture.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <optional>

using namespace std::chrono_literals;

namespace {

// Casting with the receivers, the search state and the answers the test sets; it records what it is asked.
class FakeCasting : public CastingServices
{
public:
    QList<CastDevice> found;
    bool searching = false;
    bool connected = false;
    std::optional<QString> refusal; // startCast raises it
    QStringList calls;

    bool isCasting() const override { return connected; }
    QList<CastDevice> devices() const override { return found; }
    bool isSearching() const override { return searching; }
    void startDiscovery() override { calls << QStringLiteral("discover"); }
    QCoro::Task<> startCast(CastDevice device, PlayQueueItem, QString url, QString title, bool live) override
    {
        calls << QStringLiteral("start %1 %2 \"%3\" %4")
                     .arg(device.id, url, title, QString::fromLatin1(live ? "live" : "vod"));
        if (refusal)
            throw AppException(*refusal);
        connected = true;
        Q_EMIT castingChanged();
        co_return;
    }
    QCoro::Task<> stopCast() override
    {
        calls << QStringLiteral("stop");
        connected = false;
        Q_EMIT castingChanged();
        co_return;
    }
};

// The player's hooks, connected while the fake casting is.
class CastingHooks : public RecordingPlayerHooks
{
public:
    const FakeCasting* casting = nullptr;
    bool isCasting() const override { return casting->isCasting(); }
};

const QList<CastDevice> twoDevices {
    { QStringLiteral("tv1"), QStringLiteral("Living Room TV"), CastDevice::Kind::dlna },
    { QStringLiteral("cc2"), QStringLiteral("Bedroom Chromecast"), CastDevice::Kind::chromecast },
};

// The window with a page under the player, the player over the fake backend and clock, and the cast device
// sheet over the fake casting.
// The cast device sheet over the fake casting, as the composition root gives the app's.
class FakeCastingSheet : public PlayerCastSheet
{
public:
    explicit FakeCastingSheet(FakeCasting& casting)
        : m_casting(casting)
    {
    }

    QCoro::Task<> showOver(PlayerScreenState& state, QWidget* screen) override
    {
        return CastDeviceSheet::showOver(m_casting, state, screen);
    }

private:
    FakeCasting& m_casting;
};

// Makes fake players.
class FakePlayerFactory : public PlayerBackendFactory
{
public:
    std::unique_ptr<PlayerBackend> createPlayer(const QList<MpvOption>&) override
    {
        return std::make_unique<FakePlayerBackend>();
    }
};

struct Shell
{
    PlayerStateFixture fixture;
    FakeCasting casting;
    CastingHooks hooks;
    FakeCastingSheet castSheet { casting };
    AppWindow window;
    QPointer<PlayerScreen> screen;
    // Shared with the push, which may end after the shell has gone (with the window it is shown in).
    std::shared_ptr<bool> popped = std::make_shared<bool>(false);
    QCoro::Task<> pushing;

    Shell()
    {
        hooks.casting = &casting;
        window.setClock(&fixture.clock);
        window.navigator().replaceBase(new QWidget);
    }

    bool show(QSize size = QSize(1280, 720)) { return WidgetTest::showAndActivate(&window, size); }

    void open(PlayerScreenArgs args)
    {
        PlayerServices services = fixture.services();
        services.hooks = &hooks;
        services.castSheet = &castSheet;
        auto* page = new PlayerScreen(std::move(args), services);
        screen = page;
        pushing = [](AppWindow* window, QWidget* page, std::shared_ptr<bool> popped) -> QCoro::Task<> {
            co_await window->navigator().push(page);
            *popped = true;
        }(&window, page, popped);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(page));
        fixture.fake->reportPlaying(true);
        QCoreApplication::processEvents();
    }

    PlayerScreenState& state() const { return screen->state(); }
    PlayerTransportButton* castButton() const { return screen->controls()->castButton(); }
    CastDeviceSheet* sheet() const
    {
        CastDeviceSheet* found = window.findChild<CastDeviceSheet*>();
        return found && found->isVisible() ? found : nullptr;
    }
    // The cast button from the keyboard: focused, then Enter.
    void pressCastButton()
    {
        castButton()->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(castButton()));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(sheet());
    }
    QStringList volumes() const
    {
        QStringList result;
        for (const QString& command : std::as_const(fixture.fake->commands)) {
            if (command.startsWith(QLatin1String("volume ")))
                result << command.mid(7);
        }
        return result;
    }
    QString focusedRow() const
    {
        auto* row = qobject_cast<PlayerChoiceRow*>(QApplication::focusWidget());
        return row ? row->label() : QString();
    }
    void shot(const QString& name) { WidgetTest::saveScreenshot(&window, name); }
};

QStringList castLog()
{
    QStringList lines;
    const QString marker = QStringLiteral("[cast] ");
    for (const QString& line : std::as_const(AppLog::logLines())) {
        const qsizetype at = line.indexOf(marker);
        if (at >= 0)
            lines << line.mid(at + marker.size());
    }
    return lines;
}

} // namespace

// The player's cast button and the cast device sheet, over the fake player, the fake clock and a fake casting.
class TestCastDeviceSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void init() { AppLog::reset(); }
    void cleanup() { UiLocale::instance().set(QLocale(QLocale::English)); }

    void theSheetKeepsTheControlsUpAndBackReturnsToTheCastButton()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(movieArgs());
        shell.pressCastButton();
        QCOMPARE(shell.casting.calls, QStringList { "discover" });

        // Nothing found: the sheet says so, with what to check.
        CastDeviceSheet* sheet = shell.sheet();
        QVERIFY(sheet->deviceRows().isEmpty());
        QVERIFY(!sheet->stopRow());
        QVERIFY(sheet->emptyTitle()->isVisible());
        QCOMPARE(sheet->emptyTitle()->text(), QStringLiteral("No devices found"));
        shell.shot(QStringLiteral("cast_sheet_empty_en"));

        // The overlay stays up however long the sheet is open.
        shell.fixture.clock.advance(12s);
        QVERIFY(shell.state().view().controlsVisible);
        QVERIFY(shell.castButton()->isVisible());

        // Back closes the sheet only; the keyboard is back on the cast button.
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!shell.sheet());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(shell.castButton()));
        QVERIFY(!*shell.popped);
        QVERIFY(shell.volumes().isEmpty());

        // The hide timer started again when the sheet closed.
        shell.fixture.clock.advance(4900ms);
        QVERIFY(shell.state().view().controlsVisible);
        shell.fixture.clock.advance(200ms);
        QVERIFY(!shell.state().view().controlsVisible);
    }

    void theSheetFollowsTheSearch()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(liveArgs());
        shell.casting.searching = true;
        // A click opens it too.
        QTest::mouseClick(shell.castButton(), Qt::LeftButton);
        QTRY_VERIFY(shell.sheet());
        QCOMPARE(shell.sheet()->emptyTitle()->text(), QStringLiteral("Searching for devices…"));

        // Devices found while it is open show at once and take the keys; the focused one keeps the focus when
        // another is found before it.
        shell.casting.found = { twoDevices.at(1) };
        Q_EMIT shell.casting.devicesChanged();
        QCOMPARE(shell.sheet()->deviceRows().size(), 1);
        QVERIFY(!shell.sheet()->emptyTitle()->isVisible());
        shell.sheet()->deviceRows().first()->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(shell.focusedRow(), QStringLiteral("Bedroom Chromecast"));
        shell.casting.found = twoDevices;
        Q_EMIT shell.casting.devicesChanged();
        QCOMPARE(shell.sheet()->deviceRows().size(), 2);
        QCOMPARE(shell.sheet()->deviceRows().at(1)->trailingText(), QStringLiteral("Chromecast"));
        QTRY_COMPARE(shell.focusedRow(), QStringLiteral("Bedroom Chromecast"));

        // The search ends with nothing: the sheet says there is nothing.
        shell.casting.found.clear();
        shell.casting.searching = false;
        Q_EMIT shell.casting.devicesChanged();
        QVERIFY(shell.sheet()->emptyTitle()->isVisible());
        QCOMPARE(shell.sheet()->emptyTitle()->text(), QStringLiteral("No devices found"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!shell.sheet());
        QVERIFY(!*shell.popped);
    }

    void choosingADeviceCastsAndStoppingGivesTheSoundBack()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(movieArgs());
        shell.casting.found = twoDevices;
        shell.pressCastButton();
        QCOMPARE(shell.sheet()->deviceRows().size(), 2);
        QCOMPARE(shell.focusedRow(), QStringLiteral("Living Room TV"));
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(shell.focusedRow(), QStringLiteral("Bedroom Chromecast"));
        shell.shot(QStringLiteral("cast_sheet_devices_en"));

        // Select: the sheet closes, the receiver plays the item, the local player goes silent.
        WidgetTest::sendKey(Qt::Key_Select);
        QTRY_VERIFY(!shell.sheet());
        QCOMPARE(
            shell.casting.calls.last(), QStringLiteral("start cc2 http://host/movie/u/p/1234.mp4 \"The Movie\" vod"));
        QTRY_COMPARE(shell.volumes(), QStringList { "0" });
        QCOMPARE(shell.state().session().settings().volume, 0.0);
        QCOMPARE(shell.window.snackbarText(), QStringLiteral("Casting to Bedroom Chromecast"));
        QCOMPARE(shell.castButton()->icon(), AppIcon::castConnected);
        // The silence is the cast's: the volume the user chose stays stored for the next player.
        QVERIFY(!shell.fixture.preferences.contains(PreferenceKeys::playerVolume.key()));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(shell.castButton()));
        QVERIFY(castLog().isEmpty());

        // While casting the sheet leads with "Stop casting".
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(shell.sheet());
        QVERIFY(shell.sheet()->stopRow());
        QCOMPARE(shell.focusedRow(), QStringLiteral("Stop casting"));
        shell.shot(QStringLiteral("cast_sheet_casting_en"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!shell.sheet());
        QTRY_COMPARE(shell.casting.calls.last(), QStringLiteral("stop"));
        QTRY_COMPARE(shell.volumes(), (QStringList { "0", "100" }));
        QCOMPARE(shell.state().session().settings().volume, 100.0);
        QCOMPARE(shell.castButton()->icon(), AppIcon::cast);
        QVERIFY(!*shell.popped);
    }

    void aRefusedCastIsLoggedAndShown()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(liveArgs());
        shell.casting.found = twoDevices;
        shell.casting.refusal = QStringLiteral("The TV did not answer");
        QTest::mouseClick(shell.castButton(), Qt::LeftButton);
        QTRY_VERIFY(shell.sheet());
        PlayerChoiceRow* row = shell.sheet()->deviceRows().first();
        // Once the sheet stands where it is drawn, the click reaches the row under the pointer.
        QTRY_VERIFY(shell.window.childAt(row->mapTo(&shell.window, row->rect().center())) == row);
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_VERIFY(!shell.sheet());
        QTRY_COMPARE(shell.casting.calls.last(), QStringLiteral("start tv1 http://host/live/u/p/77.ts \"News\" live"));
        QTRY_COMPARE(shell.window.snackbarText(), QStringLiteral("Cast failed: The TV did not answer"));
        QCOMPARE(castLog(), QStringList { "cast failed: The TV did not answer" });
        // The local player plays on as before.
        QVERIFY(shell.volumes().isEmpty());
        QCOMPARE(shell.castButton()->icon(), AppIcon::cast);
    }

    // The app's own players, over its casting that finds nothing yet.
    void theAppsCastButtonOpensTheEmptySheet()
    {
        TempAppFolders temp;
        FakeClock clock;
        AppServices services(temp.folders(), &clock);
        AppWindow window;
        window.setClock(&clock);
        AppShell shell(services, window);
        QVERIFY(WidgetTest::showAndActivate(&window, QSize(1280, 720)));
        PlayerServices playerServices = services.playerScreenServices();
        QVERIFY(playerServices.castSheet);
        FakePlayerFactory players;
        playerServices.backendFactory = &players;
        auto* player = new PlayerScreen(movieArgs(), playerServices);
        QCoro::Task<> pushing = [](AppWindow* window, QWidget* page) -> QCoro::Task<> {
            co_await window->navigator().push(page);
        }(&window, player);
        QTRY_COMPARE(window.navigator().topPage(), static_cast<QWidget*>(player));

        QTest::mouseClick(player->controls()->castButton(), Qt::LeftButton);
        QTRY_VERIFY(window.findChild<CastDeviceSheet*>());
        auto* sheet = window.findChild<CastDeviceSheet*>();
        QCOMPARE(sheet->emptyTitle()->text(), QStringLiteral("No devices found"));
        QVERIFY(sheet->deviceRows().isEmpty());
        QVERIFY(!sheet->stopRow());
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!window.findChild<CastDeviceSheet*>() || !window.findChild<CastDeviceSheet*>()->isVisible());
        QCOMPARE(window.navigator().topPage(), static_cast<QWidget*>(player));
        QCOMPARE(player->controls()->castButton()->icon(), AppIcon::cast);
    }

    void theSheetInArabic()
    {
        UiLocale::instance().set(QLocale(QStringLiteral("ar")));
        Shell shell;
        QVERIFY(shell.show());
        QCOMPARE(shell.window.layoutDirection(), Qt::RightToLeft);
        shell.open(movieArgs());
        shell.pressCastButton();
        QCOMPARE(shell.sheet()->emptyTitle()->text(), QString::fromUtf8("لم يُعثر على أي جهاز"));
        shell.shot(QStringLiteral("cast_sheet_empty_ar"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!shell.sheet());

        shell.casting.found = twoDevices;
        shell.pressCastButton();
        QCOMPARE(shell.sheet()->deviceRows().size(), 2);
        shell.shot(QStringLiteral("cast_sheet_devices_ar"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!shell.sheet());
        QTRY_COMPARE(shell.window.snackbarText(), QString::fromUtf8("جارٍ البثّ إلى Living Room TV"));
    }
};

QTEST_MAIN(TestCastDeviceSheet)
#include "tst_CastDeviceSheet.moc"
