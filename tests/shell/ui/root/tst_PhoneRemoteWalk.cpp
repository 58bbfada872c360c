// The whole program driven from a phone: a test phone of its own pairs on loopback from the pairing link the
// screen shows, then its arrows move the home's focus as the arrow keys would, OK opens the focused tile, typed
// text lands in the search field, Back and Home return, a sent playlist becomes the active one, and a film it
// starts sends the player's state back to the phone. After both ends restart, the phone reconnects by its token.
#include "core/input/PairingLink.h"
#include "core/log/AppLog.h"
#include "core/stores/WatchHistoryStore.h"
#include "core/ui/AppStyles.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/window/AppWindow.h"
#include "library/ui/SearchScreen.h"
#include "platform/PreferenceStore.h"
#include "playback/ui/PlayerScreen.h"
#include "remote/AppRemoteServices.h"
#include "remote/host/PairingHost.h"
#include "shell/home/HomeScreenState.h"
#include "shell/root/AppRootState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/home/HomeScreen.h"
#include "shell/ui/root/AppShell.h"
#include "support/AppWalk.h"
#include "support/FakeClock.h"
#include "support/LoopbackPorts.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempAppFolders.h"
#include "support/TestPhone.h"
#include "support/WidgetTestHelpers.h"

#include <QFile>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

using AppWalk::focused;
using AppWalk::runUntil;

// A loopback Xtream Codes provider with two channels, two films and one series, for any user; the films play.
void scriptProvider(ScriptedHttpServer& server)
{
    server.setHandler(QStringLiteral("/player_api.php"), [](const RecordedRequest& request) {
        const QString action = request.query.queryItemValue(QStringLiteral("action"));
        if (action.isEmpty())
            return AppWalk::aliceAccountAnswer();
        if (action == QLatin1String("get_live_categories"))
            return ScriptedAnswer::json(R"([{"category_id":"1","category_name":"News","parent_id":0}])");
        if (action == QLatin1String("get_live_streams"))
            return ScriptedAnswer::json(
                R"([{"stream_id":101,"name":"Channel 101","stream_icon":"","category_id":"1"},)"
                R"({"stream_id":102,"name":"Channel 102","stream_icon":"","category_id":"1"}])");
        if (action == QLatin1String("get_vod_categories"))
            return ScriptedAnswer::json(R"([{"category_id":"2","category_name":"Films","parent_id":0}])");
        if (action == QLatin1String("get_vod_streams"))
            return ScriptedAnswer::json(
                R"([{"stream_id":7,"name":"First Film","stream_icon":"","container_extension":"mkv","category_id":"2"},)"
                R"({"stream_id":8,"name":"Second Film","stream_icon":"","container_extension":"mkv","category_id":"2"}])");
        if (action == QLatin1String("get_series_categories"))
            return ScriptedAnswer::json(R"([{"category_id":"3","category_name":"Drama","parent_id":0}])");
        if (action == QLatin1String("get_series"))
            return ScriptedAnswer::json(R"([{"series_id":21,"name":"First Show","cover":"","category_id":"3"}])");
        return ScriptedAnswer::json("[]");
    });
    QFile film(QStringLiteral(KELVORA_TEST_MEDIA_DIR "/movie.mkv"));
    film.open(QIODevice::ReadOnly);
    const QByteArray filmBytes = film.readAll();
    server.setHandler(QStringLiteral("/movie/alice/s3cret/7.mkv"),
        [filmBytes](const RecordedRequest&) { return ScriptedAnswer::text(filmBytes, "video/x-matroska"); });
}

// The program over the loopback provider with its phone remote listening on loopback, one film to continue.
struct Walk
{
    TempAppFolders temp;
    FakeClock clock;
    ScriptedHttpServer provider;
    quint16 remotePorts = freeLoopbackPortRun(12);
    std::unique_ptr<AppServices> services;
    std::unique_ptr<AppWindow> window;
    std::unique_ptr<AppShell> shell;

    Walk()
    {
        scriptProvider(provider);
        auto preferences = temp.openPreferences();
        AppWalk::agreeAndAddLivingRoom(*preferences, clock, QStringLiteral("http://127.0.0.1:%1").arg(provider.port()));
    }

    HomeScreen* home() { return qobject_cast<HomeScreen*>(window->navigator().base()); }

    // A fresh process over the same folders: services, remote host, window and shell.
    bool start()
    {
        shell.reset();
        window.reset();
        services.reset();
        services = std::make_unique<AppServices>(temp.folders(), &clock);
        services->setExtraPlayerOptions({ { "ao", "null" }, { "vo", "null" } });
        PairingHost::Options options;
        options.firstPort = remotePorts;
        options.bindAddress = QHostAddress::LocalHost;
        options.lanAddress = [] { return std::optional<QString>(QStringLiteral("127.0.0.1")); };
        services->setRemote(std::make_unique<AppRemoteServices>(services->preferences(), options));
        if (services->watchHistory().loadAll().isEmpty()) {
            services->watchHistory().record(QStringLiteral("First Film"),
                QStringLiteral("http://127.0.0.1:%1/movie/alice/s3cret/7.mkv").arg(provider.port()),
                QStringLiteral("movie"), QString(), 1'000, 600'000);
        }
        window = std::make_unique<AppWindow>();
        shell = std::make_unique<AppShell>(*services, *window);
        if (!WidgetTest::showAndActivate(window.get(), QSize(1280, 720)))
            return false;
        shell->start();
        return runUntil(clock, [&] {
            HomeScreen* shown = home();
            return shown && !shown->state().loading() && shown->state().account().has_value()
                && focused() == shown->findChild<QWidget*>(QStringLiteral("quick_Live TV"))
                && services->remote().host()->port() != 0;
        });
    }

    void settle()
    {
        runUntil(
            clock, [] { return false; }, 4);
    }

    // Sends a command and lets the program act on it.
    void send(TestPhone& phone, const QString& type, const QJsonObject& payload = {})
    {
        phone.sendCommand(type, payload);
        settle();
    }

    void shot(const QString& state) { WidgetTest::saveScreenshot(window.get(), QStringLiteral("phone-") + state); }
};

} // namespace

class TestPhoneRemoteWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void init() { AppLog::reset(); }

    void aPairedPhoneDrivesTheProgram()
    {
        Walk w;
        QVERIFY(w.start());
        HomeScreen* home = w.home();
        PairingHost* host = w.services->remote().host();
        const auto offer = host->openPairingWindow(QStringLiteral("Kelvora on PC"));
        QVERIFY(offer);
        const auto scanned = parsePairingLink(PairingHost::linkOf(*offer));
        QVERIFY(scanned);
        TestPhone phone;
        QVERIFY(phone.connectTo(quint16(scanned->port)));
        QVERIFY(phone.pair(scanned->secret));

        // The arrows move the focus as the keys do: along the quick tiles and back.
        QWidget* first = focused();
        w.send(phone, QStringLiteral("right"));
        QWidget* second = focused();
        QVERIFY(second && second != first && second->objectName().startsWith(QLatin1String("quick_")));
        w.send(phone, QStringLiteral("left"));
        QCOMPARE(focused(), first);
        w.shot(QStringLiteral("home"));

        // Text with no search screen open says where to go first.
        w.send(phone, QStringLiteral("text"), { { QStringLiteral("text"), QStringLiteral("Zulu") } });
        QTRY_COMPARE(w.window->snackbarText(), QStringLiteral("Open Search first, then send \"Zulu\""));

        // OK on the Search tile opens it; typed text lands in its field.
        QWidget* searchTile = home->findChild<QWidget*>(QStringLiteral("quick_Search"));
        QVERIFY(searchTile);
        for (int step = 0; step < 6 && focused() != searchTile; ++step)
            w.send(phone, QStringLiteral("right"));
        QCOMPARE(focused(), searchTile);
        w.send(phone, QStringLiteral("ok"));
        QVERIFY(runUntil(w.clock, [&] { return qobject_cast<SearchScreen*>(w.window->navigator().topPage()); }));
        auto* search = qobject_cast<SearchScreen*>(w.window->navigator().topPage());
        w.send(phone, QStringLiteral("text"), { { QStringLiteral("text"), QStringLiteral("First") } });
        QTRY_COMPARE(search->searchField()->text(), QStringLiteral("First"));
        w.shot(QStringLiteral("search"));
        // Back returns to the home, and once there only logs.
        w.send(phone, QStringLiteral("back"));
        QVERIFY(runUntil(w.clock, [&] { return w.window->navigator().topPage() == home; }));
        w.send(phone, QStringLiteral("back"));
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("[remote] back at root — nothing to pop")));
        QCOMPARE(w.window->navigator().topPage(), home);
        // A transport command with no player is only logged.
        w.send(phone, QStringLiteral("volume_up"));
        QVERIFY(AppLog::memoryText().contains(QStringLiteral("[remote] ignoring volume_up — no player on screen")));

        // Up reaches the film to continue; it plays from the phone, and its state reaches the phone.
        for (int step = 0; step < 6 && !(focused() && focused()->property("historyIndex").isValid()); ++step)
            w.send(phone, QStringLiteral("up"));
        QVERIFY(focused() && focused()->property("historyIndex").isValid());
        // OK opens the film's page, whose first control plays it on the next OK.
        w.send(phone, QStringLiteral("ok"));
        QVERIFY(runUntil(w.clock, [&] { return w.window->navigator().topPage() != home; }));
        w.shot(QStringLiteral("details"));
        w.send(phone, QStringLiteral("ok"));
        QVERIFY(runUntil(w.clock, [&] { return qobject_cast<PlayerScreen*>(w.window->navigator().topPage()); }));
        QJsonObject state;
        QVERIFY(runUntil(w.clock, [&] {
            const QJsonObject next = phone.nextState(50);
            if (!next.isEmpty())
                state = next;
            return state.value(QStringLiteral("playing")).toBool();
        }));
        QCOMPARE(state.value(QStringLiteral("title")).toString(), QStringLiteral("First Film"));
        QVERIFY(state.contains(QStringLiteral("volume")));
        // Home leaves the player; the phone hears that nothing plays.
        w.send(phone, QStringLiteral("home"));
        QVERIFY(runUntil(w.clock, [&] { return w.window->navigator().topPage() == home; }));
        QVERIFY(runUntil(w.clock, [&] {
            const QJsonObject next = phone.nextState(50);
            if (!next.isEmpty())
                state = next;
            return !state.value(QStringLiteral("playing")).toBool(true);
        }));

        // A playlist from the phone is added and becomes the active one, with a home of its own.
        QPointer<HomeScreen> firstHome(home);
        const QString sent
            = QStringLiteral("http://127.0.0.1:%1/get.php?username=bob&password=pw&type=m3u").arg(w.provider.port());
        w.send(phone, QStringLiteral("playlist"), { { QStringLiteral("url"), sent } });
        QVERIFY(runUntil(w.clock, [&] {
            return w.window->snackbarText() == AppRootState::addedFromPhoneMessage() && w.shell->rootState().config()
                && w.shell->rootState().config()->username == QLatin1String("bob");
        }));
        // The new playlist's home, settled: nothing of this run still works when it ends.
        QVERIFY(runUntil(w.clock, [&] {
            HomeScreen* shown = w.home();
            return !firstHome && shown && !shown->state().loading() && shown->state().account().has_value();
        }));
        w.shot(QStringLiteral("playlist-added"));

        // Both ends restart: the phone comes back by its token and still drives the home.
        const QString deviceId = phone.deviceId();
        const QByteArray token = phone.token();
        phone.disconnectFromScreen();
        QVERIFY(w.start());
        TestPhone again;
        QVERIFY(again.connectTo(w.services->remote().host()->port()));
        QVERIFY(again.pair(token, deviceId));
        QWidget* before = focused();
        w.send(again, QStringLiteral("right"));
        QVERIFY(focused() != before);
        // The token never showed in the clear, neither on the wire nor in the log.
        const QString tokenText = TestPhone::b64(token);
        for (const QString& frame : phone.receivedFrames() + again.receivedFrames() + again.sentFrames())
            QVERIFY(!frame.contains(tokenText));
        QVERIFY(!AppLog::memoryText().contains(tokenText));
    }
};

QTEST_MAIN(TestPhoneRemoteWalk)
#include "tst_PhoneRemoteWalk.moc"
