/*
 * Runs the home screen against real services over temporary folders and checks its rows, resume
 * card, history sheet, playback and exit prompt. Tests usually fill the stores first and then call
 * show(), which builds the state, opener and screen and puts them in the window. Services and
 * window share one fake clock, so timeouts pass when a test advances it, while QTRY checks wait in
 * real time for work done through the event loop. Rows are read back by their titles, and tiles
 * are found by their label text.
 */
#include "core/log/AppLog.h"
#include "core/stores/FavoritesStore.h"
#include "core/stores/WatchHistoryStore.h"
#include "core/ui/AppStyles.h"
#include "core/ui/AppWindow.h"
#include "core/ui/FocusableTile.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "playback/ui/PlayerScreen.h"
#include "shell/home/HomeScreenState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/HomeOpener.h"
#include "shell/ui/HomeScreen.h"
#include "support/FakeClock.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The home over temporary folders, in the program's window, opening its pages with the program's opener.
struct HomeWindow
{
    // The order of these members matters: the services use the folders and the clock, so both are
    // built before them and destroyed after them.
    TempAppFolders temp;
    FakeClock clock;
    AppServices services{temp.folders(), &clock};
    AppWindow window;
    // Null until show() has run; tileTitled() needs it set.
    HomeScreen* home = nullptr;

    // Playback runs without sound output or hardware decoding, so the test needs neither device.
    HomeWindow() { services.setExtraPlayerOptions({{"ao", "null"}, {"hwdec", "no"}}); }

    bool show()
    {
        window.setClock(&clock);
        auto* state = new HomeScreenState(services, nullptr, PlaylistConfig(), QStringLiteral("Living Room"), nullptr);
        // The opener is set before the screen is built on the state, so no tile can be activated
        // without one.
        state->setOpener(makeHomeOpener(services, window));
        home = new HomeScreen(state);
        window.navigator().replaceBase(home);
        return WidgetTest::showAndActivate(&window, QSize(1280, 720));
    }
    void record(const QString& title, const QString& url)
    {
        // Moves the clock on before each entry, so no two records share a time and their order is
        // certain. Each is stored as 60,000 ms watched out of 600,000, one minute of ten.
        clock.advance(1s);
        services.watchHistory().record(title, url, QStringLiteral("media"), QString(), 60'000, 600'000);
    }
    FocusableTile* tileTitled(const QString& title) const
    {
        // Gives the first tile holding a label with exactly this text, or null if there is none.
        // Rows fill in after show(), so callers wait for the row or the tile before using the
        // result.
        for (auto* tile : home->findChildren<FocusableTile*>()) {
            for (auto* label : tile->findChildren<QLabel*>()) {
                if (label->text() == title)
                    return tile;
            }
        }
        return nullptr;
    }
};

FavoriteItem liveFavorite(qint64 id, const QString& name, const QString& url)
{
    FavoriteItem item;
    item.id = id;
    item.name = name;
    item.type = QStringLiteral("live");
    item.url = url;
    return item;
}

} // namespace

class TestHomeScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void init() { AppLog::reset(); }
    // The test's HomeWindow is already destroyed at this point; the short wait lets events still
    // queued run before the next test starts.
    void cleanup() { QTest::qWait(10); }

    void showsTheProfileRowsAndTheResumeCard()
    {
        HomeWindow w;
        w.record(QStringLiteral("Show - S01E01"), QStringLiteral("http://h/series/1.mkv"));
        w.record(QStringLiteral("Show - S01E02"), QStringLiteral("http://h/series/2.mkv"));
        w.record(QStringLiteral("Heat"), QStringLiteral("http://h/movie/3.mkv"));
        w.services.favorites().add(liveFavorite(5, QStringLiteral("News 24"), QStringLiteral("http://h/live/5.ts")));
        PreferenceStore& preferences = w.services.preferences();
        // The resume card needs a last live channel, given here by its address and its name.
        preferences.setString(PreferenceKeys::lastLiveChannelUrl.key(), QStringLiteral("http://h/live/5.ts"));
        preferences.setString(PreferenceKeys::lastLiveChannelName.key(), QStringLiteral("News 24"));
        QVERIFY(w.show());

        // The records were made at one, two and three seconds: Heat is newest and comes first, and
        // the two episodes of Show fold into one tile for the later, S01E02.
        QTRY_COMPARE(w.home->rowTitles(QStringLiteral("Continue Watching")),
                     (QStringList{QStringLiteral("Heat"), QStringLiteral("Show - S01E02")}));
        QCOMPARE(w.home->rowTitles(QStringLiteral("Favorites")), QStringList{QStringLiteral("News 24")});
        QCOMPARE(w.home->profileShown(), QStringLiteral("👤 Default"));
        QVERIFY(w.home->findChild<QWidget*>(QStringLiteral("resumeCard"))->isVisible());
        // With nothing focused the first tile of the first row takes the focus, for the remote.
        QTRY_COMPARE(QApplication::focusWidget(), w.tileTitled(QStringLiteral("Heat")));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("home-rows"));

        // The card stays up through the checks and the screenshot because only the test moves the
        // clock. No event loop runs between the advance and the check, so the card must hide
        // within advance() itself.
        w.clock.advance(5s);
        QVERIFY(!w.home->findChild<QWidget*>(QStringLiteral("resumeCard"))->isVisible());
    }

    void resumeCardCloses()
    {
        HomeWindow w;
        w.services.preferences().setString(PreferenceKeys::lastLiveChannelUrl.key(), QStringLiteral("http://h/live/5.ts"));
        w.services.preferences().setString(PreferenceKeys::lastLiveChannelName.key(), QStringLiteral("News 24"));
        QVERIFY(w.show());
        // The same pointer is used after closing, so this relies on the card being hidden and not
        // deleted.
        auto* card = w.home->findChild<QWidget*>(QStringLiteral("resumeCard"));
        QTRY_VERIFY(card->isVisible());
        w.home->findChild<FocusableTile*>(QStringLiteral("resumeCardClose"))->activate();
        QVERIFY(!card->isVisible());
        // Offered once: it does not come back later.
        w.clock.advance(5s);
        QVERIFY(!card->isVisible());
    }

    void historySheetRemovesAnEntry()
    {
        HomeWindow w;
        w.record(QStringLiteral("Heat"), QStringLiteral("http://h/movie/3.mkv"));
        w.record(QStringLiteral("Ronin"), QStringLiteral("http://h/movie/4.mkv"));
        QVERIFY(w.show());
        QTRY_COMPARE(w.home->rowTitles(QStringLiteral("Continue Watching")).size(), 2);
        FocusableTile* ronin = w.tileTitled(QStringLiteral("Ronin"));
        // The Menu key goes to the focused tile, so the focus decides which entry the sheet is
        // about.
        ronin->setFocus();
        WidgetTest::sendKey(Qt::Key_Menu);
        QTRY_COMPARE(w.window.navigator().depth(), 2);
        QCOMPARE(w.window.navigator().kindOf(w.window.navigator().top()), Navigator::EntryKind::sheet);
        // Depth 2 is checked again after a pause, to catch a sheet that opens and closes again
        // straight away.
        QTest::qWait(30);
        QCOMPARE(w.window.navigator().depth(), 2);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("home-history-sheet"));

        FocusableTile* remove = nullptr;
        // Only the sheet on top is searched, by label text, as its actions are tiles just like
        // those on the home beneath.
        for (auto* tile : w.window.navigator().top()->findChildren<FocusableTile*>()) {
            for (auto* label : tile->findChildren<QLabel*>()) {
                if (label->text() == QLatin1String("Remove from Continue Watching"))
                    remove = tile;
            }
        }
        QVERIFY(remove);
        remove->activate();
        QTRY_COMPARE(w.window.navigator().depth(), 1);
        QTRY_COMPARE(w.home->rowTitles(QStringLiteral("Continue Watching")), QStringList{QStringLiteral("Heat")});
        // The row alone could merely hide the entry; this checks that the store has lost it and
        // kept the other one.
        QCOMPARE(w.services.watchHistory().loadAll().size(), 1);
    }

    // A live favorite plays in the real player over the home; when the player closes, the rows are read again.
    void aFavoritePlaysAndTheRowsReloadAfterwards()
    {
        // The directory macro is a string literal set by the build, joined to the file name at
        // compile time.
        QFile live(QStringLiteral(KELVORA_TEST_MEDIA_DIR "/live.ts"));
        QVERIFY(live.open(QIODevice::ReadOnly));
        // Declared before the HomeWindow and so destroyed after it, which keeps the stream served
        // until the player and its window are gone.
        ScriptedHttpServer server;
        // Every path without a handler of its own gets the whole clip, so the address of the
        // favorite needs no script.
        server.setDefaultAnswer(ScriptedAnswer{.body = live.readAll(), .contentType = "video/mp2t"});
        HomeWindow w;
        const QString url = server.url(QStringLiteral("/live/alice/s3cret/5.ts")).toString();
        w.services.favorites().add(liveFavorite(5, QStringLiteral("News 24"), url));
        QVERIFY(w.show());
        QTRY_VERIFY(w.tileTitled(QStringLiteral("News 24")));
        w.tileTitled(QStringLiteral("News 24"))->activate();

        QTRY_VERIFY(qobject_cast<PlayerScreen*>(w.window.navigator().topPage()));
        auto* player = qobject_cast<PlayerScreen*>(w.window.navigator().topPage());
        QCOMPARE(player->state().args().title, QStringLiteral("News 24"));
        // Waits up to ten seconds of real time, since a real player has to open the stream and the
        // fake clock cannot hurry it.
        QTRY_VERIFY_WITH_TIMEOUT(w.services.preferences().getString(PreferenceKeys::lastLiveChannelUrl.key()) == url,
                                 10000);
        // Something watched meanwhile shows in Continue Watching once the player has gone.
        w.record(QStringLiteral("Heat"), QStringLiteral("http://h/movie/3.mkv"));
        WidgetTest::sendKey(Qt::Key_Escape);
        // The player's short pause before it goes runs on the program's clock.
        QVERIFY(w.clock.waitForActiveTimers());
        w.clock.advance(100ms);
        // The cast gives both sides the same pointer type, which QCOMPARE needs.
        QTRY_COMPARE_WITH_TIMEOUT(w.window.navigator().topPage(), static_cast<QWidget*>(w.home), 5000);
        QTRY_COMPARE(w.home->rowTitles(QStringLiteral("Continue Watching")), QStringList{QStringLiteral("Heat")});
    }

    void backAsksOnceThenLeaves()
    {
        HomeWindow w;
        QVERIFY(w.show());
        WidgetTest::sendKey(Qt::Key_Escape);
        QCOMPARE(w.window.snackbarText(), QStringLiteral("Press back again to exit"));
        QVERIFY(w.window.isVisible());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("home-confirm-exit"));
        // Half a second on the fake clock still lies within the time allowed for the second press,
        // so that press leaves instead of asking again.
        w.clock.advance(500ms);
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!w.window.isVisible());
    }
};

QTEST_MAIN(TestHomeScreen)
#include "tst_HomeScreen.moc"
