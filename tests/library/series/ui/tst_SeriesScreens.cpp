// The Series tab and a series' details page, driven by the keyboard alone over a loopback provider, a real
// catalog database, watch history and download manager: category → search field → poster → details → an
// episode plays with its season queued; the watched check; recording an episode after the consent and a whole
// season; the failure paths. Screenshots wide and narrow, in English and Arabic.

#include "library/RecordedGate.h"
#include "library/SeriesRig.h"

#include "core/i18n/UiLocale.h"
#include "core/ui/AppStyles.h"
#include "core/ui/controls/CategoryTile.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/fields/TvTextField.h"
#include "core/ui/window/AppWindow.h"
#include "library/series/ui/EpisodeListView.h"
#include "library/series/ui/SeriesDetailsScreen.h"
#include "library/series/ui/SeriesGridView.h"
#include "library/series/ui/SeriesListScreen.h"
#include "support/LoadedMachine.h"
#include "support/TextInk.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

namespace {

QString focusedName()
{
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QString();
}

struct Screens
{
    SeriesRig rig;
    RecordedGate gate; // opens every category
    AppWindow window;
    SeriesListScreen* list = nullptr;

    Screens()
    {
        rig.fillCatalog({ makeCategory("1", "Drama"), makeCategory("2", "Comedy") },
            { makeSeries(106, "Harbour Lights", "1", "8.1"), makeSeries(107, "Northbound", "1", "7"),
                makeSeries(201, "Mid Laughs", "2", "6") });
        rig.provider.answerSeriesInfo(106, seriesInfoJson({ 4, 2 }));
        rig.provider.server().setHandler(QStringLiteral("/series/*"), [](const RecordedRequest&) {
            ScriptedAnswer answer;
            answer.body = sourceBytes(64 * 1024);
            answer.contentType = "video/mp4";
            answer.honourRange = true;
            return answer;
        });
    }

    SeriesListScreen::Services services()
    {
        SeriesListScreen::Services s;
        s.list = { std::make_shared<CatalogLists>(&rig.database, rig.client), &gate };
        s.details.client = rig.client;
        s.details.history = &rig.history;
        s.details.downloads = &rig.downloads.manager;
        s.details.player = &rig;
        s.config = rig.provider.config();
        return s;
    }

    bool open(QSize size)
    {
        list = new SeriesListScreen(services());
        window.navigator().replaceBase(list);
        if (!WidgetTest::showAndActivate(&window, size))
            return false;
        return QTest::qWaitFor([this] { return list->state().shownSeries().size() == 3; }, LoadedMachine::waitMs);
    }

    SeriesDetailsScreen* details() { return qobject_cast<SeriesDetailsScreen*>(window.navigator().topPage()); }

    QStringList texts(QWidget* root) const { return WidgetTest::shownTexts(root); }

    // Moves the focus with Down until the named control has it.
    bool downTo(const QString& name, int steps = 12)
    {
        for (int i = 0; i < steps && focusedName() != name; ++i)
            WidgetTest::sendKey(Qt::Key_Down);
        return focusedName() == name;
    }
};

} // namespace

class SeriesScreensTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void cleanup() { UiLocale::instance().set(QLocale(QStringLiteral("en"))); }

    void browseToAnEpisodeByKeyboard()
    {
        Screens s;
        s.rig.history.record(QStringLiteral("Harbour Lights - Chapter 1"), s.rig.episodeUrl(1101),
            QStringLiteral("media"), QString(), 2'500'000, 2'600'000, 106);
        s.rig.history.markCompleted(s.rig.episodeUrl(1101));
        QVERIFY(s.open(QSize(1280, 800)));
        QTRY_COMPARE(focusedName(), QStringLiteral("category___all__"));
        WidgetTest::saveScreenshot(&s.window, QStringLiteral("series-list-wide"));

        // The Drama category, then Right to the search field and Down to the first poster.
        WidgetTest::sendKey(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("category_1"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(s.list->state().shownSeries().size(), 2);
        QVERIFY(s.list->findChild<CategoryTile*>("category_1")->isSelected());
        QCOMPARE(s.list->findChild<QLabel*>("seriesCount")->text(), QStringLiteral("2 series"));
        WidgetTest::sendKey(Qt::Key_Right);
        QCOMPARE(focusedName(), QStringLiteral("seriesSearch"));
        WidgetTest::sendKey(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("seriesGrid"));
        QCOMPARE(s.list->grid()->focusedIndex(), 0);
        // Left from the first column goes back to the categories.
        WidgetTest::sendKey(Qt::Key_Left);
        QCOMPARE(focusedName(), QStringLiteral("category___all__"));
        WidgetTest::sendKey(Qt::Key_Right);
        WidgetTest::sendKey(Qt::Key_Down);
        WidgetTest::saveScreenshot(&s.window, QStringLiteral("series-list-grid-focus-wide"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(s.details());
        SeriesDetailsScreen* page = s.details();
        QTRY_COMPARE(page->state().seasons().size(), 2);
        QCOMPARE(focusedName(), QStringLiteral("back"));
        QVERIFY(s.texts(page).contains(QStringLiteral("Harbour Lights")));
        QVERIFY(page->findChild<FocusableTile*>("season_Season 1"));
        WidgetTest::saveScreenshot(&s.window, QStringLiteral("series-details-wide"));

        // The finished episode carries its check; episode 3 has no title.
        QVERIFY(page->episodes()->lookOf(0).watched);
        QVERIFY(!page->episodes()->lookOf(1).watched);
        QCOMPARE(page->episodes()->lookOf(2).title, QStringLiteral("Episode 3"));

        // Down to the episodes, the second one plays with the whole season queued.
        QVERIFY(s.downTo(QStringLiteral("episodeList")));
        WidgetTest::sendKey(Qt::Key_Down);
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(s.rig.played.size(), 1);
        const PlayerScreenArgs& args = s.rig.played.first();
        QCOMPARE(args.title, QStringLiteral("Harbour Lights - Chapter 2"));
        QCOMPARE(args.url, s.rig.episodeUrl(1102));
        QCOMPARE(args.startIndex, 1);
        QCOMPARE(args.queue->size(), 4);
        QCOMPARE(args.queue->at(2).title, QStringLiteral("Harbour Lights - E3"));
        QCOMPARE(args.seriesId, 106);
        QCOMPARE(args.resumePositionMs, 0);

        // Up from the first row reaches the selected season's chip; Right then Enter picks season 2.
        WidgetTest::sendKey(Qt::Key_Up);
        WidgetTest::sendKey(Qt::Key_Up);
        QCOMPARE(focusedName(), QStringLiteral("season_Season 1"));
        WidgetTest::sendKey(Qt::Key_Right);
        WidgetTest::sendKey(Qt::Key_Return);
        QCOMPARE(*page->state().selectedSeason(), QStringLiteral("Season 2"));
        QCOMPARE(page->state().selectedEpisodes().size(), 2);

        // Back returns to the grid.
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_COMPARE(s.window.navigator().depth(), 1);
    }

    void recordEpisodeAndSeason()
    {
        Screens s;
        QVERIFY(s.open(QSize(1280, 800)));
        s.list->openSeries(makeSeries(106, "Harbour Lights", "1"));
        QTRY_VERIFY(s.details());
        SeriesDetailsScreen* page = s.details();
        QTRY_COMPARE(page->state().seasons().size(), 2);
        QVERIFY(s.downTo(QStringLiteral("episodeList")));

        // Right moves onto the record control; Enter asks for the consent, which "Cancel" refuses.
        WidgetTest::sendKey(Qt::Key_Right);
        QVERIFY(page->episodes()->controlFocused());
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("consentAgree"));
        WidgetTest::saveScreenshot(&s.window, QStringLiteral("series-details-consent-wide"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_COMPARE(s.window.navigator().depth(), 2);
        QVERIFY(!page->state().recordings().isRecording(s.rig.episodeUrl(1101)));
        QVERIFY(!s.rig.downloads.manager.isDownloadDisclaimerShown());

        // Again, agreeing: the episode records and ends saved.
        QTRY_COMPARE(focusedName(), QStringLiteral("episodeList"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("consentAgree"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(page->state().recordings().isRecording(s.rig.episodeUrl(1101))
            || page->state().recordings().isSaved(s.rig.episodeUrl(1101)));
        QVERIFY(s.rig.downloads.manager.isDownloadDisclaimerShown());
        QTRY_VERIFY_WITH_TIMEOUT(page->state().recordings().isSaved(s.rig.episodeUrl(1101)), 15000);
        QCOMPARE(page->episodes()->lookOf(0).trailing, EpisodeRowLook::Trailing::saved);

        // The season: three more start, and the snackbar counts them.
        waitForTask(page->state().recordSeason());
        QCOMPARE(s.window.snackbarText(), QStringLiteral("Started recording 3 episodes."));
        WidgetTest::saveScreenshot(&s.window, QStringLiteral("series-details-recording-wide"));
        QTRY_VERIFY_WITH_TIMEOUT(page->state().recordings().isSaved(s.rig.episodeUrl(1104)), 15000);
        waitForTask(page->state().recordSeason());
        QCOMPARE(
            s.window.snackbarText(), QStringLiteral("All episodes in this season are already saved or recording."));
    }

    // The same rule as the content page: when every episode left fails, the snackbar says why nothing started.
    void recordSeasonWhenEveryEpisodeFailsSaysWhy()
    {
        Screens s;
        s.rig.provider.answerSeriesInfo(107,
            R"({"info":{"name":"Northbound"},"episodes":{"1":[)"
            R"({"id":"2101","episode_num":1,"title":"One","container_extension":"m3u8"},)"
            R"({"id":"2102","episode_num":2,"title":"Two","container_extension":"m3u8"}]}})");
        s.rig.downloads.manager.markDownloadDisclaimerShown();
        QVERIFY(s.open(QSize(1280, 800)));
        s.list->openSeries(makeSeries(107, "Northbound", "1"));
        QTRY_VERIFY(s.details());
        SeriesDetailsScreen* page = s.details();
        QTRY_COMPARE(page->state().selectedEpisodes().size(), 2);
        waitForTask(page->state().recordSeason());
        QCOMPARE(s.window.snackbarText(),
            QStringLiteral("No episode of this season started recording: ") + DownloadManager::liveStreamMessage);
        QCOMPARE(s.rig.downloads.manager.jobCount(), 0);
        WidgetTest::saveScreenshot(&s.window, QStringLiteral("series-details-record-season-failed-wide"));
    }

    // A series as a real panel writes it: seasons numbered from 0 (a list of season lists), running times in
    // seconds, an episode without an extension. The page shows each season with its episodes and their running
    // times, and an episode plays from an address the server answers.
    void aSeriesAsPanelsWriteItShowsAndPlaysItsEpisodes()
    {
        Screens s;
        s.rig.provider.answerSeriesInfo(300,
            R"({"info":[],"episodes":[[{"id":"3001","episode_num":1,"title":"Prologue","season":0,)"
            R"("container_extension":"","info":{"duration_secs":"1500"}}],)"
            R"([{"id":"3101","episode_num":1,"title":"Arrival","season":"1","info":{"duration":2580,"plot":null}},)"
            R"({"id":"3102","episode_num":2,"title":"Storm","season":1,"container_extension":"mkv",)"
            R"("info":{"duration":"00:41:10"}}]]})");
        QVERIFY(s.open(QSize(1280, 720)));
        s.list->openSeries(makeSeries(300, "Desert Tales", "1", "7,5"));
        QTRY_VERIFY(s.details());
        SeriesDetailsScreen* page = s.details();
        QTRY_VERIFY_WITH_TIMEOUT(!page->state().loading(), 15000);
        QVERIFY(page->findChild<FocusableTile*>("season_Season 0"));
        QVERIFY(page->findChild<FocusableTile*>("season_Season 1"));
        QCOMPARE(page->state().selectedEpisodes().size(), 1);
        QCOMPARE(page->episodes()->lookOf(0).subtitle, QStringLiteral("00:25:00"));
        WidgetTest::saveScreenshot(&s.window, QStringLiteral("series-details-panel-shapes-wide"));
        QVERIFY(s.downTo(QStringLiteral("episodeList")));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(s.rig.played.size(), 1);
        QCOMPARE(s.rig.played.first().url, s.rig.provider.config().episodeStreamUrl(3001, QStringLiteral("mp4")));
        QVERIFY(s.rig.played.first().url.endsWith(QStringLiteral("/3001.mp4")));

        page->state().selectSeason(QStringLiteral("Season 1"));
        QTRY_COMPARE(page->state().selectedEpisodes().size(), 2);
        QTRY_COMPARE(page->episodes()->lookOf(0).subtitle, QStringLiteral("00:43:00"));
        QCOMPARE(page->episodes()->lookOf(1).subtitle, QStringLiteral("00:41:10"));
    }

    // A provider's release date in any of its usual forms shows as the year in the header.
    void theHeaderShowsTheYearOfAReleaseDate_data()
    {
        QTest::addColumn<QString>("releaseDate");
        QTest::addColumn<QString>("year");
        QTest::newRow("ISO date") << "2019-05-01"
                                  << "2019";
        QTest::newRow("with a time") << "2019-05-01 00:00:00"
                                     << "2019";
        QTest::newRow("day first") << "01/05/2019"
                                   << "2019";
        QTest::newRow("in words") << "May 1, 2019"
                                  << "2019";
        QTest::newRow("a year") << "1998"
                                << "1998";
        QTest::newRow("no year in it") << "soon"
                                       << "soon";
    }
    void theHeaderShowsTheYearOfAReleaseDate()
    {
        QFETCH(QString, releaseDate);
        Screens s;
        QVERIFY(s.open(QSize(1280, 720)));
        Series series = makeSeries(106, "Harbour Lights", "1", "8.1");
        series.releaseDate = releaseDate;
        s.list->openSeries(series);
        QTRY_VERIFY(s.details());
        QTRY_VERIFY_WITH_TIMEOUT(!s.details()->state().loading(), 15000);
        QTEST(s.details()->findChild<QLabel*>(QStringLiteral("seriesYear"))->text(), "year");
    }

    void failedSeriesInformationShowsNoSeasons()
    {
        Screens s;
        s.rig.provider.fail("get_series_info", 500);
        QVERIFY(s.open(QSize(800, 700)));
        s.list->openSeries(makeSeries(999, "Lost Signal", "1", "0"));
        QTRY_VERIFY(s.details());
        SeriesDetailsScreen* page = s.details();
        QTRY_VERIFY_WITH_TIMEOUT(!page->state().loading(), 15000);
        QVERIFY(page->state().seasons().isEmpty());
        QVERIFY(!page->findChild<TvButton*>("recordSeason")->isVisibleTo(page));
        WidgetTest::saveScreenshot(&s.window, QStringLiteral("series-details-failed-narrow"));
    }

    // A name long enough for the title's two lines: both show whole in the header, however narrow the window and
    // whichever way the page reads.
    void aLongTitleShowsBothItsLines_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::newRow("800x600") << QSize(800, 600) << QStringLiteral("en");
        QTest::newRow("800x600 Arabic") << QSize(800, 600) << QStringLiteral("ar");
        QTest::newRow("1280x720") << QSize(1280, 720) << QStringLiteral("en");
    }
    void aLongTitleShowsBothItsLines()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        Screens s;
        QVERIFY(s.open(size));
        const QString name = QStringLiteral("A Series With An Enormously Long Name That Wraps Somewhere");
        s.list->openSeries(makeSeries(106, name, "1", "8.1"));
        QTRY_VERIFY(s.details());
        QTRY_COMPARE(s.details()->state().seasons().size(), 2);
        auto* title = s.details()->findChild<QLabel*>(QStringLiteral("seriesTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), name);
        WidgetTest::saveScreenshot(&s.window,
            QStringLiteral("series-details-long-title-")
                + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        const QFontMetrics metrics(title->font());
        const QRect needed = metrics.boundingRect(title->contentsRect(), Qt::TextWordWrap, name);
        QVERIFY2(needed.height() > metrics.lineSpacing(), "the name fits one line: it tests nothing");
        QVERIFY2(title->contentsRect().height() >= needed.height(),
            qPrintable(QStringLiteral("%1 px shown of %2").arg(title->contentsRect().height()).arg(needed.height())));
        // Nothing below it is drawn over it: the rating row starts under its last line.
        auto* rating = s.details()->findChild<QLabel*>(QStringLiteral("seriesRating"));
        QVERIFY(rating);
        QVERIFY(
            rating->mapTo(s.details(), QPoint(0, 0)).y() >= title->mapTo(s.details(), QPoint(0, title->height())).y());
    }

    // A Latin name too long for a tile's two lines is cut at its own end: on an Arabic page too, the last line
    // ends in the ellipsis rather than starts with it. A name whose first line breaks early still shows the
    // ellipsis, rather than stopping at the end of the second line with the rest out of sight.
    void aLongNameEndsInItsEllipsis_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        const QString longName
            = QStringLiteral("A series whose name is long enough to need two lines and then a good deal more");
        const QString earlyBreak = QStringLiteral("A show with a remarkably long title for its tile");
        QTest::newRow("English") << QStringLiteral("en") << longName;
        QTest::newRow("Arabic") << QStringLiteral("ar") << longName;
        QTest::newRow("English, early break") << QStringLiteral("en") << earlyBreak;
        QTest::newRow("Arabic, early break") << QStringLiteral("ar") << earlyBreak;
    }

    void aLongNameEndsInItsEllipsis()
    {
        QFETCH(QString, language);
        QFETCH(QString, name);
        UiLocale::instance().set(QLocale(language));
        Screens s;
        QVERIFY(s.open(QSize(1280, 720)));
        SeriesGridView* grid = s.list->grid();
        grid->setSeries({ makeSeries(106, name, "1", "0") });
        QTRY_COMPARE(grid->model()->rowCount(), 1);
        const QImage shot = grid->viewport()->grab().toImage();
        const QRect item = grid->visualRect(grid->model()->index(0, 0));
        const QColor background = shot.pixelColor(item.center().x(), item.bottom());
        // The name's last line, and how tall its leftmost glyph stands: a letter, not the low dots of an ellipsis.
        const TextInk::LastLine line = TextInk::lastLine(shot, item, background);
        QVERIFY(line.found);
        WidgetTest::saveScreenshot(&s.window,
            QStringLiteral("series-long-name-")
                + QString::fromLatin1(QTest::currentDataTag())
                      .replace(QLatin1String(", "), QLatin1String("-"))
                      .replace(QLatin1Char(' '), QLatin1Char('-')));
        QVERIFY2(line.leftGlyphHeight() >= 4,
            qPrintable(QStringLiteral("%1..%2").arg(line.leftGlyphTop).arg(line.leftGlyphBottom)));
        // And it does end in one: its rightmost mark is a low dot, not a letter of a line cut short.
        int dotTop = line.bottom;
        int dotBottom = line.top;
        for (int x = line.rightmostInk; x > item.left(); --x) {
            bool ink = false;
            for (int y = line.top; y <= line.bottom; ++y) {
                const QColor c = shot.pixelColor(x, y);
                if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green())
                        + qAbs(c.blue() - background.blue())
                    > 90) {
                    ink = true;
                    dotTop = std::min(dotTop, y);
                    dotBottom = std::max(dotBottom, y);
                }
            }
            if (!ink)
                break;
        }
        QVERIFY2(dotBottom - dotTop + 1 <= 3, qPrintable(QStringLiteral("%1..%2").arg(dotTop).arg(dotBottom)));
    }

    // A name of two lines shows both whole inside its tile: the second line keeps the tails of its "g"s and "y"s,
    // standing as tall as the first (every word has a letter above the line and one below it).
    void aTwoLineNameKeepsItsDescenders_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Arabic") << QStringLiteral("ar");
    }

    void aTwoLineNameKeepsItsDescenders()
    {
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        Screens s;
        QVERIFY(s.open(QSize(1280, 720)));
        SeriesGridView* grid = s.list->grid();
        grid->setSeries({ makeSeries(106, "Highgate nights glowing bright", "1", "0") });
        QTRY_COMPARE(grid->model()->rowCount(), 1);
        const QImage shot = grid->viewport()->grab().toImage();
        const QRect item = grid->visualRect(grid->model()->index(0, 0));
        const QColor background = shot.pixelColor(item.center().x(), item.bottom());
        const TextInk::LastLine second = TextInk::lastLine(shot, item, background);
        QVERIFY(second.found);
        const TextInk::LastLine first
            = TextInk::lastLine(shot, QRect(item.topLeft(), QPoint(item.right(), second.top - 1)), background);
        QVERIFY(first.found);
        WidgetTest::saveScreenshot(&s.window, QStringLiteral("series-two-line-name-") + language);
        const QString seen = QStringLiteral("lines %1-%2 and %3-%4 in a tile ending at %5")
                                 .arg(first.top)
                                 .arg(first.bottom)
                                 .arg(second.top)
                                 .arg(second.bottom)
                                 .arg(item.bottom());
        QVERIFY2(second.height() >= first.height(), qPrintable(seen));
        QVERIFY2(second.bottom < item.bottom() - 1, qPrintable(seen));
    }

    // Back sits at the top on the side the page starts from, as on every other page: the top left, and the top
    // right on an Arabic page; it stays there when the window is resized.
    void backSitsAtTheTopOfTheReadingSide_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Arabic") << QStringLiteral("ar");
    }
    void backSitsAtTheTopOfTheReadingSide()
    {
        QFETCH(QString, language);
        const bool rtl = language == QLatin1String("ar");
        UiLocale::instance().set(QLocale(language));
        Screens s;
        QVERIFY(s.open(QSize(1280, 720)));
        s.list->openSeries(makeSeries(106, "Harbour Lights", "1", "8.1"));
        QTRY_VERIFY(s.details());
        SeriesDetailsScreen* page = s.details();
        QTRY_COMPARE(page->state().seasons().size(), 2);
        QCOMPARE(focusedName(), QStringLiteral("back"));
        for (const QSize size : { QSize(1280, 720), QSize(800, 600), QSize(1920, 1080) }) {
            s.window.resize(size);
            QTRY_COMPARE(page->size(), size);
            auto* back = page->findChild<QWidget*>(QStringLiteral("back"));
            QVERIFY(back && back->isVisible());
            const QRect onPage(back->mapTo(page, QPoint(0, 0)), back->size());
            const QString seen = QStringLiteral("%1 at %2,%3 on a page %4 wide")
                                     .arg(language)
                                     .arg(onPage.x())
                                     .arg(onPage.y())
                                     .arg(page->width());
            QVERIFY2(onPage.top() < page->height() / 8, qPrintable(seen));
            if (rtl)
                QVERIFY2(onPage.left() > page->width() * 3 / 4, qPrintable(seen));
            else
                QVERIFY2(onPage.right() < page->width() / 4, qPrintable(seen));
            WidgetTest::saveScreenshot(&s.window,
                QStringLiteral("series-details-back-%1-%2x%3").arg(language).arg(size.width()).arg(size.height()));
        }
    }

    void narrowAndArabic()
    {
        UiLocale::instance().set(QLocale(QStringLiteral("ar")));
        Screens s;
        QVERIFY(s.open(QSize(800, 700)));
        QCOMPARE(s.list->grid()->columns(), 2);
        QCOMPARE(s.list->searchField()->placeholderText(), QStringLiteral("بحث..."));
        QTRY_COMPARE(focusedName(), QStringLiteral("category___all__"));
        WidgetTest::saveScreenshot(&s.window, QStringLiteral("series-list-narrow-ar"));
        s.list->openSeries(makeSeries(106, "Harbour Lights", "1", "8.1"));
        QTRY_VERIFY(s.details());
        QTRY_COMPARE(s.details()->state().seasons().size(), 2);
        QVERIFY(s.downTo(QStringLiteral("episodeList")));
        WidgetTest::saveScreenshot(&s.window, QStringLiteral("series-details-narrow-ar"));
        s.window.resize(1280, 800);
        QTRY_COMPARE(s.details()->height(), 800);
        WidgetTest::saveScreenshot(&s.window, QStringLiteral("series-details-wide-ar"));
    }
};

QTEST_MAIN(SeriesScreensTest)
#include "tst_SeriesScreens.moc"
