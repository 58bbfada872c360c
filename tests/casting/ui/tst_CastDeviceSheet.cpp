#include "casting/CastingServices.h"
#include "casting/DeviceCastingServices.h"
#include "casting/DlnaCasting.h"
#include "casting/chromecast/ChromecastController.h"
#include "casting/dlna/DlnaController.h"
#include "casting/ui/CastDeviceSheet.h"
#include "core/i18n/UiLocale.h"
#include "core/log/AppLog.h"
#include "core/ui/AppIcon.h"
#include "core/ui/AppStyles.h"
#include "core/ui/controls/BusySpinner.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/window/AppWindow.h"
#include "platform/AppException.h"
#include "platform/PreferenceKeys.h"
#include "platform/SignalWait.h"
#include "playback/screen/PlayerBackendFactory.h"
#include "playback/screen/PlayerCastSheet.h"
#include "playback/ui/PlayerScreen.h"
#include "playback/ui/controls/PlayerControlButton.h"
#include "playback/ui/controls/PlayerControlOverlay.h"
#include "playback/ui/sheets/PlayerChoiceRow.h"
#include "shell/services/AppPlayerHooks.h"
#include "shell/services/AppServices.h"
#include "shell/ui/root/AppShell.h"
#include "support/FakeClock.h"
#include "support/FakePlayerBackend.h"
#include "support/PlayerStateFixture.h"
#include "support/ScriptedCastReceiver.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <optional>

using namespace std::chrono_literals;

namespace {

// The DLNA side with the renderers the test sets: its search can be held until the test lets it end, a cast can
// be refused, and every call is recorded (a stop with what it saw of the Chromecast session and the volume).
class FakeDlna : public DlnaCasting
{
    Q_OBJECT
public:
    QList<DlnaRenderer> renderers;
    bool holdSearch = false;
    bool failSearch = false;
    std::optional<QString> refusal;
    // Casts and recasts end as overtaken by a newer request.
    bool replaced = false;
    std::optional<DlnaRenderer> current;
    QStringList calls;
    std::function<QString()> seenAtStop;

    void releaseSearch() { Q_EMIT searchReleased(); }

    QCoro::Task<QList<DlnaRenderer>> discover() override
    {
        calls << QStringLiteral("discover");
        if (holdSearch) {
            SignalWait<std::tuple<>> released = waitForSignal(this, &FakeDlna::searchReleased);
            co_await released;
        }
        if (failSearch)
            throw AppException(QStringLiteral("No network"));
        // A copy: GCC 12 moves a member named in co_return.
        QList<DlnaRenderer> found = renderers;
        co_return found;
    }
    std::optional<DlnaRenderer> currentRenderer() const override { return current; }
    QCoro::Task<> cast(DlnaRenderer renderer, QString title, QString url, double position, double duration) override
    {
        calls << QStringLiteral("cast %1 \"%2\" %3 at %4 of %5")
                     .arg(renderer.name, title, url, QString::number(position), QString::number(duration));
        if (refusal)
            throw AppException(*refusal);
        if (replaced)
            throw DlnaCastSuperseded();
        current = renderer;
        Q_EMIT currentRendererChanged();
        co_return;
    }
    QCoro::Task<> recast(QString title, QString url) override
    {
        calls << QStringLiteral("recast \"%1\" %2").arg(title, url);
        if (replaced)
            throw DlnaCastSuperseded();
        co_return;
    }
    QCoro::Task<> seek(double position) override
    {
        calls << QStringLiteral("seek %1").arg(position);
        co_return;
    }
    QCoro::Task<> play() override
    {
        calls << QStringLiteral("play");
        co_return;
    }
    QCoro::Task<> pause() override
    {
        calls << QStringLiteral("pause");
        co_return;
    }
    QCoro::Task<> stop() override
    {
        calls << QStringLiteral("stop")
                + (seenAtStop ? QStringLiteral(" (") + seenAtStop() + QLatin1Char(')') : QString());
        current.reset();
        Q_EMIT currentRendererChanged();
        co_return;
    }

Q_SIGNALS:
    void searchReleased();
};

const DlnaRenderer livingRoomTv { QStringLiteral("Living Room TV"), QStringLiteral("http://127.0.0.1:1/ctl") };
const MdnsAnswer::Receiver livingRoomCast { QStringLiteral("Chromecast-aa11"), QStringLiteral("aa11"),
    QStringLiteral("Living Room TV"), QStringLiteral("aa11.local") };
const MdnsAnswer::Receiver bedroomCast { QStringLiteral("Chromecast-bb22"), QStringLiteral("bb22"),
    QStringLiteral("Bedroom"), QStringLiteral("bb22.local") };

// The cast device sheet over the casting services, as the composition root gives the app's.
class CastSheetOver : public PlayerCastSheet
{
public:
    explicit CastSheetOver(CastingServices& casting)
        : m_casting(casting)
    {
    }

    QCoro::Task<> showOver(PlayerScreenState& state, QWidget* screen) override
    {
        return CastDeviceSheet::showOver(m_casting, state, screen);
    }

private:
    CastingServices& m_casting;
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

// The window with a page under the player, the player over the fake backend and clock, and the app's casting
// services and player hooks over a fake DLNA side and a Chromecast controller that finds the scripted receiver
// through the scripted mDNS responder.
struct Shell
{
    PlayerStateFixture fixture;
    TempAppFolders temp;
    AppServices app { temp.folders(), &fixture.clock };
    ScriptedCastReceiver receiver;
    ScriptedMdnsResponder responder;
    FakeDlna dlna;
    ChromecastController chromecast { ChromecastSearch { QHostAddress::LocalHost, responder.port(), 300ms } };
    DeviceCastingServices* casting = nullptr;
    AppPlayerHooks hooks { app };
    std::unique_ptr<CastSheetOver> castSheet;
    AppWindow window;
    QPointer<PlayerScreen> screen;
    // Shared with the push, which may end after the shell has gone (with the window it is shown in).
    std::shared_ptr<bool> popped = std::make_shared<bool>(false);
    QCoro::Task<> pushing;

    Shell()
    {
        auto services = std::make_unique<DeviceCastingServices>(dlna, chromecast);
        casting = services.get();
        app.setCasting(std::move(services));
        castSheet = std::make_unique<CastSheetOver>(*casting);
        dlna.seenAtStop = [this] {
            return QStringLiteral("Chromecast session: %1, volume: %2")
                .arg(
                    QString::fromLatin1(chromecast.hasSession() ? "yes" : "no"), volumes().value(volumes().size() - 1));
        };
        window.setClock(&fixture.clock);
        window.navigator().replaceBase(new QWidget);
    }

    bool show(QSize size = QSize(1280, 720)) { return WidgetTest::showAndActivate(&window, size); }

    void open(PlayerScreenArgs args)
    {
        PlayerServices services = fixture.services();
        services.hooks = &hooks;
        services.castSheet = castSheet.get();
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

// A member of a received message as text: strings as they are, anything else as JSON.
QString text(const nlohmann::ordered_json& value)
{
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

// Two episodes of a show, the first playing.
PlayerScreenArgs episodeArgs()
{
    PlayerScreenArgs args;
    args.title = QStringLiteral("Show S01E01");
    args.url = QStringLiteral("http://host/series/u/p/1.mkv");
    args.queue = QList<PlayQueueItem> {
        { QStringLiteral("Show S01E01"), QStringLiteral("http://host/series/u/p/1.mkv"), QString(), 5 },
        { QStringLiteral("Show S01E02"), QStringLiteral("http://host/series/u/p/2.mkv"), QString(), 5 },
    };
    return args;
}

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

// The player's cast button and the cast device sheet, over the fake player and clock, the app's casting services
// and hooks, a fake DLNA side, and a scripted Chromecast receiver found through a scripted mDNS responder.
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
        QCOMPARE(shell.dlna.calls, QStringList { "discover" });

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

    // Both searches run at once; the list shows when both have ended, DLNA renderers first, and a TV that speaks
    // both is listed twice.
    void theSheetWaitsForBothSearchesAndListsDlnaFirst()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(movieArgs());
        shell.dlna.renderers = { livingRoomTv };
        shell.dlna.holdSearch = true;
        shell.responder.answers << MdnsAnswer::packet({ livingRoomCast, bedroomCast });
        shell.pressCastButton();
        CastDeviceSheet* sheet = shell.sheet();
        QCOMPARE(sheet->emptyTitle()->text(), QStringLiteral("Searching for devices…"));
        QVERIFY(sheet->spinner()->isVisible());
        QVERIFY(sheet->deviceRows().isEmpty());
        shell.shot(QStringLiteral("cast_sheet_searching_en"));

        // The Chromecast search has ended and the DLNA one has not: still searching.
        QTRY_VERIFY(!shell.responder.queries.isEmpty());
        QTest::qWait(500);
        QVERIFY(sheet->spinner()->isVisible());
        QVERIFY(sheet->deviceRows().isEmpty());

        // The rows take the arrow keys the moment they are listed: shown and placed one under the other in the
        // same turn of the event loop, not in a later one that a key pressed at once would beat.
        bool placedAtOnce = false;
        QObject::connect(shell.casting, &CastingServices::devicesChanged, sheet, [&] {
            const QList<PlayerChoiceRow*> listed = sheet->deviceRows();
            if (listed.size() != 3)
                return;
            placedAtOnce = true;
            for (qsizetype i = 0; i < listed.size(); ++i) {
                placedAtOnce = placedAtOnce && listed[i]->isVisible()
                    && (i == 0 || listed[i]->geometry().top() >= listed[i - 1]->geometry().bottom());
            }
        });
        shell.dlna.releaseSearch();
        QTRY_COMPARE(sheet->deviceRows().size(), 3);
        QVERIFY(placedAtOnce);
        QVERIFY(!sheet->spinner()->isVisible());
        QVERIFY(!sheet->emptyTitle()->isVisible());
        QStringList rows;
        for (const PlayerChoiceRow* row : sheet->deviceRows())
            rows << row->label() + QStringLiteral(" / ") + row->trailingText();
        QCOMPARE(rows,
            (QStringList {
                "Living Room TV / Smart TV (DLNA)", "Living Room TV / Chromecast", "Bedroom / Chromecast" }));
        QCOMPARE(shell.focusedRow(), QStringLiteral("Living Room TV"));
        shell.shot(QStringLiteral("cast_sheet_devices_en"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!shell.sheet());
    }

    void theSheetsTextsInEachLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("searching");
        QTest::addColumn<QString>("none");
        QTest::addColumn<QString>("dlnaKind");
        QTest::addColumn<QString>("castingTo");
        QTest::addColumn<QString>("stop");
        QTest::newRow("en") << "en"
                            << "Cast to TV"
                            << "Searching for devices…"
                            << "No TVs found.\nMake sure the TV is ON and on the same Wi-Fi."
                            << "Smart TV (DLNA)"
                            << "Casting to Living Room TV"
                            << "Stop casting";
        QTest::newRow("fr") << "fr"
                            << "Caster vers la TV"
                            << "Recherche d’appareils…"
                            << "Aucune TV trouvée.\nVérifiez que la TV est allumée et sur le même Wi-Fi."
                            << "TV connectée (DLNA)"
                            << "Diffusion sur Living Room TV"
                            << "Arrêter la diffusion";
        QTest::newRow("ar") << "ar"
                            << "البثّ إلى التلفاز"
                            << "جارٍ البحث عن أجهزة…"
                            << "لم يُعثر على أي تلفاز.\nتأكّد من أن التلفاز قيد التشغيل ومتّصل بشبكة Wi-Fi نفسها."
                            << "تلفاز ذكي (DLNA)"
                            << "جارٍ البثّ إلى Living Room TV"
                            << "إيقاف البثّ";
    }
    void theSheetsTextsInEachLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, heading);
        QFETCH(QString, searching);
        QFETCH(QString, none);
        QFETCH(QString, dlnaKind);
        QFETCH(QString, castingTo);
        QFETCH(QString, stop);
        UiLocale::instance().set(QLocale(locale));
        Shell shell;
        QVERIFY(shell.show(locale == QLatin1String("fr") ? QSize(800, 600) : QSize(1280, 720)));
        shell.open(movieArgs());
        // A DLNA search that fails counts as finding nothing.
        shell.dlna.failSearch = true;
        shell.pressCastButton();
        QVERIFY(shell.sheet()->findChildren<StyledLabel*>().first()->text() == heading);
        QCOMPARE(shell.sheet()->emptyTitle()->text(), searching);
        QTRY_COMPARE(shell.sheet()->emptyTitle()->text(), none);
        QVERIFY(!shell.sheet()->spinner()->isVisible());
        shell.shot(QStringLiteral("cast_sheet_empty_") + locale);
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!shell.sheet());

        shell.dlna.failSearch = false;
        shell.dlna.renderers = { livingRoomTv };
        shell.responder.answers << MdnsAnswer::packet({ bedroomCast });
        shell.pressCastButton();
        QTRY_COMPARE(shell.sheet()->deviceRows().size(), 2);
        QCOMPARE(shell.sheet()->deviceRows().first()->trailingText(), dlnaKind);
        shell.shot(QStringLiteral("cast_sheet_devices_") + locale);

        // Casting to the renderer, and the sheet while it runs.
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!shell.sheet());
        QTRY_COMPARE(shell.window.snackbarText(), castingTo);
        shell.pressCastButton();
        QCOMPARE(shell.sheet()->castingLine()->text(), castingTo);
        QCOMPARE(shell.focusedRow(), stop);
        QTRY_COMPARE(shell.sheet()->deviceRows().size(), 2);
        shell.shot(QStringLiteral("cast_sheet_casting_") + locale);
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!shell.sheet());
    }

    // By keyboard alone: the cast button, a Chromecast, the player's transport on the receiver, Back, and stop.
    void castingToAChromecastByKeyboardAndStopping()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(movieArgs());
        shell.fixture.fake->reportDuration(5400s);
        shell.fixture.fake->reportPosition(95500ms);
        shell.dlna.renderers = { livingRoomTv };
        MdnsAnswer::Receiver bedroom = bedroomCast;
        bedroom.port = shell.receiver.port();
        shell.responder.answers << MdnsAnswer::packet({ bedroom });
        shell.pressCastButton();
        QTRY_COMPARE(shell.sheet()->deviceRows().size(), 2);
        QCOMPARE(shell.focusedRow(), QStringLiteral("Living Room TV"));
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(shell.focusedRow(), QStringLiteral("Bedroom"));

        // Select: the sheet closes, the receiver loads the item from where the player is, the player goes silent.
        WidgetTest::sendKey(Qt::Key_Select);
        QTRY_VERIFY(!shell.sheet());
        QTRY_COMPARE(shell.receiver.commandTypes(), (QStringList { "LAUNCH", "LOAD" }));
        const nlohmann::ordered_json load = shell.receiver.commands().last().message;
        QCOMPARE(text(load["currentTime"]), QStringLiteral("95.0"));
        QCOMPARE(text(load["media"]["contentId"]), QStringLiteral("http://host/movie/u/p/1234.mp4"));
        QCOMPARE(text(load["media"]["metadata"]["title"]), QStringLiteral("The Movie"));
        QTRY_COMPARE(shell.volumes(), QStringList { "0" });
        QCOMPARE(shell.window.snackbarText(), QStringLiteral("Casting to Bedroom"));
        QCOMPARE(shell.castButton()->icon(), AppIcon::castConnected);
        // The silence is the cast's: the volume the user chose is not stored.
        QVERIFY(!shell.fixture.preferences.contains(PreferenceKeys::playerVolume.key()));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(shell.castButton()));
        QVERIFY(shell.dlna.calls.filter(QStringLiteral("cast")).isEmpty());

        // The player's pause and seek reach the receiver with its media session.
        QTRY_VERIFY(shell.chromecast.mediaSessionId());
        shell.state().session().togglePlayPause();
        shell.state().session().seekTo(600500ms);
        QTRY_COMPARE(shell.receiver.commandTypes(), (QStringList { "LAUNCH", "LOAD", "PAUSE", "SEEK" }));
        QCOMPARE(text(shell.receiver.commands().at(2).message["mediaSessionId"]), QStringLiteral("7"));
        QCOMPARE(text(shell.receiver.commands().at(3).message["currentTime"]), QStringLiteral("600"));

        // The sheet names the device and leads with "Stop casting"; Back leaves it all running.
        shell.pressCastButton();
        QCOMPARE(shell.sheet()->castingLine()->text(), QStringLiteral("Casting to Bedroom"));
        QVERIFY(shell.sheet()->castingLine()->isVisible());
        QCOMPARE(shell.focusedRow(), QStringLiteral("Stop casting"));
        shell.shot(QStringLiteral("cast_sheet_casting_en"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!shell.sheet());
        QVERIFY(shell.chromecast.hasSession());
        QCOMPARE(shell.castButton()->icon(), AppIcon::castConnected);

        // Stop: the Chromecast first, then DLNA, then the sound back at 100.
        shell.pressCastButton();
        QTRY_COMPARE(shell.focusedRow(), QStringLiteral("Stop casting"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!shell.sheet());
        QTRY_COMPARE(shell.volumes(), (QStringList { "0", "100" }));
        QCOMPARE(shell.dlna.calls.last(), QStringLiteral("stop (Chromecast session: no, volume: 0)"));
        QTRY_COMPARE(shell.receiver.commandTypes().last(), QStringLiteral("STOP"));
        QCOMPARE(shell.state().session().settings().volume, 100.0);
        QVERIFY(!shell.fixture.preferences.contains(PreferenceKeys::playerVolume.key()));
        QTRY_COMPARE(shell.castButton()->icon(), AppIcon::cast);
        QVERIFY(!*shell.popped);
    }

    // A live channel is cast from 0; a cast that fails shows the error's full text and keeps the sound.
    void aLiveCastStartsAtZeroAndAFailureShowsItsFullText()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(liveArgs());
        shell.fixture.fake->reportDuration(3600s);
        shell.fixture.fake->reportPosition(300s);
        QTRY_COMPARE(shell.state().session().position(), std::chrono::milliseconds(300s));
        shell.dlna.renderers = { livingRoomTv };
        shell.dlna.refusal = QString::fromUtf8("No LAN address found — is Wi-Fi connected?");
        QTest::mouseClick(shell.castButton(), Qt::LeftButton);
        QTRY_VERIFY(shell.sheet());
        QTRY_COMPARE(shell.sheet()->deviceRows().size(), 1);
        PlayerChoiceRow* row = shell.sheet()->deviceRows().first();
        // Once the sheet stands where it is drawn, the click reaches the row under the pointer.
        QTRY_VERIFY(shell.window.childAt(row->mapTo(&shell.window, row->rect().center())) == row);
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_VERIFY(!shell.sheet());
        QTRY_COMPARE(shell.dlna.calls.last(),
            QStringLiteral("cast Living Room TV \"News\" http://host/live/u/p/77.ts at 0 of 3600"));
        QTRY_COMPARE(shell.window.snackbarText(),
            QString::fromUtf8("Cast failed: Exception: No LAN address found — is Wi-Fi connected?"));
        QVERIFY(castLog().contains(QString::fromUtf8("cast failed: No LAN address found — is Wi-Fi connected?")));
        QVERIFY(shell.volumes().isEmpty());
        QCOMPARE(shell.castButton()->icon(), AppIcon::cast);
    }

    // Next episode while casting to a renderer: the renderer gets it from its start and the player says so; with
    // a Chromecast session too, the transport goes to the renderer only.
    void theNextEpisodeFollowsOnTheRendererFirst()
    {
        Shell shell;
        QVERIFY(shell.show());
        PlayerScreenArgs args;
        args.title = QStringLiteral("Show S01E01");
        args.url = QStringLiteral("http://host/series/u/p/1.mkv");
        args.queue = QList<PlayQueueItem> {
            { QStringLiteral("Show S01E01"), QStringLiteral("http://host/series/u/p/1.mkv"), QString(), 5 },
            { QStringLiteral("Show - Show S01E02"), QStringLiteral("http://host/series/u/p/2.mkv"), QString(), 5 },
        };
        shell.open(args);
        MdnsAnswer::Receiver bedroom = bedroomCast;
        bedroom.port = shell.receiver.port();
        shell.responder.answers << MdnsAnswer::packet({ bedroom });
        shell.dlna.renderers = { livingRoomTv };

        // Cast to both: the renderer, then the Chromecast.
        for (int row = 0; row < 2; ++row) {
            shell.pressCastButton();
            QTRY_COMPARE(shell.sheet()->deviceRows().size(), 2);
            if (row == 1) {
                // Below "Stop casting" and the renderer.
                QCOMPARE(shell.focusedRow(), QStringLiteral("Stop casting"));
                WidgetTest::sendKey(Qt::Key_Down);
                WidgetTest::sendKey(Qt::Key_Down);
                QTRY_COMPARE(shell.focusedRow(), QStringLiteral("Bedroom"));
            }
            WidgetTest::sendKey(Qt::Key_Return);
            QTRY_VERIFY(!shell.sheet());
        }
        QTRY_VERIFY(shell.chromecast.mediaSessionId());
        QVERIFY(shell.dlna.current);
        const qsizetype loads = shell.receiver.commands().size();

        shell.state().session().togglePlayPause();
        QTRY_COMPARE(shell.dlna.calls.last(), QStringLiteral("pause"));

        shell.state().playNext();
        QTRY_COMPARE(shell.dlna.calls.last(), QStringLiteral("recast \"Show S01E02\" http://host/series/u/p/2.mkv"));
        QTRY_COMPARE(shell.window.snackbarText(), QStringLiteral("Casting: Show S01E02"));
        QTest::qWait(100);
        // The Chromecast heard none of it.
        QCOMPARE(shell.receiver.commands().size(), loads);
        QCOMPARE(shell.volumes().last(), QStringLiteral("0"));
    }

    // A cast or a recast that a newer request overtook says nothing: the newer one speaks for itself.
    void aReplacedCastIsNeverReported()
    {
        Shell shell;
        QVERIFY(shell.show());
        shell.open(episodeArgs());
        shell.dlna.renderers = { livingRoomTv };
        shell.dlna.replaced = true;
        shell.pressCastButton();
        QTRY_COMPARE(shell.sheet()->deviceRows().size(), 1);
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!shell.sheet());
        QTRY_VERIFY(castLog().contains(QStringLiteral("cast to Living Room TV replaced by a newer request")));
        QCOMPARE(shell.window.snackbarText(), QString());
        QVERIFY(shell.volumes().isEmpty());

        // Casting, then the next episode's recast is overtaken in turn.
        shell.dlna.replaced = false;
        shell.pressCastButton();
        QTRY_COMPARE(shell.sheet()->deviceRows().size(), 1);
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(shell.window.snackbarText(), QStringLiteral("Casting to Living Room TV"));
        shell.dlna.replaced = true;
        shell.state().playNext();
        QTRY_VERIFY(castLog().contains(QStringLiteral("recast replaced by a newer request")));
        QCOMPARE(shell.dlna.calls.last(), QStringLiteral("recast \"Show S01E02\" http://host/series/u/p/2.mkv"));
        QCOMPARE(shell.window.snackbarText(), QStringLiteral("Casting to Living Room TV"));
        QVERIFY(castLog().filter(QStringLiteral("failed")).isEmpty());
        shell.shot(QStringLiteral("cast_replaced_en"));
    }

    // The receiver ends the session or stops answering: as after "Stop casting", the player has its sound, the
    // sheet shows no cast and nothing is reported as failed.
    void aReceiverThatGoesAwayEndsTheCastAsStopDoes_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("closes the session") << false;
        QTest::newRow("stops answering") << true;
    }
    void aReceiverThatGoesAwayEndsTheCastAsStopDoes()
    {
        QFETCH(bool, silent);
        Shell shell;
        shell.chromecast.setHeartbeatInterval(100ms);
        QVERIFY(shell.show());
        shell.open(movieArgs());
        MdnsAnswer::Receiver bedroom = bedroomCast;
        bedroom.port = shell.receiver.port();
        shell.responder.answers << MdnsAnswer::packet({ bedroom });
        shell.pressCastButton();
        QTRY_COMPARE(shell.sheet()->deviceRows().size(), 1);
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(shell.receiver.commandTypes(), (QStringList { "LAUNCH", "LOAD" }));
        QTRY_COMPARE(shell.volumes(), QStringList { "0" });
        QTRY_COMPARE(shell.window.snackbarText(), QStringLiteral("Casting to Bedroom"));

        // The sheet is open on "Stop casting" when the receiver goes.
        shell.pressCastButton();
        QVERIFY(shell.sheet()->stopRow());
        if (silent)
            shell.receiver.silent = true;
        else
            shell.receiver.sendToSender(
                QStringLiteral("urn:x-cast:com.google.cast.tp.connection"), { { "type", "CLOSE" } });
        QTRY_VERIFY_WITH_TIMEOUT(!shell.chromecast.hasSession(), 30000);
        QTRY_COMPARE(shell.volumes(), (QStringList { "0", "100" }));
        QTRY_VERIFY(!shell.sheet()->stopRow());
        QVERIFY(!shell.sheet()->castingLine()->isVisible());
        // Every cast is stopped, the Chromecast first, as "Stop casting" does.
        QCOMPARE(shell.dlna.calls.last(), QStringLiteral("stop (Chromecast session: no, volume: 0)"));
        QCOMPARE(shell.castButton()->icon(), AppIcon::cast);
        QCOMPARE(shell.state().session().settings().volume, 100.0);
        QVERIFY(!shell.fixture.preferences.contains(PreferenceKeys::playerVolume.key()));
        QVERIFY(!shell.window.snackbarText().startsWith(QLatin1String("Cast failed")));
        shell.shot(QStringLiteral("cast_receiver_gone_") + QLatin1String(silent ? "silent" : "closed"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!shell.sheet());
    }

    // Next item while casting to a Chromecast only: it loads the new item from 0.
    void theNextItemReloadsTheChromecast()
    {
        Shell shell;
        QVERIFY(shell.show());
        PlayerScreenArgs args;
        args.title = QStringLiteral("Show S01E01");
        args.url = QStringLiteral("http://host/series/u/p/1.mkv");
        args.queue = QList<PlayQueueItem> {
            { QStringLiteral("Show S01E01"), QStringLiteral("http://host/series/u/p/1.mkv"), QString(), 5 },
            { QStringLiteral("Show S01E02"), QStringLiteral("http://host/series/u/p/2.mkv"),
                QStringLiteral("http://127.0.0.1:1/e2.jpg"), 5 },
        };
        shell.open(args);
        MdnsAnswer::Receiver bedroom = bedroomCast;
        bedroom.port = shell.receiver.port();
        shell.responder.answers << MdnsAnswer::packet({ bedroom });
        shell.pressCastButton();
        QTRY_COMPARE(shell.sheet()->deviceRows().size(), 1);
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(shell.receiver.commandTypes(), (QStringList { "LAUNCH", "LOAD" }));

        shell.state().playNext();
        QTRY_COMPARE(shell.receiver.commandTypes(), (QStringList { "LAUNCH", "LOAD", "LOAD" }));
        const nlohmann::ordered_json load = shell.receiver.commands().last().message;
        QCOMPARE(text(load["currentTime"]), QStringLiteral("0.0"));
        QCOMPARE(text(load["media"]["contentId"]), QStringLiteral("http://host/series/u/p/2.mkv"));
        QCOMPARE(text(load["media"]["metadata"]["images"][0]["url"]), QStringLiteral("http://127.0.0.1:1/e2.jpg"));
        QTRY_COMPARE(shell.window.snackbarText(), QStringLiteral("Casting: Show S01E02"));
        waitForTask(shell.chromecast.stop());
    }

    // The app's own players, over its casting that finds nothing on this machine.
    void theAppsCastButtonOpensTheSheet()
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
        QCOMPARE(sheet->emptyTitle()->text(), QStringLiteral("Searching for devices…"));
        QVERIFY(!sheet->stopRow());
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!window.findChild<CastDeviceSheet*>() || !window.findChild<CastDeviceSheet*>()->isVisible());
        QCOMPARE(window.navigator().topPage(), static_cast<QWidget*>(player));
        QCOMPARE(player->controls()->castButton()->icon(), AppIcon::cast);
    }
};

QTEST_MAIN(TestCastDeviceSheet)
#include "tst_CastDeviceSheet.moc"
