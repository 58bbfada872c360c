// The content details page over a loopback provider, a real catalog database and our enrichment service on
// loopback: a Continue Watching episode resolves to its catalog series (a renumbered stored id is rejected by
// name), the watched and current episodes show, an episode plays with its season queued and its resume point;
// the advisory row and sheet; a movie's synopsis and cast; and the failure paths, each with its text and no hang.
// Screenshots wide and narrow, in English and Arabic.

#include "enrichment/EnrichmentTestSupport.h"
#include "library/SeriesRig.h"

#include "core/i18n/UiLocale.h"
#include "core/log/AppLog.h"
#include "core/ui/AppStyles.h"
#include "core/ui/AppWindow.h"
#include "core/ui/FocusableTile.h"
#include "core/ui/TvButton.h"
#include "enrichment/ui/AdvisoryRow.h"
#include "library/content/ui/ContentDetailsScreen.h"
#include "library/series/ui/EpisodeListView.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

namespace {

// Without a focused widget the name is empty, so a comparison fails or keeps waiting instead of
// reading a null pointer.
QString focusedName()
{
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QString();
}

// One details page with everything behind it. The page holds pointers into rig and enrichment, so
// both are declared before the window and outlive it. A test adjusts them first and then calls
// open(), which builds the page from their state at that moment.
struct Details
{
    SeriesRig rig;
    EnrichmentFixture enrichment;
    AppWindow window;
    ContentDetailsScreen* page = nullptr;
    // Keeps the task of the push, which open() starts but does not wait for.
    QCoro::Task<> pushing;

    Details()
    {
        // Two shows are in the catalog, but only 106 gets seasons from the provider: episodes 1101
        // to 1104 and 1201 to 1202.
        rig.fillCatalog({ makeCategory("1", "Drama") },
            { makeSeries(106, "Harbour Lights", "1", "8.1"), makeSeries(999, "Mid Laughs", "1", "6") });
        rig.provider.answerSeriesInfo(106, seriesInfoJson({ 4, 2 }));
        // Gives the navigator a page to stand on before the details page is pushed over it.
        window.navigator().replaceBase(new QWidget);
    }

    // Reads the enrichment pointers when called, so a test that replaces the enrichment must do it
    // before open().
    ContentDetailsScreen::Services services()
    {
        ContentDetailsScreen::Services s;
        s.state.database = &rig.database;
        s.state.enrichment = &enrichment.enrichment->titles();
        s.state.advisories = &enrichment.enrichment->advisories();
        s.state.preferences = rig.preferences.get();
        s.state.history = &rig.history;
        s.state.downloads = &rig.downloads.manager;
        s.state.clock = &rig.clock;
        s.state.play = rig.player();
        return s;
    }

    bool open(ContentDetailsArgs args, QSize size)
    {
        args.client = rig.client;
        args.config = rig.provider.config();
        page = new ContentDetailsScreen(std::move(args), services());
        // The lambda is gone after this statement while its coroutine may still be suspended.
        // Passing this as a parameter copies it into the coroutine's frame; a capture would be
        // lost with the lambda.
        pushing = [](Details* self) -> QCoro::Task<> { co_await self->window.navigator().push(self->page); }(this);
        return WidgetTest::showAndActivate(&window, size);
    }

    bool loaded(int timeoutMs = 15000)
    {
        // True means only that loading ended, also when it failed. The enrichment and the advisory
        // may arrive later, which is why tests wait for those separately.
        return QTest::qWaitFor([this] { return !page->state().loading(); }, timeoutMs);
    }

    QStringList texts() const
    {
        QStringList all;
        for (QLabel* label : page->findChildren<QLabel*>()) {
            // Visibility is judged relative to the page: a label counts unless it or a parent
            // below the page is hidden.
            if (label->isVisibleTo(page) && !label->text().isEmpty())
                all.append(label->text());
        }
        return all;
    }

    ContentDetailsArgs continueWatching()
    {
        // Episode 1 stopped at 2'500'000 of 2'600'000 ms, about 96 percent, and should count as
        // watched. Episode 2 stopped at 1'200'000 ms, about 46 percent or 20 minutes in, and is
        // the one to continue.
        rig.history.record("Harbour Lights - Chapter 1", rig.episodeUrl(1101), "media", {}, 2'500'000, 2'600'000, 106);
        rig.history.record("Harbour Lights - Chapter 2", rig.episodeUrl(1102), "media", {}, 1'200'000, 2'600'000, 999);
        ContentDetailsArgs args;
        args.title = QStringLiteral("Harbour Lights - S01E02 - Chapter 2");
        args.streamUrl = rig.episodeUrl(1102);
        args.resumePositionMs = 1'200'000;
        args.seriesId = 999; // renumbered: the catalog gives this id to another show now
        return args;
    }
};

} // namespace

// Each test builds its own Details, so provider, database and history start afresh. The locale and
// the animation scale belong to the whole process and are handled by the slots below.
class ContentDetailsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    // Runs after a failed test as well, so the Arabic locale cannot leak into the tests that
    // compare English text.
    void cleanup() { UiLocale::instance().set(QLocale(QStringLiteral("en"))); }

    // Follows one page from the stored entry to playback: the series match, the rows, the
    // enrichment, the queue handed to the player and last the advisory sheet. Later steps rely on
    // the focus and the data left by earlier ones.
    void continueWatchingResolvesToItsSeries()
    {
        Details d;
        QVERIFY(d.open(d.continueWatching(), QSize(1280, 800)));
        QVERIFY(d.loaded());
        ContentDetailsState& state = d.page->state();
        const QString log = AppLog::memoryText();
        QVERIFY(log.contains(
            QStringLiteral("[match] REJECTED stored seriesId=999 (\"Mid Laughs\") for title \"Harbour Lights\"")));
        QVERIFY(
            log.contains(QStringLiteral("[match] accepted seriesId=106 for \"Harbour Lights - S01E02 - Chapter 2\"")));
        QCOMPARE(state.seasons().size(), 2);
        // Of the arguments only the stream address carries 1102, so the id must have come from
        // there.
        QCOMPARE(*state.watchedEpisodeId(), QStringLiteral("1102"));

        // The wide layout: Play has the focus and reads the resume point; the rows show watched and current.
        QVERIFY(d.page->isWideLayout());
        // The focus may move only after the event loop has run, so this waits where a plain
        // comparison could come too early.
        QTRY_COMPARE(focusedName(), QStringLiteral("play"));
        QCOMPARE(d.page->playButton()->text(), QStringLiteral("Continue 20m"));
        EpisodeListView* rows = d.page->episodes();
        // Rows count from zero: row 0 is episode 1, row 1 the episode the page was opened for.
        QVERIFY(rows->lookOf(0).watched);
        QVERIFY(rows->lookOf(1).current);
        QVERIFY(rows->lookOf(1).nowBadge);
        QCOMPARE(rows->lookOf(1).watchBar, 1'200'000.0 / 2'600'000.0);
        // A provider title that neither names the show nor has a " - " part reads by its number on this page.
        QCOMPARE(rows->lookOf(1).title, QStringLiteral("Episode 2"));

        // The enrichment's series and its advisory, once they arrive.
        QTRY_VERIFY(state.enriched());
        QCOMPARE(state.enriched()->title, QStringLiteral("Harbour Lights"));
        // The advisory is waited for on its own, as the title's data can be there before it.
        QTRY_VERIFY(state.advisory());
        const QStringList chips = d.page->advisoryRow()->labels();
        QCOMPARE(chips.value(0), QStringLiteral("TV-MA"));
        QVERIFY(chips.contains(QStringLiteral("Violence")));
        QVERIFY(chips.contains(QStringLiteral("Flashing Lights")));
        WidgetTest::saveScreenshot(&d.window, QStringLiteral("content-details-series-wide"));

        // Down reaches the episodes; the first one plays with the season queued and its own resume point.
        for (int i = 0; i < 8 && focusedName() != QStringLiteral("episodeList"); ++i)
            WidgetTest::sendKey(Qt::Key_Right);
        // The loop sends at most eight key presses and stops once the list has the focus. If the
        // list was never reached, the test ends here rather than sending Return to another
        // control.
        QCOMPARE(focusedName(), QStringLiteral("episodeList"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(d.rig.played.size(), 1);
        const PlayerScreenArgs& args = d.rig.played.first();
        QCOMPARE(args.title, QStringLiteral("Harbour Lights - E1 Episode 1"));
        // Four entries are season 1 alone; both seasons together would be six.
        QCOMPARE(args.queue->size(), 4);
        QCOMPARE(args.startIndex, 0);
        // This is the position from the history of episode 1101, not the 1'200'000 the page was
        // opened with for episode 1102.
        QCOMPARE(args.resumePositionMs, 2'500'000);
        // The player gets the id of the resolved series, not the stored 999, so what it is told
        // agrees with the catalog.
        QCOMPARE(args.seriesId, 106);
        QCOMPARE(args.queue->at(3).title, QStringLiteral("Harbour Lights - E4 Episode 4"));

        // The advisory row opens the sheet.
        d.page->advisoryRow()->tile()->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(d.window.findChild<QWidget*>("advisorySheet"));
        QWidget* sheet = d.window.findChild<QWidget*>("advisorySheet");
        QStringList sheetTexts;
        // The sheet is looked up under the window, so texts(), which searches the page, is not
        // used for its labels.
        for (QLabel* label : sheet->findChildren<QLabel*>())
            sheetTexts.append(label->text());
        QVERIFY(sheetTexts.contains(QStringLiteral("Content Advisory")));
        QVERIFY(sheetTexts.contains(QStringLiteral("🩸  Violence")));
        QVERIFY(sheetTexts.contains(QStringLiteral("15 reports")));
        WidgetTest::saveScreenshot(&d.window, QStringLiteral("content-details-advisory-sheet-wide"));
        WidgetTest::sendKey(Qt::Key_Escape);
        // The lookup turns null only when the sheet has left the window's object tree; hiding it
        // would not be enough.
        QTRY_VERIFY(!d.window.findChild<QWidget*>("advisorySheet"));
    }

    void narrowLayoutInArabic()
    {
        // Set before Details exists, so the page is built under this locale from the start.
        UiLocale::instance().set(QLocale(QStringLiteral("ar")));
        Details d;
        QVERIFY(d.open(d.continueWatching(), QSize(800, 900)));
        QVERIFY(d.loaded());
        // A width of 800 is the last narrow one; the resize below goes one pixel over it.
        QVERIFY(!d.page->isWideLayout());
        // 1'200'000 ms divided by 60'000 is 20 minutes. The narrow button has the longer wording,
        // the wide one reads "Continue 20m".
        QCOMPARE(d.page->playButton()->text(), QStringLiteral("Continue from 20m"));
        QTRY_VERIFY(d.page->state().advisory());
        QVERIFY(d.page->findChild<QWidget*>("recordSeason")->isVisibleTo(d.page));
        WidgetTest::saveScreenshot(&d.window, QStringLiteral("content-details-series-narrow-ar"));
        // 801 px is wide again, with the state kept.
        d.window.resize(801, 900);
        QTRY_VERIFY(d.page->isWideLayout());
        // The two seasons are still there right after the change of layout, without another wait
        // for loading.
        QCOMPARE(d.page->state().seasons().size(), 2);
        WidgetTest::saveScreenshot(&d.window, QStringLiteral("content-details-series-wide-ar"));
    }

    void movieShowsSynopsisAndCast()
    {
        Details d;
        // No series id is given and the address is a movie's, which makes this page a movie page.
        // The year stands only in rawName.
        ContentDetailsArgs args;
        args.title = QStringLiteral("Heat");
        args.rawName = QStringLiteral("Heat (1995)");
        args.streamUrl = d.rig.provider.config().movieStreamUrl(77, QStringLiteral("mkv"));
        QVERIFY(d.open(args, QSize(1280, 800)));
        QVERIFY(d.loaded());
        QVERIFY(!d.page->state().isSeries());
        QTRY_VERIFY(d.page->state().enriched());
        QCOMPARE(d.page->state().enriched()->year, 1995);
        QTRY_VERIFY(d.page->state().advisory());
        QCOMPARE(d.page->advisoryRow()->labels().value(0), QStringLiteral("R"));
        QVERIFY(d.texts().contains(QStringLiteral("Director: Mara Quill")));
        // Nothing was recorded in the history and no resume position was passed, so the button
        // offers a plain start.
        QCOMPARE(d.page->playButton()->text(), QStringLiteral("Play"));
        WidgetTest::saveScreenshot(&d.window, QStringLiteral("content-details-movie-wide"));
        d.window.resize(800, 900);
        QTRY_VERIFY(!d.page->isWideLayout());
        WidgetTest::saveScreenshot(&d.window, QStringLiteral("content-details-movie-narrow"));
    }

    void failurePaths_data()
    {
        // The column name must be the same as the variable in QFETCH. Its values choose the
        // branches below and also end the names of the screenshots.
        QTest::addColumn<QString>("kind");
        QTest::newRow("enrichment unreachable") << "unreachable";
        QTest::newRow("advisory unknown") << "unknown";
        QTest::newRow("series without episodes") << "empty";
        QTest::newRow("provider error on the season list") << "provider";
    }
    // Each row prepares its failure, opens the page and first checks that loading ends at all;
    // only then does it look at what the page shows.
    void failurePaths()
    {
        QFETCH(QString, kind);
        Details d;
        ContentDetailsArgs args;
        if (kind == "unreachable") {
            // Has to happen before open(), which passes the page pointers into the enrichment that
            // is current then.
            d.enrichment.enrichment = d.enrichment.makeApp(
                EnrichmentConfig::fromValues(QStringLiteral("http://127.0.0.1:1"), testSigningKey));
            args.title = QStringLiteral("Heat");
            args.streamUrl = d.rig.provider.config().movieStreamUrl(77, QStringLiteral("mkv"));
        } else if (kind == "unknown") {
            args.title = QStringLiteral("Zzyzx Road");
            args.streamUrl = d.rig.provider.config().movieStreamUrl(78, QStringLiteral("mp4"));
        } else {
            // Both answers replace the seasons that Details set up for 106. The first is a valid
            // reply without episodes, the second an HTTP error, and the page must treat both as a
            // failed load.
            if (kind == "empty")
                d.rig.provider.answerSeriesInfo(106, R"({"info":{},"episodes":{}})");
            else
                d.rig.provider.server().setHandler(
                    QStringLiteral("/player_api.php?action=get_series_info&series_id=106"),
                    [](const RecordedRequest&) { return ScriptedAnswer::withStatus(500, "refused"); });
            args.title = QStringLiteral("Harbour Lights");
            args.seriesId = 106;
        }
        QVERIFY(d.open(args, QSize(1280, 800)));
        // Allows twice the usual time for the failing requests to finish.
        QVERIFY(d.loaded(30000));
        if (kind == "unreachable") {
            // A movie page finishes loading without the enrichment; only the advisory row tells
            // that the rating is unavailable.
            QVERIFY(!d.page->state().enriched());
            QTRY_COMPARE(d.page->advisoryRow()->note(), QStringLiteral("Content rating unavailable"));
        } else if (kind == "unknown") {
            QTRY_VERIFY(d.page->state().advisory());
            // For an unknown title an advisory still arrives. The item id 0 and the two chips set
            // it apart from the unreachable service, which leaves a note instead.
            QCOMPARE(d.page->state().advisory()->itemId, 0);
            QCOMPARE(d.page->advisoryRow()->labels(), (QStringList { "Not rated", "No safety data" }));
        } else {
            QVERIFY(d.page->state().loadFailed());
            QVERIFY(d.texts().contains(QStringLiteral("Couldn't load episodes")));
            QVERIFY(d.page->findChild<QWidget*>("retry")->isVisibleTo(d.page));
        }
        WidgetTest::saveScreenshot(&d.window, QStringLiteral("content-details-failure-") + kind);
        if (kind == "provider") {
            // Retry after the provider recovered loads the seasons.
            d.rig.provider.answerSeriesInfo(106, seriesInfoJson({ 3 }));
            // The retry is awaited to its end, so the checks after it need no polling.
            waitForTask(d.page->state().retryLoad(), 30000);
            // One season can only come from the new answer, as the one set up in Details had two.
            QCOMPARE(d.page->state().seasons().size(), 1);
            QVERIFY(!d.page->state().loadFailed());
        }
    }
};

// The class is declared in this source file, so the output of moc is included after it; without
// that the Q_OBJECT members would have no definitions.
QTEST_MAIN(ContentDetailsTest)
#include "tst_ContentDetails.moc"
