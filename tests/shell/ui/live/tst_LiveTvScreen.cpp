/*
 * Drives the live TV screen in a real window against a fake provider that serves 5,000 channels
 * and notes when each list request arrived. Each test builds its own LiveWindow, prepares locale,
 * profile or PIN where it needs them, calls show() and then waits until ALL has loaded before it
 * sends keys or clicks. Results are read from the screen's state, from the stores in the services
 * and from the list of player openings, which are recorded and not played. Waiting checks are used
 * where an answer or a focus change comes later, plain ones where the effect must be immediate.
 */
#include "core/i18n/UiLocale.h"
#include "core/log/AppLog.h"
#include "core/stores/FavoritesStore.h"
#include "core/ui/AppStyles.h"
#include "core/ui/controls/CategoryTile.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/window/AppWindow.h"
#include "platform/PreferenceStore.h"
#include "settings/ParentalControls.h"
#include "settings/ProfileStore.h"
#include "settings/ui/ParentalGate.h"
#include "shell/live/LiveTvState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/live/ChannelListModel.h"
#include "shell/ui/live/ChannelView.h"
#include "shell/ui/live/LiveTvScreen.h"
#include "support/FakeCatalogProvider.h"
#include "support/FakeClock.h"
#include "support/LoadedMachine.h"
#include "support/TempAppFolders.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The expected counts below derive from these two numbers: 40 categories of 125 channels make
// 5,000 channels in ALL.
constexpr int categoryCount = 40;
constexpr int channelsPerCategory = 125;

// Ids run from 1 to 40 and are sent as JSON strings. The provider's handler turns them back into
// numbers to build the matching channels.
QByteArray categoriesJson()
{
    QByteArray json = "[";
    for (int c = 1; c <= categoryCount; ++c) {
        if (c > 1)
            json += ',';
        json += QStringLiteral(R"({"category_id":"%1","category_name":"Category %1","parent_id":0})").arg(c).toUtf8();
    }
    return json + ']';
}

// Stream ids are the category times 1000 plus the index, so category 12 holds 12000 to 12124. They
// stay unique across categories as long as a category has at most 1000 channels.
QByteArray channelsJson(int category)
{
    QByteArray json = "[";
    for (int i = 0; i < channelsPerCategory; ++i) {
        const int id = category * 1000 + i;
        if (i > 0)
            json += ',';
        // One channel in each category, at index 7, has a hyphenated name, such as "Sky-News
        // 12007". The search test counts on exactly 40 of them.
        const QString name = i == 7 ? QStringLiteral("Sky-News %1").arg(id) : QStringLiteral("Channel %1").arg(id);
        // arg() fills every place with the lowest number left, so the first call sets both the num
        // and the stream_id. The name goes in next and holds no percent sign that the last call
        // could mistake for a place.
        json += QStringLiteral(R"({"num":%1,"name":"%2","stream_type":"live","stream_id":%1,"stream_icon":"",)"
                               R"("epg_channel_id":"","category_id":"%3"})")
                    .arg(id)
                    .arg(name)
                    .arg(category)
                    .toUtf8();
    }
    return json + ']';
}

// Every answer waits this long: a group's requests are all open together, and the next group can only begin
// once the last answer of the one before has come.
constexpr int answerDelayMs = 60;

// A provider of 5,000 live channels in 40 categories.
struct LiveProvider
{
    FakeXtreamProvider provider { QStringLiteral("alice"), QStringLiteral("s3cret") };
    QStringList askedCategories;
    // Grows in step with askedCategories, one entry per list request, in the order the handler
    // ran.
    QList<qint64> listRequestTimes;

    // The handler keeps a pointer to this object, so a LiveProvider must stay where it was built
    // for as long as its server may answer.
    LiveProvider()
    {
        provider.answer(QStringLiteral("get_live_categories"), categoriesJson());
        provider.server().setHandler(
            QStringLiteral("/player_api.php?action=get_live_streams"), [this](const RecordedRequest& request) {
                const QString category = request.query.queryItemValue(QStringLiteral("category_id"));
                askedCategories << category;
                listRequestTimes << request.receivedAtMs;
                // An id that is no number, such as "__favorites__", gets an empty list and not an
                // error, so asking for it adds no channels to ALL.
                bool numeric = false;
                const int id = category.toInt(&numeric);
                ScriptedAnswer answer = ScriptedAnswer::json(numeric ? channelsJson(id) : "[]");
                answer.headerDelayMs = answerDelayMs;
                return answer;
            });
    }
    // The most list requests that arrived while an earlier one could still be waiting for its answer.
    int mostAtOnce() const
    {
        // Each request opens a window of 60 ms and counts the arrivals inside it, itself included.
        // Arrivals at 0, 2, 3, 5, 8 and 70 give 5: the one at 70 falls outside the window that
        // starts at 0. An arrival exactly 60 ms later is not counted, and with no requests the
        // result is 0.
        int most = 0;
        for (const qint64 start : listRequestTimes) {
            int together = 0;
            for (const qint64 other : listRequestTimes)
                together += other >= start && other < start + answerDelayMs;
            most = std::max(most, together);
        }
        return most;
    }
};

// Member order matters: the services are built from the folders and the clock, so those come
// first. Destruction runs backwards, so the window goes before the services and the clock it was
// given. The struct is itself the screen's PlayerOpener, which is how a test sees what would have
// been played.
struct LiveWindow : PlayerOpener
{
    TempAppFolders temp;
    FakeClock clock;
    AppServices services { temp.folders(), &clock };
    AppWindow window;
    LiveProvider provider;
    LiveTvScreen* screen = nullptr;
    QList<PlayerScreenArgs> opened;

    // Creates the screen, so it must run before state(), category() or any use of screen, which is
    // null until then. Whatever the screen should find at its start, such as a profile or a PIN,
    // is set before this call.
    bool show(QSize size = QSize(1280, 720))
    {
        window.setClock(&clock);
        auto client = services.makePlaylistClient(provider.provider.config());
        screen = new LiveTvScreen(services, client, provider.provider.config(), *this);
        window.navigator().replaceBase(screen);
        return WidgetTest::showAndActivate(&window, size);
    }
    // Finishes without ever suspending, so the caller's await is over at once and no player
    // appears; the arguments stay in opened for the test to inspect.
    QCoro::Task<> play(PlayerScreenArgs args) override
    {
        opened.append(std::move(args));
        co_return;
    }
    LiveTvState& state() { return screen->state(); }
    // Asks for both conditions, so a load still in progress does not count as done. The 41
    // requests go out five at a time, which makes nine groups of at least 60 ms each: the wait
    // cannot end before about half a second.
    bool waitForAll(int timeoutMs = LoadedMachine::waitMs)
    {
        return QTest::qWaitFor([this] { return state().allChannelsLoaded() && !state().loadingChannels(); }, timeoutMs);
    }
    // Finds the tile by its object name and returns null when no tile has that id. The tests pass
    // the numbered ids as well as "__favorites__" and "__all__".
    CategoryTile* category(const QString& id) const
    {
        return screen->findChild<CategoryTile*>(QStringLiteral("liveCategory_") + id);
    }
};

} // namespace

class TestLiveTvScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void init() { AppLog::reset(); }
    // Runs after a failed test too, so an Arabic locale cannot leak into the next one. The short
    // wait lets the event loop handle what is still queued.
    void cleanup()
    {
        UiLocale::instance().set(QLocale(QStringLiteral("en")));
        QTest::qWait(10);
    }

    // With an empty catalog ALL comes from the provider, five categories at a time, FAVORITES' id included.
    void favoritesAndAllComeFirstAndAllIsFetchedFiveAtATime()
    {
        LiveWindow w;
        QVERIFY(w.show());
        QTRY_VERIFY_WITH_TIMEOUT(!w.state().loadingCategories(), 10000);
        const QList<CategoryTile*> tiles = w.screen->categoryTiles();
        // The two extra tiles are FAVORITES and ALL CHANNELS, which the provider does not send: 42
        // in all.
        QCOMPARE(tiles.size(), categoryCount + 2);
        QCOMPARE(tiles.at(0)->label(), QStringLiteral("FAVORITES"));
        QCOMPARE(tiles.at(1)->label(), QStringLiteral("ALL CHANNELS"));
        QCOMPARE(tiles.at(2)->label(), QStringLiteral("Category 1"));
        // The first category takes the focus once they have arrived.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tiles.at(0)));
        QVERIFY(w.waitForAll());
        QVERIFY(tiles.at(1)->isSelected());
        QCOMPARE(w.state().shownChannels().size(), categoryCount * channelsPerCategory);
        QCOMPARE(w.screen->countShown(), QStringLiteral("5000 channels"));
        // Forty numbered categories and FAVORITES' id make 41 requests. The last of these brings
        // an empty list, which is why the count above is still exactly 5,000.
        QCOMPARE(w.provider.askedCategories.size(), categoryCount + 1);
        QVERIFY(w.provider.askedCategories.contains(QStringLiteral("__favorites__")));
        // An exact match cuts both ways: a higher number would mean that groups overlap, a lower
        // one that a group's requests wait for each other.
        QCOMPARE(w.provider.mostAtOnce(), LiveTvState::allGroupSize);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("live-tv-wide"));
    }

    // The first two rows find the one hyphenated channel of each category, 40 in all. 12003 is
    // index 3 of category 12, and since no id has more than five digits, no other name contains
    // it.
    void searchFiltersByNameIgnoringCaseAndHyphens_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("found");
        QTest::newRow("hyphen matches a blank") << QStringLiteral("sky news") << categoryCount;
        QTest::newRow("blank matches a hyphen") << QStringLiteral("SKY-NEWS") << categoryCount;
        QTest::newRow("one channel") << QStringLiteral("channel 12003") << 1;
        QTest::newRow("nothing") << QStringLiteral("weather") << 0;
    }

    void searchFiltersByNameIgnoringCaseAndHyphens()
    {
        QFETCH(QString, query);
        QFETCH(int, found);
        LiveWindow w;
        QVERIFY(w.show());
        QVERIFY(w.waitForAll());
        w.screen->searchField()->setFocus();
        // The keys go through the real field, and the counts are checked right after without
        // waiting, so filtering has to happen as the text changes.
        QTest::keyClicks(w.screen->searchField(), query);
        QCOMPARE(w.state().shownChannels().size(), found);
        QCOMPARE(w.screen->countShown(), QString::number(found) + QStringLiteral(" channels"));
        if (found == 0)
            QVERIFY(w.screen->findChild<QWidget*>(QStringLiteral("liveEmpty"))->isVisible());
        // Cleared, the whole category shows again.
        w.screen->searchField()->clear();
        QCOMPARE(w.state().shownChannels().size(), categoryCount * channelsPerCategory);
    }

    void aHeartMakesAFavoriteThatFavoritesLists()
    {
        LiveWindow w;
        QVERIFY(w.show());
        QVERIFY(w.waitForAll());
        ChannelView* view = w.screen->channelView();
        QTRY_VERIFY(view->isVisible());
        // The heart's rectangle is in the viewport's coordinates, so the click is sent to the
        // viewport and not to the view.
        const QRect heart = view->heartRectOf(2);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, heart.center());
        const qint64 id = w.state().shownChannels().at(2).streamId;
        QVERIFY(w.state().isFavorite(id));
        // Read back through the store, which shows that the heart was saved and not just kept in
        // the screen's state.
        const QList<FavoriteItem> stored = w.services.favorites().load();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().type, QStringLiteral("live"));
        QVERIFY(stored.first().url.contains(QStringLiteral("/live/")));
        // Nothing opened: the heart is not the tile.
        QVERIFY(w.opened.isEmpty());

        w.category(QStringLiteral("__favorites__"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(w.state().shownChannels().size(), 1);
        QCOMPARE(w.state().shownChannels().first().streamId, id);
        // Un-hearting inside FAVORITES removes the channel at once.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->heartRectOf(0).center());
        // Checked without waiting: the list must already be empty when the click returns.
        QCOMPARE(w.state().shownChannels().size(), 0);
        QVERIFY(w.services.favorites().load().isEmpty());
    }

    // Walks the focus from sidebar to search field to grid and back with keys alone. Each change
    // of focus is waited for, while the current row is checked at once.
    void keysReachTheSidebarAndEnterPlaysTheLiveAddress()
    {
        LiveWindow w;
        QVERIFY(w.show());
        QVERIFY(w.waitForAll());
        CategoryTile* favorites = w.category(QStringLiteral("__favorites__"));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(favorites));
        // Right on a category: the search field; Down from it: the first channel.
        WidgetTest::sendKey(Qt::Key_Right);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.screen->searchField()));
        WidgetTest::sendKey(Qt::Key_Down);
        ChannelView* view = w.screen->channelView();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
        QCOMPARE(view->currentRow(), 0);
        // Along the row and down; Left on the first column goes to the sidebar.
        WidgetTest::sendKey(Qt::Key_Right);
        QCOMPARE(view->currentRow(), 1);
        WidgetTest::sendKey(Qt::Key_Down);
        // With five columns, Down adds 5: the path is 0, 1, 6, then 5 after Left. Row 5 is the
        // first column of the second line, so the next Left leaves the grid.
        QCOMPARE(view->currentRow(), 6);
        WidgetTest::sendKey(Qt::Key_Left);
        QCOMPARE(view->currentRow(), 5);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("live-tv-focused-tile"));
        WidgetTest::sendKey(Qt::Key_Left);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(favorites));

        view->setFocus();
        // The view keeps its current row while the focus is elsewhere, so Enter plays channel 5
        // and not the first one.
        QCOMPARE(view->currentRow(), 5);
        WidgetTest::sendKey(Qt::Key_Return);
        QCOMPARE(w.opened.size(), 1);
        const PlayerScreenArgs& args = w.opened.first();
        const LiveChannel& channel = w.state().shownChannels().at(5);
        QCOMPARE(args.title, channel.name);
        QCOMPARE(args.liveStreamId, std::optional<qint64>(channel.streamId));
        // The address is made of the account's name and password from the provider's
        // configuration, followed by the stream id of the channel in focus.
        QVERIFY(args.url.contains(QStringLiteral("/live/alice/s3cret/%1").arg(channel.streamId)));
        QVERIFY(args.client);
    }

    // Five tiles stand in every row of the wide grid, with or without a scroll bar; the keys move by five.
    void fiveTilesStandInEveryRowOfTheGrid_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("query");
        for (const QSize size : { QSize(1280, 720), QSize(1920, 1080) }) {
            const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            // Matches channel 1000 and channels 10000 to 10009 except 10007, which has the
            // hyphenated name: ten channels, two full lines of five.
            QTest::newRow(qPrintable(name + QStringLiteral(" a few channels")))
                << size << QStringLiteral("Channel 1000");
            // An empty query types nothing, so all 5,000 channels stay and the grid is far taller
            // than the window.
            QTest::newRow(qPrintable(name + QStringLiteral(" a whole category"))) << size << QString();
        }
    }
    void fiveTilesStandInEveryRowOfTheGrid()
    {
        QFETCH(QSize, size);
        QFETCH(QString, query);
        LiveWindow w;
        QVERIFY(w.show(size));
        QVERIFY(w.waitForAll());
        w.screen->searchField()->setFocus();
        QTest::keyClicks(w.screen->searchField(), query);
        // More than six channels guarantee that index 5, the first tile of the second line, exists
        // for the checks below.
        QVERIFY(w.state().shownChannels().size() > 6);
        ChannelView* view = w.screen->channelView();
        QVERIFY(view->isGrid());
        QTRY_VERIFY(view->visualRect(view->model()->index(5, 0)).isValid());
        const int firstRow = view->visualRect(view->model()->index(0, 0)).top();
        // Index 4 level with index 0 and index 5 below it together prove exactly five columns. The
        // check on the right edge makes sure the fifth tile is not cut off, since the viewport's
        // width leaves out a scroll bar that takes up room.
        QCOMPARE(view->visualRect(view->model()->index(4, 0)).top(), firstRow);
        QVERIFY(view->visualRect(view->model()->index(5, 0)).top() > firstRow);
        QVERIFY(view->visualRect(view->model()->index(4, 0)).right() <= view->viewport()->width());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("live-tv-five-columns-") + QTest::currentDataTag());
    }

    // The locale is set before the window is built, so the screen starts out mirrored. Later the
    // same window is widened and its language changed, which covers both switches on a living
    // screen.
    void narrowShowsAListAndArabicMirrors()
    {
        UiLocale::instance().set(QLocale(QStringLiteral("ar")));
        LiveWindow w;
        QVERIFY(w.show(QSize(800, 700)));
        QVERIFY(w.waitForAll());
        QVERIFY(!w.screen->channelView()->isGrid());
        // The narrow layout shows no channel count, so the text is empty even though all channels
        // are loaded.
        QCOMPARE(w.screen->countShown(), QString());
        QCOMPARE(w.screen->searchField()->placeholderText(), QStringLiteral("بحث..."));
        // The sidebar stands on the right when the layout runs right to left.
        const QPoint sidebar = w.category(QStringLiteral("__all__"))->mapTo(&w.window, QPoint(0, 0));
        QVERIFY(sidebar.x() > w.window.width() / 2);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("live-tv-narrow-ar"));
        w.window.resize(1280, 720);
        QTRY_VERIFY(w.screen->channelView()->isGrid());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("live-tv-wide-ar"));
        QTest::qWait(20);
        UiLocale::instance().set(QLocale(QStringLiteral("en")));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("live-tv-wide-en"));
    }

    // A list row reads from its logo: the name stands beside the logo, at the left in English and at the right in
    // Arabic, whatever the script of the name itself.
    void aListRowsNameStandsBesideItsLogo_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Arabic") << QStringLiteral("ar");
    }
    // Finds the name by its pixels, since a row is painted by the view and has no label widget to
    // ask for its position.
    void aListRowsNameStandsBesideItsLogo()
    {
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        LiveWindow w;
        QVERIFY(w.show(QSize(800, 600)));
        QVERIFY(w.waitForAll());
        ChannelView* view = w.screen->channelView();
        QVERIFY(!view->isGrid());
        QTRY_VERIFY(view->visualRect(view->model()->index(1, 0)).isValid());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("live-tv-list-names-") + language);
        // The name is the only near-white drawing of a row: the logo, the heart and the play mark are grey or
        // coloured.
        const QRect row = view->visualRect(view->model()->index(1, 0));
        const QImage image = view->viewport()->grab(row).toImage();
        // These sum the x of each bright pixel and their number; the quotient is the mean x of the
        // name. In a row 500 wide, a name drawn evenly from 60 to 200 has its mean near 130, left
        // of the middle at 250.
        double weighted = 0;
        double count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel(image.pixel(x, y));
                // Both scales run to 255: high lightness picks out the near-white text, and low
                // saturation leaves out bright but coloured drawing.
                if (pixel.lightness() > 180 && pixel.saturation() < 60) {
                    weighted += x;
                    ++count;
                }
            }
        }
        // Fails here if no name was drawn at all, before the division below could run with a count
        // of zero.
        QVERIFY(count > 0);
        const bool rightHalf = weighted / count > image.width() / 2.0;
        QCOMPARE(rightHalf, language == QLatin1String("ar"));
    }

    // A kids profile is refused a locked category, lock on or off; the channels shown before stay.
    void aKidsProfileIsRefusedALockedCategory()
    {
        // The profile is made active and the category locked before the screen is shown. No PIN is
        // set in this test, so the refusal does not depend on one.
        LiveWindow w;
        QVERIFY(w.services.profiles().add(
            Profile { QStringLiteral("kid"), QStringLiteral("Kid"), QStringLiteral("🐱"), true }));
        w.services.profiles().setActive(QStringLiteral("kid"));
        w.services.parental().lockCategory(QStringLiteral("3"));
        QVERIFY(w.show());
        QVERIFY(w.waitForAll());
        w.category(QStringLiteral("3"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(w.window.snackbarText(), QStringLiteral("This content is not available for kids profiles."));
        // The message is waited for first; once it is there the refusal is decided, so the
        // unchanged selection and list can be checked at once.
        QCOMPARE(w.state().selectedCategory()->id, QStringLiteral("__all__"));
        QCOMPARE(w.state().shownChannels().size(), categoryCount * channelsPerCategory);
        // An unlocked category opens.
        w.category(QStringLiteral("4"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        // Waited for because the list has to shrink from 5,000 to this category's 125 channels.
        QTRY_COMPARE(w.state().shownChannels().size(), channelsPerCategory);
        QCOMPARE(w.state().shownChannels().first().categoryId, QStringLiteral("4"));
    }

    void anotherProfileGivesThePinForALockedCategory()
    {
        LiveWindow w;
        // The PIN and the lock are in place before the screen exists, and no kids profile is made
        // active, so the prompt appears where the test above expects a refusal.
        w.services.parental().setPin(QStringLiteral("2468"));
        w.services.parental().lockCategory(QStringLiteral("3"));
        QVERIFY(w.show());
        QVERIFY(w.waitForAll());
        w.category(QStringLiteral("3"))->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(w.window.findChild<ParentalPinPrompt*>());
        // The digits go to whatever holds the focus, so the prompt must have taken it by itself.
        // No Enter follows: the fourth digit alone has to complete the entry.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2468"));
        QTRY_COMPARE(w.state().selectedCategory()->id, QStringLiteral("3"));
        QTRY_COMPARE(w.state().shownChannels().size(), channelsPerCategory);
    }
};

QTEST_MAIN(TestLiveTvScreen)
#include "tst_LiveTvScreen.moc"
