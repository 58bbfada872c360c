/*
 * Drives the programme guide in a real window against a scripted provider and a fake clock.
 * GuideWindow ties the parts together: the provider answers the channel list and one short guide
 * per channel, GuideState turns the answers into programmes and positions, and GuideGrid draws
 * them and takes keys and clicks. A test that needs other listings replaces the handler before
 * show(), then waits until programmesOf() has an answer before it measures. Positions follow from
 * a scale of four pixels a minute counted from the start of the time window, 08:00 when the clock
 * stands at 14:10.
 */
#include "core/i18n/UiLocale.h"
#include "core/log/AppLog.h"
#include "core/ui/AppIcon.h"
#include "core/ui/AppStyles.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/WideLayout.h"
#include "playback/notifications/NotificationService.h"
#include "shell/guide/GuideState.h"
#include "shell/services/AppServices.h"
#include "shell/ui/guide/GuideGrid.h"
#include "shell/ui/guide/GuideScreen.h"
#include "support/FakeCatalogProvider.h"
#include "support/FakeClock.h"
#include "support/LoadedMachine.h"
#include "support/RecordingNotificationPresenter.h"
#include "support/TempAppFolders.h"
#include "support/TextInk.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QMap>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// 14:10 local time on a day without a clock change.
qint64 localMs(int day, int hour, int minute)
{
    // Built in the machine's own time zone, like the expected times in the tests, so the checks do
    // not depend on the zone.
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute)).toMSecsSinceEpoch();
}

// Goes through UTF-8 first, so that Arabic titles can be carried as well.
QString base64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// Short guides in the provider's form: each channel has a programme that began at 13:30 and runs to 14:30, one
// from 14:30 to 15:30 and one from 16:00 to 17:00.
QByteArray shortEpg(qint64 streamId, qint64 nowMs)
{
    // The listings are fixed to 1 March and do not move with the clock, so a test changes what is
    // airing by moving the clock.
    Q_UNUSED(nowMs);
    const auto entry
        = [&](const QString& id, const QString& title, int startHour, int startMinute, int endHour, int endMinute) {
              // The provider's form counts seconds, the clock milliseconds.
              const qint64 start = localMs(1, startHour, startMinute) / 1000;
              const qint64 end = localMs(1, endHour, endMinute) / 1000;
              return QStringLiteral(
                  R"({"id":"%1","title":"%2","description":"%3","start_timestamp":"%4","stop_timestamp":"%5"})")
                  .arg(id, base64(title), base64(QStringLiteral("About ") + title))
                  .arg(start)
                  .arg(end);
          };
    // Makes ids that differ between channels, "2a" and "2b" for channel 2. The third programme is
    // sent with no id at all, which the reminder test relies on.
    const QString s = QString::number(streamId);
    return (QStringLiteral(R"({"epg_listings":[)") + entry(s + "a", QStringLiteral("Morning News"), 13, 30, 14, 30)
        + QLatin1Char(',') + entry(s + "b", QStringLiteral("Quiz Hour"), 14, 30, 15, 30) + QLatin1Char(',')
        + entry(QString(), QStringLiteral("Late Film"), 16, 0, 17, 0) + QStringLiteral("]}"))
        .toUtf8();
}

// Numbers the channels from 1, so row 0 of the grid is channel 1. A count of 0 gives an empty
// array.
QByteArray liveStreams(int count)
{
    QByteArray json = "[";
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            json += ',';
        json += QStringLiteral(R"({"name":"Channel %1","stream_id":%1,"stream_icon":"","category_id":"1"})")
                    .arg(i)
                    .toUtf8();
    }
    return json + ']';
}

// One complete guide for one test. The members are built from top to bottom, and services needs
// temp and clock, so those come first. They are destroyed in reverse, the provider before the
// window and the services, which is why the destructor has to wait for open requests.
struct GuideWindow
{
    TempAppFolders temp;
    FakeClock clock { localMs(1, 14, 10) };
    // Kept here because the presenter itself is handed over to the services; the test reads what
    // was shown from this record.
    RecordingNotificationPresenter::Record notified;
    AppServices services { temp.folders(), &clock };
    AppWindow window;
    FakeXtreamProvider provider { QStringLiteral("alice"), QStringLiteral("s3cret") };
    GuideScreen* screen = nullptr;
    int backs = 0;

    // Sets the answers up before any request is made; show() is what starts the guide.
    GuideWindow(int channels = 12)
    {
        services.setNotificationPresenter(std::make_unique<RecordingNotificationPresenter>(notified));
        provider.answer(QStringLiteral("get_live_streams"), liveStreams(channels));
        // Answers by the stream_id in the request, so each channel gets its own programme ids.
        provider.server().setHandler(
            QStringLiteral("/player_api.php?action=get_short_epg"), [this](const RecordedRequest& r) {
                return ScriptedAnswer::json(
                    shortEpg(r.query.queryItemValue(QStringLiteral("stream_id")).toLongLong(), clock.nowMs()));
            });
    }
    // A short guide still under way when the test ends would resume against a provider, a clock and an HTTP
    // client that are gone: every window waits for the whole walk first.
    ~GuideWindow()
    {
        // Without show() there is no screen, nothing was requested, and state() must not be
        // called.
        if (!screen)
            return;
        // Done means that the channel list has loaded and every channel has an answer. An empty
        // guide counts as an answer, so channels without programmes do not hold this up.
        const bool done = QTest::qWaitFor(
            [this] {
                if (state().loading())
                    return false;
                for (const LiveChannel& channel : state().channels()) {
                    if (!state().programmesOf(channel.streamId))
                        return false;
                }
                return true;
            },
            LoadedMachine::waitMs);
        // A destructor cannot fail the test in an orderly way, so running out of time leaves only
        // a warning.
        if (!done)
            qWarning("the guide's walk did not finish");
    }
    bool show(QSize size = QSize(1280, 720))
    {
        // The clock goes in before the screen is built, so the screen starts under the fake time.
        window.setClock(&clock);
        // The last argument is the back action; counting its calls lets a test see that the screen
        // asked to be left.
        screen = new GuideScreen(services, services.makePlaylistClient(provider.config()), [this] { ++backs; });
        window.navigator().replaceBase(screen);
        return WidgetTest::showAndActivate(&window, size);
    }
    // Valid only after show(), which creates the screen.
    GuideState& state() { return screen->state(); }
};

} // namespace

class TestGuideScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Switches animations off, so that positions and screenshots show the final state.
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void init() { AppLog::reset(); }
    // Gives events left over from the closed window a moment to run before the next test begins.
    void cleanup() { QTest::qWait(10); }

    // The start is six hours back, cut down to the full hour, and the end lies twelve and a half
    // hours after the start. At 21:45 that is 15:45, cut to 15:00, and 03:30 on the next day; at
    // 02:15 the start falls on the day before.
    void theWindowRunsSixHoursEachWayAcrossDays_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        const QDate day(2024, 3, 1);
        QTest::newRow("14:10") << QDateTime(day, QTime(14, 10)) << QDateTime(day, QTime(8, 0))
                               << QDateTime(day, QTime(20, 30));
        QTest::newRow("02:15") << QDateTime(day, QTime(2, 15)) << QDateTime(day.addDays(-1), QTime(20, 0))
                               << QDateTime(day, QTime(8, 30));
        QTest::newRow("21:45") << QDateTime(day, QTime(21, 45)) << QDateTime(day, QTime(15, 0))
                               << QDateTime(day.addDays(1), QTime(3, 30));
    }

    void theWindowRunsSixHoursEachWayAcrossDays()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QCOMPARE(GuideState::windowStartFor(now), start);
        QCOMPARE(GuideState::windowEndFor(now), end);
    }

    void twentyFiveSlotsAndTheNowLineWhereTheClockSays_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Arabic") << QStringLiteral("ar");
    }

    // In Arabic the header mirrors; time still runs left to right, so every position is the same.
    void twentyFiveSlotsAndTheNowLineWhereTheClockSays()
    {
        QFETCH(QString, language);
        // The language is global. It is set before the window is built and put back to English at
        // the end for the tests that follow.
        UiLocale::instance().set(QLocale(language));
        GuideWindow w;
        QVERIFY(w.show());
        const QList<QDateTime> times = w.state().timeSlots();
        // Half-hour slots from 08:00 up to and including 20:00: 24 steps and the first one make
        // 25.
        QCOMPARE(times.size(), 25);
        QCOMPARE(times.first().time(), QTime(8, 0));
        QCOMPARE(times.last().time(), QTime(20, 0));
        // 14:10 is 370 minutes after 08:00, at four pixels a minute.
        QCOMPARE(w.state().xOf(w.state().now()), 370 * 4);
        // 25 slots of 30 minutes at four pixels a minute.
        QCOMPARE(w.state().areaWidth(), 3000);
        // Channel 12 is the last one in the list, so its answer is the one to wait for.
        QTRY_VERIFY_WITH_TIMEOUT(w.state().programmesOf(12), 10000);
        GuideGrid* grid = w.screen->grid();
        QTRY_VERIFY(grid->isVisible());
        // The view jumped once so that the line stands near the middle of the programme area.
        QCOMPARE(grid->horizontalScrollBar()->value(), 1480 - (1280 - 200) / 2);
        // With the view scrolled to 940 the line stands at 740: 540 pixels into a programme area
        // that is 1080 wide beside the 200 pixels of the channel column.
        QCOMPARE(grid->nowLineX(), 200 + 1480 - grid->horizontalScrollBar()->value());
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("guide-wide-") + language);
        UiLocale::instance().set(QLocale(QStringLiteral("en")));
    }

    void blocksArePlacedByTheirTimes()
    {
        GuideWindow w;
        QVERIFY(w.show());
        QTRY_VERIFY_WITH_TIMEOUT(w.state().programmesOf(1), 10000);
        const EpgProgramList& programs = *w.state().programmesOf(1);
        QCOMPARE(programs.size(), 3);
        // 13:30 is 330 minutes after 08:00, so the left edge is 1320, and one hour is 240 pixels
        // wide.
        QCOMPARE(w.state().blockOf(programs.at(0)), std::optional<QRect>(QRect((330) * 4, 0, 240, 56)));
        EpgProgram early;
        // Starts an hour before the window opens. The left edge is held at 0 but the width is not
        // shortened: 90 minutes give 360, not the 120 that lie inside the window.
        early.start = QDateTime(QDate(2024, 3, 1), QTime(7, 0));
        early.end = QDateTime(QDate(2024, 3, 1), QTime(8, 30));
        // Drawn from the left edge at its full length.
        QCOMPARE(w.state().blockOf(early), std::optional<QRect>(QRect(0, 0, 360, 56)));
        // Ends exactly when the window opens, so there is nothing to draw and no block.
        early.end = QDateTime(QDate(2024, 3, 1), QTime(8, 0));
        QCOMPARE(w.state().blockOf(early), std::nullopt);
        EpgProgram brief;
        brief.start = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
        // Half a minute gives 2 pixels and a full minute 4, so parts of a minute count and even a
        // very short programme has a width.
        brief.end = brief.start.addSecs(30);
        QCOMPARE(w.state().blockOf(brief)->width(), 2);
        brief.end = brief.start.addSecs(60);
        QCOMPARE(w.state().blockOf(brief)->width(), 4);
    }

    // The guide is read from across the room: its text and its grid grow with the window by the theme's scale
    // (1.5 at 1920x1080), and at every size a programme's title and time fit inside its block.
    void theGridAndItsTextGrowWithTheWindow()
    {
        // A window size, the least growth expected over the first entry, and the language. The
        // scale is checked for wide windows only.
        struct Size
        {
            QSize window;
            qreal scale;
            const char* language;
        };
        // The first entry must stay 1280x720, because its measurements are the base for the
        // others.
        const Size sizes[] = { { QSize(1280, 720), 1, "en" }, { QSize(1920, 1080), 1.5, "en" },
            { QSize(800, 600), 1, "en" }, { QSize(1920, 1080), 1.5, "ar" }, { QSize(800, 600), 1, "ar" } };
        int baseTitle = 0;
        int baseTime = 0;
        int baseBlock = 0;
        int baseColumn = 0;
        for (const Size& size : sizes) {
            UiLocale::instance().set(QLocale(QString::fromLatin1(size.language)));
            const QString name = QStringLiteral("guide-%1x%2-%3")
                                     .arg(size.window.width())
                                     .arg(size.window.height())
                                     .arg(QString::fromLatin1(size.language));
            // A new guide for each size, so that no font or position is left from the size before.
            GuideWindow w;
            QVERIFY(w.show(size.window));
            QTRY_VERIFY_WITH_TIMEOUT(w.state().programmesOf(1), 10000);
            GuideGrid* grid = w.screen->grid();
            QTRY_VERIFY(grid->isVisible());
            // Brings the start of the first programme to the left edge of the programme area, so
            // its block is in view at every size.
            grid->horizontalScrollBar()->setValue(w.state().xOf(QDateTime(QDate(2024, 3, 1), QTime(13, 30))));
            const QRect block = grid->blockRect(0, 0);
            const QFont titleFont = grid->programmeTitleFont(true);
            const QFont timeFont = grid->programmeTimeFont();
            const int title = titleFont.pixelSize();
            const int time = timeFont.pixelSize();
            // The title, the time range and the airing bar stacked inside the block.
            QVERIFY2(QFontMetrics(titleFont).height() + QFontMetrics(timeFont).height() + 12 <= block.height(),
                qPrintable(name));
            // Checks a strip one pixel wide along the left edge of the block. The full height must
            // be in view, but in a narrow window the block may run out on the right.
            QVERIFY2(
                grid->viewport()->rect().contains(QRect(block.topLeft(), QSize(1, block.height()))), qPrintable(name));
            WidgetTest::saveScreenshot(&w.window, name);
            // Zero means that nothing has been measured yet, so the first pass stores the base and
            // compares nothing.
            if (!baseTitle) {
                baseTitle = title;
                baseTime = time;
                baseBlock = block.height();
                baseColumn = grid->channelColumnWidth();
                continue;
            }
            // The narrow sizes have passed the fitting checks above and are not expected to grow.
            if (!WideLayout::isWideWidth(size.window.width()))
                continue; // the narrow layout's own sizes
            // At scale 1.5 the title must reach at least one and a half times the base. A larger
            // value passes, which leaves room for rounding up.
            QVERIFY2(title >= baseTitle * size.scale, qPrintable(name));
            QVERIFY2(time >= baseTime * size.scale, qPrintable(name));
            QVERIFY2(block.height() >= baseBlock * size.scale, qPrintable(name));
            QVERIFY2(grid->channelColumnWidth() >= baseColumn * size.scale, qPrintable(name));
        }
        UiLocale::instance().set(QLocale(QStringLiteral("en")));
    }

    // A bell on a programme forty minutes away notifies twenty-five minutes later, under the fake clock.
    void aReminderNotifiesFifteenMinutesBeforeTheStart()
    {
        GuideWindow w;
        // Set before show(). From 15:20 the programme at 16:00 is 40 minutes away, and its
        // reminder is due at 15:45, 25 minutes from now.
        w.clock.setNowMs(localMs(1, 15, 20));
        QVERIFY(w.show());
        QTRY_VERIFY_WITH_TIMEOUT(w.state().programmesOf(2), 10000);
        GuideGrid* grid = w.screen->grid();
        // "Late Film" at 16:00 on channel 2 (row 1): its bell.
        grid->horizontalScrollBar()->setValue(w.state().xOf(QDateTime(QDate(2024, 3, 1), QTime(15, 0))));
        // Row 1 is channel 2, and index 2 is the third programme of its day. An empty rectangle
        // would mean that no bell is drawn there.
        const QRect bell = grid->bellRect(1, 2);
        QVERIFY(!bell.isEmpty());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, bell.center());
        QCOMPARE(w.window.snackbarText(), QStringLiteral("Reminder set for \"Late Film\" at 16:00 - 17:00"));
        QVERIFY(w.state().hasReminder(GuideState::reminderKey(2, w.state().programmesOf(2)->at(2))));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("guide-reminder-set"));
        // The reminder has to be sleeping on the fake clock before the time is moved; otherwise
        // the step forward could pass before the sleep begins.
        QVERIFY(w.clock.waitForActiveTimers());
        // Stops at 15:44, one minute short. The presenter has been initialized by then, yet
        // nothing may have been shown.
        w.clock.advance(24min);
        QTRY_VERIFY(w.notified.initializations > 0);
        QVERIFY(w.notified.shown.isEmpty());
        // Reaches 15:45, exactly fifteen minutes before the start.
        w.clock.advance(1min);
        QTRY_COMPARE(w.notified.shown.size(), 1);
        const LocalNotification shown = w.notified.shown.first();
        QCOMPARE(shown.title, QStringLiteral("Starting Soon: Late Film"));
        QCOMPARE(shown.body, QStringLiteral("Channel 2 - starts in 15 minutes"));
        QCOMPARE(shown.channelId, QStringLiteral("epg_reminders"));
        QCOMPARE(shown.channelName, QStringLiteral("EPG Reminders"));
        // An empty programme id takes its notification id from the reminder key.
        const QString key = GuideState::reminderKey(2, w.state().programmesOf(2)->at(2));
        // The test uses the same key and programme as the bell did, so equal ids show that the
        // notification belongs to this reminder.
        QCOMPARE(shown.id, GuideState::reminderId(w.state().programmesOf(2)->at(2), key));
        QVERIFY(shown.id >= 0 && shown.id < 100'000);
    }

    void aReminderTooCloseToTheStartNotifiesAtOnce()
    {
        TempAppFolders temp;
        // The usual moment for the notice, 15:45, has passed, but the programme starts only in
        // five minutes.
        FakeClock clock(localMs(1, 15, 55));
        RecordingNotificationPresenter::Record notified;
        NotificationService notifications(std::make_unique<RecordingNotificationPresenter>(notified));
        const QDateTime start(QDate(2024, 3, 1), QTime(16, 0));
        bool done = false;
        // The coroutine uses the captures of this lambda after it suspends, so the lambda stays in
        // a named variable until the task is done.
        auto run = [&]() -> QCoro::Task<> {
            co_await scheduleEpgReminder(
                notifications, clock, QStringLiteral("News"), 7, QStringLiteral("Late Film"), start);
            done = true;
        };
        auto task = run();
        QTRY_VERIFY(done);
        QCOMPARE(notified.shown.size(), 1);
        // The text names the time of the start here, because "in 15 minutes" would be untrue.
        QCOMPARE(notified.shown.first().body, QStringLiteral("News - starts at 16:00"));
        // A programme already begun gets nothing.
        clock.setNowMs(localMs(1, 16, 5));
        done = false;
        // The same reminder five minutes after the start: it has to finish, and the count of
        // notifications stays at one.
        auto later = run();
        QTRY_VERIFY(done);
        QCOMPARE(notified.shown.size(), 1);
    }

    void keysWalkTheBlocksAndOpenTheDetails()
    {
        // Three channels are enough for a first, a middle and a last row.
        GuideWindow w(3);
        QVERIFY(w.show());
        QTRY_VERIFY_WITH_TIMEOUT(w.state().programmesOf(3), 10000);
        // The back arrow takes the focus on a wide window; down reaches the grid.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.screen->backButton()));
        // The first press moves only the focus: the cursor is expected on row 0 and on its first
        // programme, the one airing at 14:10.
        WidgetTest::sendKey(Qt::Key_Down);
        GuideGrid* grid = w.screen->grid();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
        QCOMPARE(grid->cursorRow(), 0);
        QCOMPARE(grid->cursorProgram(), 0);
        WidgetTest::sendKey(Qt::Key_Right);
        QCOMPARE(grid->cursorProgram(), 1);
        // Moves one row down and stays on Quiz Hour, which both channels have at the same time.
        WidgetTest::sendKey(Qt::Key_Down);
        QCOMPARE(grid->cursorRow(), 1);
        QCOMPARE(grid->cursorProgram(), 1);
        WidgetTest::sendKey(Qt::Key_Return);
        // The dialog lies on the navigator above the guide: depth 2 while it is open, 1 once
        // Escape has closed it.
        QTRY_COMPARE(w.window.navigator().depth(), 2);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("guide-programme-dialog"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_COMPARE(w.window.navigator().depth(), 1);
        // Up from the first row leaves the grid for the header.
        WidgetTest::sendKey(Qt::Key_Up);
        // The key before this one went from row 1 to row 0, so only this press leaves the grid.
        WidgetTest::sendKey(Qt::Key_Up);
        QTRY_VERIFY(QApplication::focusWidget() != grid);
        w.screen->backButton()->activate();
        // The button runs the action given to the screen, which counts here instead of closing
        // anything.
        QCOMPARE(w.backs, 1);
    }

    // An M3U playlist has no guide: every row is empty, and the cursor rests on the channel itself. It must be seen
    // there, and a side step must not send the focus out of the grid to whatever lies that way.
    void aGuideWithoutProgrammesShowsTheCursorOnItsChannel()
    {
        GuideWindow w(3);
        // Replaces the answer set by the constructor, and does so before show() so that the first
        // request already gets the empty list.
        w.provider.server().setHandler(QStringLiteral("/player_api.php?action=get_short_epg"),
            [](const RecordedRequest&) { return ScriptedAnswer::json(R"({"epg_listings":[]})"); });
        QVERIFY(w.show());
        QTRY_VERIFY_WITH_TIMEOUT(w.state().programmesOf(3), 10000);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.screen->backButton()));
        GuideGrid* grid = w.screen->grid();
        // Limited to the channel column, so that a change in the programme area cannot pass for a
        // visible cursor.
        const QRect channels(0, 0, grid->channelColumnWidth(), grid->viewport()->height());
        // Taken while the back button has the focus; the picture with the cursor in the grid must
        // differ from it.
        const QImage unfocused = grid->viewport()->grab(channels).toImage();
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
        WidgetTest::sendKey(Qt::Key_Down);
        QCOMPARE(grid->cursorRow(), 1);
        // -1 means that the row has no programme to stand on, so the cursor is on the channel.
        QCOMPARE(grid->cursorProgram(), -1);
        // Neither direction has a programme to go to. The grid must take the key all the same, as
        // Qt would otherwise move the focus to another widget.
        for (const Qt::Key key : { Qt::Key_Right, Qt::Key_Left }) {
            WidgetTest::sendKey(key);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
            QCOMPARE(grid->cursorRow(), 1);
        }
        QVERIFY2(grid->viewport()->grab(channels).toImage() != unfocused, "the focused row looks like the others");
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("guide-no-programmes-cursor"));
        // The first press goes from row 1 to row 0, the second out of the grid.
        WidgetTest::sendKey(Qt::Key_Up);
        WidgetTest::sendKey(Qt::Key_Up);
        QTRY_VERIFY(QApplication::focusWidget() != grid);
    }

    // A provider that lists a channel's day out of order, gives one programme its times only as text (the local
    // wall clock, no offset) and leaves a stray value among the listings: the row shows every programme at its
    // time, in the order of the day, and the cursor walks them in that order.
    void aGuideAsProvidersWriteItShowsTheDayInOrder()
    {
        GuideWindow w(1);
        w.provider.server().setHandler(
            QStringLiteral("/player_api.php?action=get_short_epg"), [](const RecordedRequest&) {
                const auto stamp
                    = [](int hour, int minute) { return QString::number(localMs(1, hour, minute) / 1000); };
                // The film comes first with text times and no timestamps, then a null, then the
                // quiz ahead of the news. Sorting by start has to turn this round, and the null
                // must add no programme.
                const QString listings
                    = QStringLiteral(R"({"epg_listings":[)"
                                     R"({"title":"%1","start":"2024-03-01 16:00:00","end":"2024-03-01 17:00:00"},)"
                                     R"(null,)"
                                     R"({"title":"%2","start_timestamp":"%3","stop_timestamp":"%4"},)"
                                     R"({"title":"%5","start_timestamp":"%6","stop_timestamp":"%7"}]})")
                          .arg(base64(QStringLiteral("Late Film")), base64(QStringLiteral("Quiz Hour")), stamp(14, 30),
                              stamp(15, 30), base64(QStringLiteral("Morning News")), stamp(13, 30), stamp(14, 30));
                return ScriptedAnswer::json(listings.toUtf8());
            });
        QVERIFY(w.show());
        QTRY_VERIFY_WITH_TIMEOUT(w.state().programmesOf(1), 10000);
        const EpgProgramList& programs = *w.state().programmesOf(1);
        QStringList titles;
        for (const EpgProgram& program : programs)
            titles.append(program.title);
        // Three titles for four listed values, ordered by 13:30, 14:30 and 16:00.
        QCOMPARE(titles, QStringList({ "Morning News", "Quiz Hour", "Late Film" }));
        // The window opens at 08:00: 16:00 is 480 minutes in, 4 pixels a minute.
        QCOMPARE(w.state().blockOf(programs.at(2)), std::optional<QRect>(QRect(480 * 4, 0, 240, 56)));
        // The news runs from 13:30 to 14:30 and the clock stands at 14:10.
        QVERIFY(programs.at(0).isAiring(w.clock.now()));
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("guide-provider-day-in-order"));
    }

    // Providers' guides overlap: a programme listed as starting before the one before it ends. Each row lays its
    // programmes side by side, the later start winning, so no block covers another, every block keeps its title in
    // sight, and the arrows walk every programme left to right. The listing is "start-end" per programme, titled
    // P1, P2, ... in the provider's order; the expected blocks are "left+width" in the same order, at 4 pixels a
    // minute from 08:00.
    void overlappingProgrammesLieSideBySide_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("blocks");
        // 13:30 is 330 minutes in, at 1320. The block ends where the next start, 14:30, lies, at
        // 1560, so its last quarter of an hour is not drawn.
        QTest::newRow("a later start cuts the one before") << "13:30-14:45 14:30-15:30"
                                                           << "1320+240 1560+240";
        // The long programme ends at the start of the inner one, at 1440, and does not come back
        // after it: the hour from 15:00 to 16:00 stays empty.
        QTest::newRow("one inside a longer one") << "13:00-16:00 14:00-15:00"
                                                 << "1200+240 1440+240";
        // The shorter one is placed first although it is listed second. It keeps 20 pixels, and
        // the longer one begins behind it at 1460 and still ends at 15:00, 1460 + 220 = 1680.
        QTest::newRow("the same start, shortest first") << "14:00-15:00 14:00-14:30"
                                                        << "1460+220 1440+20";
        // The left edge is held at 08:00, and the next start at 09:00 cuts the width to 240.
        QTest::newRow("begun before the window") << "07:00-09:00 09:00-10:00"
                                                 << "0+240 240+240";
        // Two minutes are 8 pixels and are kept whole. The next one should start at 1444 but is
        // pushed to 1448, and its end stays at 1680.
        QTest::newRow("a short one keeps its width") << "14:00-14:02 14:01-15:00"
                                                     << "1440+8 1448+232";
        // Every start is an hour after the one before, so each block is cut or ends at 240 pixels.
        QTest::newRow("three overlapping in a chain") << "13:00-14:30 14:00-15:30 15:00-16:00"
                                                      << "1200+240 1440+240 1680+240";
        // Without an overlap nothing is cut, and the gap from 15:30 to 16:00 remains: the second
        // block ends at 1800 and the third begins at 1920.
        QTest::newRow("apart, as always") << "13:30-14:30 14:30-15:30 16:00-17:00"
                                          << "1320+240 1560+240 1920+240";
    }

    void overlappingProgrammesLieSideBySide()
    {
        QFETCH(QString, listing);
        QFETCH(QString, blocks);
        GuideWindow w(1);
        const QStringList spans = listing.split(QLatin1Char(' '));
        // The spans are captured by value because the handler answers later, during the event
        // loop.
        w.provider.server().setHandler(
            QStringLiteral("/player_api.php?action=get_short_epg"), [spans](const RecordedRequest&) {
                QStringList entries;
                for (qsizetype i = 0; i < spans.size(); ++i) {
                    const auto stamp = [](const QString& hhmm) {
                        const QTime time = QTime::fromString(hhmm, QStringLiteral("HH:mm"));
                        return QString::number(localMs(1, time.hour(), time.minute()) / 1000);
                    };
                    const QStringList ends = spans.at(i).split(QLatin1Char('-'));
                    // Titles are numbered in the order of the listing, so a programme can be found
                    // again after the guide has sorted the day.
                    entries.append(
                        QStringLiteral(R"({"title":"%1","start_timestamp":"%2","stop_timestamp":"%3"})")
                            .arg(base64(QStringLiteral("P%1").arg(i + 1)), stamp(ends.at(0)), stamp(ends.at(1))));
                }
                return ScriptedAnswer::json(
                    (QStringLiteral(R"({"epg_listings":[)") + entries.join(QLatin1Char(',')) + QStringLiteral("]}"))
                        .toUtf8());
            });
        QVERIFY(w.show());
        QTRY_VERIFY_WITH_TIMEOUT(w.state().programmesOf(1), 10000);
        const EpgProgramList& programs = *w.state().programmesOf(1);
        // Overlapping must not make the guide drop a programme.
        QCOMPARE(programs.size(), spans.size());
        GuideGrid* grid = w.screen->grid();
        QTRY_VERIFY(grid->isVisible());
        grid->horizontalScrollBar()->setValue(w.state().xOf(QDateTime(QDate(2024, 3, 1), QTime(12, 0))));
        // The line's place in the view minus its place on the time axis is where 08:00 lies in the
        // view. Scrolled to 960 beside a column of 200 pixels, that is 720 - 1480 = -760. Taking
        // it off makes the positions independent of scrolling.
        const int areaLeft = grid->nowLineX() - w.state().xOf(w.state().now());
        // Where each titled programme is drawn, as "left+width" on the programme area.
        QStringList drawn;
        QMap<int, int> byLeft; // left edge -> index, for the walk below
        for (qsizetype p = 0; p < spans.size(); ++p) {
            const QString title = QStringLiteral("P%1").arg(p + 1);
            // Looked up by title, because the sorted index need not match the order of the
            // listing.
            const auto found = std::find_if(
                programs.begin(), programs.end(), [&](const EpgProgram& program) { return program.title == title; });
            QVERIFY2(found != programs.end(), qPrintable(title));
            const int index = int(found - programs.begin());
            const QRect rect = grid->blockRect(0, index);
            QVERIFY2(!rect.isEmpty(), qPrintable(title));
            // The drawn block is one pixel narrower than its place in the row, so one is added
            // back: 239 drawn pixels count as 240.
            drawn.append(QStringLiteral("%1+%2").arg(rect.left() - areaLeft).arg(rect.width() + 1));
            byLeft.insert(rect.left(), index);
        }
        QCOMPARE(drawn.join(QLatin1Char(' ')), blocks);
        WidgetTest::saveScreenshot(&w.window,
            QStringLiteral("guide-overlap-")
                + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        // The arrows reach every programme, left to right.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.screen->backButton()));
        WidgetTest::sendKey(Qt::Key_Down);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
        // A QMap keeps its keys sorted, so the values come out in the order of the left edges.
        const QList<int> leftToRight = byLeft.values();
        // Begins at the leftmost programme explicitly; the focus alone need not place the cursor
        // there.
        grid->setCursor(0, leftToRight.first());
        for (qsizetype step = 1; step < leftToRight.size(); ++step) {
            WidgetTest::sendKey(Qt::Key_Right);
            // Each press must land on the very next block, so none is skipped or visited twice.
            QCOMPARE(grid->cursorProgram(), leftToRight.at(step));
        }
    }

    // A title too long for its block ends in its ellipsis where its reading ends: on the left of an Arabic title,
    // on the right of an English one, both starting at the block's left edge.
    void aLongTitleEndsWhereItsReadingEnds_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("arabic") << QStringLiteral("برنامج الأخبار المسائي مع ضيوف من كل أنحاء العالم") << true;
        QTest::newRow("english") << QStringLiteral("Evening News Programme With Guests From Everywhere") << false;
    }

    void aLongTitleEndsWhereItsReadingEnds()
    {
        QFETCH(QString, title);
        QFETCH(bool, rightToLeft);
        GuideWindow w(1);
        w.provider.server().setHandler(
            QStringLiteral("/player_api.php?action=get_short_epg"), [title](const RecordedRequest&) {
                // Half an hour is 120 pixels, too narrow for either title, so both have to be
                // shortened.
                return ScriptedAnswer::json(
                    QStringLiteral(R"({"epg_listings":[{"title":"%1","start_timestamp":"%2","stop_timestamp":"%3"}]})")
                        .arg(base64(title))
                        .arg(localMs(1, 16, 0) / 1000)
                        .arg(localMs(1, 16, 30) / 1000)
                        .toUtf8());
            });
        QVERIFY(w.show());
        QTRY_VERIFY_WITH_TIMEOUT(w.state().programmesOf(1), 10000);
        GuideGrid* grid = w.screen->grid();
        QTRY_VERIFY(grid->isVisible());
        grid->horizontalScrollBar()->setValue(w.state().xOf(QDateTime(QDate(2024, 3, 1), QTime(15, 0))));
        const QRect block = grid->blockRect(0, 0);
        WidgetTest::saveScreenshot(&w.window, QStringLiteral("guide-long-title-") + QTest::currentDataTag());
        const QImage shot = grid->viewport()->grab().toImage();
        const int pad = 8;
        // The programme starts at 16:00 and the clock stands at 14:10, so the font for a programme
        // that is not airing is the right one.
        const QFontMetrics metrics(grid->programmeTitleFont(false));
        // Covers one line of text in the left half of the block, starting after the padding. That
        // is enough, since only the leftmost glyph is judged.
        const QRect titleLine(block.left() + pad, block.top() + 2 + 6, block.width() / 2, metrics.height());
        // The pixel at the top left corner of the line serves as the background colour, so it has
        // to be free of text.
        const TextInk::LastLine line = TextInk::lastLine(shot, titleLine, shot.pixelColor(titleLine.topLeft()));
        // Without any ink on the line the glyph height below would tell nothing. Up to 3 pixels
        // count as the dots and 5 or more as a letter.
        QVERIFY(line.found);
        // The leftmost glyph: the ellipsis's low dots, or a letter.
        if (rightToLeft)
            QVERIFY2(line.leftGlyphHeight() <= 3, qPrintable(QString::number(line.leftGlyphHeight())));
        else
            QVERIFY2(line.leftGlyphHeight() >= 5, qPrintable(QString::number(line.leftGlyphHeight())));
    }

    // The dialog tells what airs when it opens, however long the guide has been open.
    void theProgrammeDialogSaysWhatAirsNow_data()
    {
        QTest::addColumn<int>("minutesOpen");
        QTest::addColumn<int>("programme");
        QTest::addColumn<bool>("live");
        // The share of the programme that has passed. Five minutes after 14:10 it is 14:15, 45 of
        // the 60 minutes of the news.
        QTest::addColumn<double>("progress");
        // Channel 1: Morning News 13:30-14:30, Quiz Hour 14:30-15:30, Late Film 16:00-17:00; opened at 14:10.
        QTest::newRow("airing then and now") << 5 << 0 << true << 45.0 / 60;
        // Half an hour on it is 14:40 and the news ended at 14:30, so neither the chip nor the bar
        // may appear.
        QTest::newRow("airing then, over now") << 30 << 0 << false << 0.0;
        // At 14:40 the quiz, which had not begun when the guide opened, is ten of its sixty
        // minutes in.
        QTest::newRow("to come then, airing now") << 30 << 1 << true << 10.0 / 60;
        QTest::newRow("still to come") << 30 << 2 << false << 0.0;
    }
    void theProgrammeDialogSaysWhatAirsNow()
    {
        QFETCH(int, minutesOpen);
        QFETCH(int, programme);
        QFETCH(bool, live);
        QFETCH(double, progress);
        GuideWindow w(1);
        QVERIFY(w.show());
        QTRY_VERIFY_WITH_TIMEOUT(w.state().programmesOf(1), 10000);
        // The time moves after the guide has loaded and before the dialog opens, so an answer
        // remembered from the loading would be wrong.
        w.clock.advance(std::chrono::minutes(minutesOpen));
        w.screen->showProgrammeDialog(w.state().programmesOf(1)->at(programme));
        QTRY_COMPARE(w.window.navigator().depth(), 2);
        QWidget* dialog = w.window.navigator().top()->findChild<QWidget*>(QStringLiteral("programmeDialog"));
        QVERIFY(dialog);
        // The time line carries a clock.
        const QList<IconView*> icons = dialog->findChildren<IconView*>();
        QVERIFY(
            std::any_of(icons.begin(), icons.end(), [](IconView* icon) { return icon->icon() == AppIcon::schedule; }));
        // findChild() gives null for a missing widget, so the checks below ask whether the chip
        // and the bar were created at all.
        QWidget* chip = dialog->findChild<QWidget*>(QStringLiteral("programmeLive"));
        QWidget* bar = dialog->findChild<QWidget*>(QStringLiteral("programmeProgress"));
        QCOMPARE(chip != nullptr, live);
        QCOMPARE(bar != nullptr, live);
        // The bar is absent for a programme that is not airing, so its progress is read only when
        // it exists.
        if (bar)
            QCOMPARE(bar->property("progress").toDouble(), progress);
        // One picture is enough, taken from the row in which the quiz is airing.
        if (minutesOpen == 30 && programme == 1)
            WidgetTest::saveScreenshot(&w.window, QStringLiteral("guide-programme-dialog-airing-now"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_COMPARE(w.window.navigator().depth(), 1);
    }

    void noChannelsAnywhereSaysSo()
    {
        // The provider answers with an empty channel list, so there is no channel whose programmes
        // could be waited for; the end of loading is awaited instead.
        GuideWindow w(0);
        QVERIFY(w.show());
        QTRY_VERIFY_WITH_TIMEOUT(!w.state().loading(), 10000);
        QTRY_VERIFY(w.screen->findChild<QWidget*>(QStringLiteral("guideEmpty"))->isVisible());
    }
};

// Widgets, focus and screenshots need a full application object, so the variant without a GUI
// would not do here.
QTEST_MAIN(TestGuideScreen)
#include "tst_GuideScreen.moc"
