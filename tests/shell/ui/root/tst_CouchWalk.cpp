// The road from a first start to the player and back, driven with the keyboard alone, as from the couch: the
// disclaimer, the add-playlist screen's Xtream tab, the home, the player, Back. Runs on the offscreen platform
// and again under a virtual X server, where the player draws through OpenGL: nothing of OpenGL is loaded before
// the player opens, and the window stays the same plainly drawn native window throughout, so the keyboard focus
// never drops out of the program.
#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/log/AppLog.h"
#include "core/ui/AppStyles.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/screens/AddPlaylistScreen.h"
#include "core/ui/window/AppWindow.h"
#include "platform/PreferenceStore.h"
#include "playback/ui/MpvVideoWidget.h"
#include "playback/ui/PlayerScreen.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/home/HomeScreen.h"
#include "shell/ui/root/AppShell.h"
#include "shell/ui/root/DisclaimerDialog.h"
#include "support/AppWalk.h"
#include "support/FakeClock.h"
#include "support/MappedLibraries.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <utility>

namespace {

using AppWalk::focused;
using AppWalk::runUntil;

// A loopback Xtream Codes provider with two live channels, one film and one series.
void scriptProvider(ScriptedHttpServer& server)
{
    server.setHandler(QStringLiteral("/player_api.php"), [](const RecordedRequest& request) {
        const QString action = request.query.queryItemValue(QStringLiteral("action"));
        if (action.isEmpty())
            return AppWalk::aliceAccountAnswer();
        if (action == QLatin1String("get_live_streams"))
            return ScriptedAnswer::json(R"([{"stream_id":101,"name":"News One","stream_icon":"","category_id":"1"},
                {"stream_id":102,"name":"Sports Two","stream_icon":"","category_id":"1"}])");
        if (action == QLatin1String("get_vod_streams"))
            return ScriptedAnswer::json(
                R"([{"stream_id":7,"name":"The Movie","stream_icon":"","container_extension":"mkv","category_id":"2"}])");
        if (action == QLatin1String("get_series"))
            return ScriptedAnswer::json(R"([{"series_id":9,"name":"The Show","cover":"","category_id":"3"}])");
        return ScriptedAnswer::json("[]");
    });
}

// Types text into the focused control, key by key.
void type(const QString& text)
{
    QTest::keyClicks(focused(), text);
}

QString tileTitle(const QWidget* tile)
{
    return tile ? tile->property("homeTitle").toString() : QString();
}

// The OpenGL driver's libraries mapped into this process (Mesa's drivers, the LLVM of its software renderer):
// what making an OpenGL context loads, tens of MiB.
QStringList openGlDriverLibraries()
{
    QStringList found;
    for (const QString& path : mappedLibraries()) {
        if (path.contains(QLatin1String("/dri/")) || path.contains(QLatin1String("libLLVM"))
            || path.contains(QLatin1String("libgallium")) || path.contains(QLatin1String("libGLX_mesa")))
            found << path;
    }
    return found;
}

bool isInside(const QWidget* widget, const QWidget* container)
{
    return widget && (widget == container || container->isAncestorOf(widget));
}

} // namespace

class TestCouchWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void init() { AppLog::reset(); }
    void cleanup() { UiLocale::instance().set(QLocale(QLocale::English)); }

    void fromFirstStartToThePlayerAndBack_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("english") << "en";
        QTest::newRow("arabic") << "ar";
    }
    void fromFirstStartToThePlayerAndBack()
    {
        QFETCH(QString, language);
        TempAppFolders temp;
        temp.openPreferences()->setString(QStringLiteral("app_ui_locale"), language);
        FakeClock clock;
        ScriptedHttpServer provider;
        scriptProvider(provider);
        AppServices services(temp.folders(), &clock);
        services.setExtraPlayerOptions({ { "ao", "null" }, { "vo", "null" } });
        AppWindow window;
        AppShell shell(services, window);
        QVERIFY(WidgetTest::showAndActivate(&window, QSize(1280, 720)));
        const WId nativeWindow = window.winId();
        QWindow* const windowHandle = window.windowHandle();
        shell.start();

        // The disclaimer, its button focused: the arrows scroll its text, Enter agrees.
        QVERIFY(runUntil(clock, [&] { return window.findChild<DisclaimerDialog*>() != nullptr; }));
        auto* dialog = window.findChild<DisclaimerDialog*>();
        QTRY_COMPARE(focused(), dialog->agreeButton());
        WidgetTest::saveScreenshot(&window, QStringLiteral("walk-disclaimer-") + language);
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!window.findChild<DisclaimerDialog*>());

        // The add-playlist screen: "Add from your phone" first; down to the tabs.
        auto* screen = qobject_cast<AddPlaylistScreen*>(window.navigator().base());
        QVERIFY(screen);
        QTRY_COMPARE(focused(), screen->phoneButton());
        // Down from the full-width card lands on the middle tab, Xtream.
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(focused(), screen->tabButton(1));
        WidgetTest::sendKey(Qt::Key_Return);
        QCOMPARE(screen->controller().tab(), AddPlaylistController::Tab::xtream);

        // The three fields, each telling what it holds while it is typed into.
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(focused(), screen->serverField());
        type(QStringLiteral("127.0.0.1:%1").arg(provider.port()));
        QCOMPARE(AddPlaylistScreen::fieldLabel(screen->serverField()), translate(QStringLiteral("login.server")));
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(focused(), screen->usernameField());
        type(QStringLiteral("alice"));
        QCOMPARE(AddPlaylistScreen::fieldLabel(screen->usernameField()), translate(QStringLiteral("login.username")));
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(focused(), screen->passwordField());
        type(QStringLiteral("s3cret"));
        QCOMPARE(AddPlaylistScreen::fieldLabel(screen->passwordField()), translate(QStringLiteral("login.password")));
        WidgetTest::saveScreenshot(&window, QStringLiteral("walk-xtream-typed-") + language);
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(focused(), screen->connectButton());
        WidgetTest::saveScreenshot(&window, QStringLiteral("walk-connect-focused-") + language);
        WidgetTest::sendKey(Qt::Key_Return);

        // Home, its rows filled. Play the second live channel.
        QVERIFY(runUntil(clock, [&] {
            auto* home = qobject_cast<HomeScreen*>(window.navigator().base());
            return home && home->tileCount() == 4 && !home->state().loading() && home->state().account().has_value();
        }));
        auto* home = qobject_cast<HomeScreen*>(window.navigator().base());
        // The "Live TV" quick tile has the focus. Down through the rows to Live Now's first channel, then along
        // it (right, or left in a right-to-left layout) to "Sports Two".
        QTRY_COMPARE(focused(), home->findChild<QWidget*>(QStringLiteral("quick_Live TV")));
        // The rows laid out one under the other before the first key (they were built anew as the lists came).
        QTRY_VERIFY([&] {
            QList<QWidget*> rows;
            for (const char* name : { "row_Quick", "row_Trending Movies", "row_Popular Series", "row_Live Now" })
                rows << home->findChild<QWidget*>(QString::fromLatin1(name));
            for (qsizetype i = 0; i < rows.size(); ++i) {
                if (!rows[i] || (i > 0 && rows[i]->y() <= rows[i - 1]->geometry().bottom()))
                    return false;
            }
            return true;
        }());
        for (int step = 0; step < 8 && tileTitle(focused()) != QLatin1String("News One"); ++step) {
            WidgetTest::sendKey(Qt::Key_Down);
            runUntil(
                clock, [] { return false; }, 2);
        }
        QCOMPARE(tileTitle(focused()), QStringLiteral("News One"));
        const Qt::Key along = language == QLatin1String("ar") ? Qt::Key_Left : Qt::Key_Right;
        WidgetTest::sendKey(along);
        runUntil(
            clock, [] { return false; }, 2);
        QCOMPARE(tileTitle(focused()), QStringLiteral("Sports Two"));
        // Every screen so far was drawn without OpenGL, and nothing of it was loaded before this process first played.
        QCOMPARE(windowHandle->surfaceType(), QSurface::RasterSurface);
        static bool playedBefore = false;
        if (!std::exchange(playedBefore, true))
            QCOMPARE(openGlDriverLibraries(), QStringList());
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<PlayerScreen*>(window.navigator().topPage()));
        auto* player = qobject_cast<PlayerScreen*>(window.navigator().topPage());
        QCOMPARE(player->state().args().title, QStringLiteral("Sports Two"));
        // Where OpenGL exists the picture's surface is up: the window is still the one it was.
        if (MpvVideoWidget::openGlAvailable()) {
            QTRY_VERIFY(player->videoView() && player->videoView()->hasVideoSurface());
            QTRY_VERIFY_WITH_TIMEOUT(player->videoView()->isRenderReady(), 10000);
        }
        QCOMPARE(window.winId(), nativeWindow);
        QCOMPARE(window.windowHandle(), windowHandle);
        QCOMPARE(windowHandle->surfaceType(), QSurface::RasterSurface);
        QVERIFY(window.isActiveWindow());
        QTRY_VERIFY(isInside(focused(), player));
        WidgetTest::saveScreenshot(&window, QStringLiteral("walk-player-") + language);

        // Back: the home, with the focus on the tile that was played, in a window that still has the keyboard.
        WidgetTest::sendKey(Qt::Key_Escape);
        QVERIFY(runUntil(clock, [&] { return window.navigator().topPage() == home; }));
        QVERIFY(runUntil(
            clock, [&] { return tileTitle(focused()) == QLatin1String("Sports Two"); }, 40));
        QCOMPARE(window.winId(), nativeWindow);
        QCOMPARE(window.windowHandle(), windowHandle);
        QVERIFY(window.isActiveWindow());
        QCOMPARE(QGuiApplication::focusWindow(), windowHandle);
        QTest::qWait(30);
        WidgetTest::saveScreenshot(&window, QStringLiteral("walk-home-after-back-") + language);
    }
};

QTEST_MAIN(TestCouchWalk)
#include "tst_CouchWalk.moc"
