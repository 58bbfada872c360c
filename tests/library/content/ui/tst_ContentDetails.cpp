// The content details page over a loopback provider, a real catalog database, a real download manager and our
// enrichment service on loopback: a Continue Watching episode resolves to its catalog series (a renumbered stored
// id is rejected by name), the watched and current episodes show, an episode plays with its season queued and its
// resume point; the advisory row and sheet; a movie's synopsis and cast; recording an episode after the one-time
// consent and its recording menu, recording a season, removing the item from the watch history; and the failure
// paths, each with its text and no hang. Screenshots wide and narrow, in English and Arabic.

#include "enrichment/EnrichmentTestSupport.h"
#include "library/SeriesRig.h"
#include "library/content/ContentDetailsServices.h"

#include "core/i18n/UiLocale.h"
#include "core/log/AppLog.h"
#include "core/ui/AppStyles.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/window/AppWindow.h"
#include "downloads/engine/DownloadManager.h"
#include "downloads/records/DownloadId.h"
#include "enrichment/ui/AdvisoryRow.h"
#include "library/content/ui/ContentDetailsScreen.h"
#include "library/series/ui/EpisodeListView.h"
#include "support/LoadedMachine.h"
#include "support/PaintedArtworkLoader.h"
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

struct Details
{
    SeriesRig rig;
    EnrichmentFixture enrichment;
    AppWindow window;
    ContentDetailsScreen* page = nullptr;
    QCoro::Task<> pushing;

    Details()
    {
        rig.fillCatalog({ makeCategory("1", "Drama") },
            { makeSeries(106, "Harbour Lights", "1", "8.1"), makeSeries(999, "Mid Laughs", "1", "6") });
        rig.provider.answerSeriesInfo(106, seriesInfoJson({ 4, 2 }));
        window.navigator().replaceBase(new QWidget);
    }

    ContentDetailsScreen::Services services() { return contentDetailsServices(rig, *enrichment.enrichment); }

    bool open(ContentDetailsArgs args, QSize size)
    {
        args.client = rig.client;
        args.config = rig.provider.config();
        page = new ContentDetailsScreen(std::move(args), services());
        pushing = [](Details* self) -> QCoro::Task<> { co_await self->window.navigator().push(self->page); }(this);
        return WidgetTest::showAndActivate(&window, size);
    }

    bool loaded(int timeoutMs = LoadedMachine::waitMs)
    {
        return QTest::qWaitFor([this] { return !page->state().loading(); }, timeoutMs);
    }

    // Season 1 of the show has four episodes, 1101 to 1104. Episode 1101 comes at once; every other one
    // trickles for many seconds, so its recording is still running while the test looks at it.
    void serveEpisodes()
    {
        rig.provider.server().setHandler(QStringLiteral("/series/*"), [](const RecordedRequest& request) {
            ScriptedAnswer answer;
            answer.contentType = "video/mp4";
            answer.honourRange = true;
            if (request.path.endsWith(QLatin1String("/1101.mp4"))) {
                answer.body = sourceBytes(64 * 1024);
            } else {
                answer.body = sourceBytes(8 * 1024 * 1024);
                answer.trickleBytes = 64 * 1024;
                answer.trickleIntervalMs = 100;
            }
            return answer;
        });
    }

    // Every snackbar the window shows, in order.
    QStringList snackbars;
    void recordSnackbars()
    {
        QObject::connect(
            &window, &AppWindow::snackbarShown, &window, [this](const QString& text, int) { snackbars.append(text); });
    }

    bool focusEpisodes()
    {
        for (int i = 0; i < 8 && focusedName() != QStringLiteral("episodeList"); ++i)
            WidgetTest::sendKey(Qt::Key_Right);
        return focusedName() == QStringLiteral("episodeList");
    }

    QStringList texts(const QWidget* root) const
    {
        QStringList all;
        for (QLabel* label : root->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                all.append(label->text());
        }
        return all;
    }

    QStringList texts() const { return WidgetTest::shownTexts(page); }

    ContentDetailsArgs continueWatching()
    {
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

class ContentDetailsTest : public QObject
{
    Q_OBJECT

private:
    // Posters, covers and cast pictures are painted here: nothing reaches past the loopback.
    PaintedArtwork m_artwork;

private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }
    void cleanup() { UiLocale::instance().set(QLocale(QStringLiteral("en"))); }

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
        QCOMPARE(*state.watchedEpisodeId(), QStringLiteral("1102"));

        // The wide layout: Play has the focus and reads the resume point; the rows show watched and current.
        QVERIFY(d.page->isWideLayout());
        QTRY_COMPARE(focusedName(), QStringLiteral("play"));
        QCOMPARE(d.page->playButton()->text(), QStringLiteral("Continue 20m"));
        EpisodeListView* rows = d.page->episodes();
        QVERIFY(rows->lookOf(0).watched);
        QVERIFY(rows->lookOf(1).current);
        QVERIFY(rows->lookOf(1).nowBadge);
        QCOMPARE(rows->lookOf(1).watchBar, 1'200'000.0 / 2'600'000.0);
        // A provider title that neither names the show nor has a " - " part reads by its number on this page.
        QCOMPARE(rows->lookOf(1).title, QStringLiteral("Episode 2"));

        // The enrichment's series and its advisory, once they arrive.
        QTRY_VERIFY(state.enriched());
        QCOMPARE(state.enriched()->title, QStringLiteral("Harbour Lights"));
        QTRY_VERIFY(state.advisory());
        const QStringList chips = d.page->advisoryRow()->labels();
        QCOMPARE(chips.value(0), QStringLiteral("TV-MA"));
        QVERIFY(chips.contains(QStringLiteral("Violence")));
        QVERIFY(chips.contains(QStringLiteral("Flashing Lights")));
        WidgetTest::saveScreenshot(&d.window, QStringLiteral("content-details-series-wide"));

        // Down reaches the episodes; the first one plays with the season queued and its own resume point.
        for (int i = 0; i < 8 && focusedName() != QStringLiteral("episodeList"); ++i)
            WidgetTest::sendKey(Qt::Key_Right);
        QCOMPARE(focusedName(), QStringLiteral("episodeList"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(d.rig.played.size(), 1);
        const PlayerScreenArgs& args = d.rig.played.first();
        QCOMPARE(args.title, QStringLiteral("Harbour Lights - E1 Episode 1"));
        QCOMPARE(args.queue->size(), 4);
        QCOMPARE(args.startIndex, 0);
        QCOMPARE(args.resumePositionMs, 2'500'000);
        QCOMPARE(args.seriesId, 106);
        QCOMPARE(args.queue->at(3).title, QStringLiteral("Harbour Lights - E4 Episode 4"));

        // The advisory row opens the sheet.
        d.page->advisoryRow()->tile()->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(d.window.findChild<QWidget*>("advisorySheet"));
        QWidget* sheet = d.window.findChild<QWidget*>("advisorySheet");
        QStringList sheetTexts;
        for (QLabel* label : sheet->findChildren<QLabel*>())
            sheetTexts.append(label->text());
        QVERIFY(sheetTexts.contains(QStringLiteral("Content Advisory")));
        QVERIFY(sheetTexts.contains(QStringLiteral("🩸  Violence")));
        QVERIFY(sheetTexts.contains(QStringLiteral("15 reports")));
        WidgetTest::saveScreenshot(&d.window, QStringLiteral("content-details-advisory-sheet-wide"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!d.window.findChild<QWidget*>("advisorySheet"));
    }

    void narrowLayoutInArabic()
    {
        UiLocale::instance().set(QLocale(QStringLiteral("ar")));
        Details d;
        QVERIFY(d.open(d.continueWatching(), QSize(800, 900)));
        QVERIFY(d.loaded());
        QVERIFY(!d.page->isWideLayout());
        QCOMPARE(d.page->playButton()->text(), QStringLiteral("Continue from 20m"));
        QTRY_VERIFY(d.page->state().advisory());
        QVERIFY(d.page->findChild<QWidget*>("recordSeason")->isVisibleTo(d.page));
        WidgetTest::saveScreenshot(&d.window, QStringLiteral("content-details-series-narrow-ar"));
        // 801 px is wide again, with the state kept.
        d.window.resize(801, 900);
        QTRY_VERIFY(d.page->isWideLayout());
        QCOMPARE(d.page->state().seasons().size(), 2);
        WidgetTest::saveScreenshot(&d.window, QStringLiteral("content-details-series-wide-ar"));
    }

    // Up from the first episode leaves the list for the chip of the season it shows, in either layout and
    // direction: the focus is never held in the episodes.
    void upFromTheFirstEpisodeReachesItsSeasonChip_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("language");
        QTest::newRow("wide, en") << QSize(1280, 800) << QStringLiteral("en");
        QTest::newRow("narrow, en") << QSize(800, 900) << QStringLiteral("en");
        QTest::newRow("narrow, ar") << QSize(800, 900) << QStringLiteral("ar");
    }

    void upFromTheFirstEpisodeReachesItsSeasonChip()
    {
        QFETCH(QSize, size);
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        Details d;
        QVERIFY(d.open(d.continueWatching(), size));
        QVERIFY(d.loaded());
        EpisodeListView* rows = d.page->episodes();
        QVERIFY(rows && rows->isVisible());
        rows->setFocus();
        rows->setCurrentIndex(rows->model()->index(0, 0));
        QTRY_COMPARE(focusedName(), QStringLiteral("episodeList"));
        WidgetTest::sendKey(Qt::Key_Up);
        WidgetTest::saveScreenshot(&d.window,
            QStringLiteral("content-details-up-from-episodes-%1x%2-%3")
                .arg(size.width())
                .arg(size.height())
                .arg(language));
        QCOMPARE(focusedName(), QStringLiteral("season_") + *d.page->state().selectedSeason());
    }

    void movieShowsSynopsisAndCast()
    {
        Details d;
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
        QCOMPARE(d.page->playButton()->text(), QStringLiteral("Play"));
        WidgetTest::saveScreenshot(&d.window, QStringLiteral("content-details-movie-wide"));
        d.window.resize(800, 900);
        QTRY_VERIFY(!d.page->isWideLayout());
        WidgetTest::saveScreenshot(&d.window, QStringLiteral("content-details-movie-narrow"));
    }

    // An episode row's record control by keyboard: the one-time "Local Recording" consent (Back refuses it and
    // nothing is recorded), the recording with its progress, then the recording menu: Pause keeps the row's
    // progress, "Restart from beginning" runs the download again, "Cancel recording" takes the progress away at
    // once.
    void anEpisodeRecordsAfterTheConsentAndItsMenuControlsTheRecording()
    {
        Details d;
        d.serveEpisodes();
        ContentDetailsArgs args;
        args.title = QStringLiteral("Harbour Lights");
        args.seriesId = 106;
        QVERIFY(d.open(args, QSize(1280, 800)));
        QVERIFY(d.loaded());
        QTRY_COMPARE(focusedName(), QStringLiteral("play"));
        QVERIFY(d.focusEpisodes());
        EpisodeListView* rows = d.page->episodes();
        EpisodeRecordings& recordings = d.page->state().recordings();
        DownloadManager& manager = d.rig.downloads.manager;
        // The second row: its episode trickles in.
        const QString url = d.rig.episodeUrl(1102);
        const QString id = downloadIdForUrl(url);
        WidgetTest::sendKey(Qt::Key_Down);
        WidgetTest::sendKey(Qt::Key_Right);
        QVERIFY(rows->controlFocused());
        QCOMPARE(rows->lookOf(1).trailing, EpisodeRowLook::Trailing::record);

        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("consentAgree"));
        QWidget* consent = d.window.findChild<QWidget*>(QStringLiteral("recordingConsent"));
        QVERIFY(consent);
        QVERIFY(d.texts(consent).contains(QStringLiteral("Local Recording")));
        WidgetTest::saveScreenshot(&d.window, QStringLiteral("content-details-consent-wide"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!d.window.findChild<QWidget*>(QStringLiteral("recordingConsent")));
        QVERIFY(!recordings.isRecording(url));
        QVERIFY(!manager.isDownloadDisclaimerShown());
        QCOMPARE(manager.jobCount(), 0);
        QVERIFY(d.rig.downloads.events.isEmpty());

        // Again, agreeing: the episode records, its row shows the progress.
        QTRY_COMPARE(focusedName(), QStringLiteral("episodeList"));
        QVERIFY(rows->controlFocused());
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("consentAgree"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(recordings.fraction(url) > 0, 15000);
        QVERIFY(manager.isDownloadDisclaimerShown());
        QCOMPARE(rows->lookOf(1).trailing, EpisodeRowLook::Trailing::recording);
        QVERIFY(rows->lookOf(1).progressText.endsWith(u'%'));

        // Enter on the progress opens the recording menu, Pause first.
        QTRY_COMPARE(focusedName(), QStringLiteral("episodeList"));
        QVERIFY(rows->controlFocused());
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("menu_pause"));
        QWidget* menu = d.window.findChild<QWidget*>(QStringLiteral("recordingMenu"));
        QVERIFY(menu);
        QStringList entries;
        for (TvButton* entry : menu->findChildren<TvButton*>())
            entries.append(entry->text());
        QCOMPARE(entries, (QStringList { "Pause", "Restart from beginning", "Cancel recording" }));
        WidgetTest::saveScreenshot(&d.window, QStringLiteral("content-details-recording-menu-wide"));
        const auto pausedEvent = [&] {
            for (const DownloadProgress& event : std::as_const(d.rig.downloads.events)) {
                if (event.id == id && event.paused)
                    return true;
            }
            return false;
        };
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(pausedEvent());
        QTRY_COMPARE(manager.jobCount(), 0);
        // Paused: the row keeps its progress and its menu.
        QVERIFY(recordings.isRecording(url));
        QCOMPARE(rows->lookOf(1).trailing, EpisodeRowLook::Trailing::recording);

        // Restart from beginning: the download is queued anew and asks for the episode from its first byte.
        QTRY_COMPARE(focusedName(), QStringLiteral("episodeList"));
        const int asked = d.rig.provider.server().requestCount(QUrl(url).path());
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("menu_pause"));
        WidgetTest::sendKey(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("menu_restart"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(manager.jobCount(), 1);
        QTRY_VERIFY(d.rig.provider.server().requestCount(QUrl(url).path()) > asked);
        QVERIFY(recordings.isRecording(url));

        // Cancel recording: the row's progress goes at once.
        QTRY_COMPARE(focusedName(), QStringLiteral("episodeList"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(focusedName(), QStringLiteral("menu_pause"));
        WidgetTest::sendKey(Qt::Key_Down);
        WidgetTest::sendKey(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("menu_cancel"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!recordings.isRecording(url));
        QCOMPARE(rows->lookOf(1).trailing, EpisodeRowLook::Trailing::record);
        QCOMPARE(rows->lookOf(1).progressText, QString());
        QTRY_COMPARE(manager.jobCount(), 0);
    }

    // "Record season" (narrow layout): a refused consent asks once and ends the walk without a message; agreed,
    // the saved episode is left out, the one the recorder refuses (a live playlist) shows its error and is not
    // counted, and the snackbar counts the recordings that started.
    void recordSeasonCountsTheRecordingsThatStarted()
    {
        Details d;
        d.serveEpisodes();
        d.recordSnackbars();
        // Season 1: episode 1103 is a live playlist, which the recorder refuses.
        d.rig.provider.answerSeriesInfo(106,
            R"({"info":{"name":"Harbour Lights"},"episodes":{"1":[)"
            R"({"id":"1101","episode_num":1,"title":"Chapter 1","container_extension":"mp4"},)"
            R"({"id":"1102","episode_num":2,"title":"Chapter 2","container_extension":"mp4"},)"
            R"({"id":"1103","episode_num":3,"title":"Chapter 3","container_extension":"m3u8"},)"
            R"({"id":"1104","episode_num":4,"title":"Chapter 4","container_extension":"mp4"}]}})");
        DownloadManager& manager = d.rig.downloads.manager;
        // Episode 1 was saved before.
        const QString saved = d.rig.episodeUrl(1101);
        QVERIFY(d.rig.downloads.waitForEnd(d.rig.downloads.enqueue(saved)));
        QVERIFY(d.rig.downloads.endOf(downloadIdForUrl(saved))->done);
        ContentDetailsArgs args;
        args.title = QStringLiteral("Harbour Lights");
        args.seriesId = 106;
        QVERIFY(d.open(args, QSize(800, 900)));
        QVERIFY(d.loaded());
        QVERIFY(!d.page->isWideLayout());
        EpisodeListView* rows = d.page->episodes();
        QTRY_COMPARE(rows->lookOf(0).trailing, EpisodeRowLook::Trailing::saved);
        auto* recordSeason = d.page->findChild<TvButton*>(QStringLiteral("recordSeason"));
        QVERIFY(recordSeason && recordSeason->isVisibleTo(d.page));

        // Refused: one consent, then nothing: no recording, no message.
        QTest::mouseClick(recordSeason, Qt::LeftButton);
        QTRY_COMPARE(focusedName(), QStringLiteral("consentAgree"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!d.window.findChild<QWidget*>(QStringLiteral("recordingConsent")));
        QTest::qWait(200);
        QVERIFY(!d.window.findChild<QWidget*>(QStringLiteral("recordingConsent")));
        QCOMPARE(manager.jobCount(), 0);
        QVERIFY(d.snackbars.isEmpty());

        // Agreed: 1102 and 1104 start, 1103 is refused with the recorder's own words, 1101 stays saved.
        QTest::mouseClick(recordSeason, Qt::LeftButton);
        QTRY_COMPARE(focusedName(), QStringLiteral("consentAgree"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(d.snackbars.value(d.snackbars.size() - 1), QStringLiteral("Started recording 2 episodes."));
        QCOMPARE(d.snackbars,
            (QStringList { QStringLiteral("Exception: ") + DownloadManager::liveStreamMessage,
                QStringLiteral("Started recording 2 episodes.") }));
        EpisodeRecordings& recordings = d.page->state().recordings();
        QVERIFY(recordings.isRecording(d.rig.episodeUrl(1102)));
        QVERIFY(!recordings.isRecording(d.rig.provider.config().episodeStreamUrl(1103, QStringLiteral("m3u8"))));
        QVERIFY(recordings.isRecording(d.rig.episodeUrl(1104)));
        QVERIFY(recordings.isSaved(saved));
        QCOMPARE(rows->lookOf(0).trailing, EpisodeRowLook::Trailing::saved);
        QCOMPARE(rows->lookOf(1).trailing, EpisodeRowLook::Trailing::recording);
        QCOMPARE(rows->lookOf(2).trailing, EpisodeRowLook::Trailing::record);
        QTRY_VERIFY_WITH_TIMEOUT(recordings.fraction(d.rig.episodeUrl(1102)) > 0, 15000);
        WidgetTest::saveScreenshot(&d.window, QStringLiteral("content-details-record-season-narrow"));
    }

    // "Record season" where every episode left fails (live playlists the recorder refuses), one being saved
    // already: the last message says why nothing started, never that everything is saved or recording.
    void recordSeasonWhenEveryEpisodeFailsSaysWhy()
    {
        Details d;
        d.serveEpisodes();
        d.recordSnackbars();
        d.rig.provider.answerSeriesInfo(106,
            R"({"info":{"name":"Harbour Lights"},"episodes":{"1":[)"
            R"({"id":"1101","episode_num":1,"title":"Chapter 1","container_extension":"mp4"},)"
            R"({"id":"1102","episode_num":2,"title":"Chapter 2","container_extension":"m3u8"},)"
            R"({"id":"1103","episode_num":3,"title":"Chapter 3","container_extension":"m3u8"}]}})");
        DownloadManager& manager = d.rig.downloads.manager;
        const QString saved = d.rig.episodeUrl(1101);
        QVERIFY(d.rig.downloads.waitForEnd(d.rig.downloads.enqueue(saved)));
        manager.markDownloadDisclaimerShown();
        ContentDetailsArgs args;
        args.title = QStringLiteral("Harbour Lights");
        args.seriesId = 106;
        QVERIFY(d.open(args, QSize(800, 900)));
        QVERIFY(d.loaded());
        QTRY_COMPARE(d.page->episodes()->lookOf(0).trailing, EpisodeRowLook::Trailing::saved);
        auto* recordSeason = d.page->findChild<TvButton*>(QStringLiteral("recordSeason"));
        QVERIFY(recordSeason && recordSeason->isVisibleTo(d.page));

        QTest::mouseClick(recordSeason, Qt::LeftButton);
        const QString why
            = QStringLiteral("No episode of this season started recording: ") + DownloadManager::liveStreamMessage;
        QTRY_COMPARE(d.snackbars.value(d.snackbars.size() - 1), why);
        const QString refused = QStringLiteral("Exception: ") + DownloadManager::liveStreamMessage;
        QCOMPARE(d.snackbars, (QStringList { refused, refused, why }));
        QCOMPARE(manager.jobCount(), 0);
        WidgetTest::saveScreenshot(&d.window, QStringLiteral("content-details-record-season-failed-narrow"));
    }

    // "Remove from History" (wide layout, below Play): the entry of the page's address leaves the watch history,
    // the other entries stay, and the page closes.
    void removeFromHistoryForgetsTheEntryAndCloses()
    {
        Details d;
        QVERIFY(d.open(d.continueWatching(), QSize(1280, 800)));
        QVERIFY(d.loaded());
        QTRY_COMPARE(focusedName(), QStringLiteral("play"));
        WidgetTest::sendKey(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("removeFromHistory"));
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_COMPARE(d.window.navigator().depth(), 1);
        QTRY_VERIFY(d.pushing.isReady());
        const QList<WatchHistoryEntry> left = d.rig.history.loadAll();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().url, d.rig.episodeUrl(1101));
    }

    void failurePaths_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("enrichment unreachable") << "unreachable";
        QTest::newRow("advisory unknown") << "unknown";
        QTest::newRow("series without episodes") << "empty";
        QTest::newRow("provider error on the season list") << "provider";
    }
    void failurePaths()
    {
        QFETCH(QString, kind);
        Details d;
        ContentDetailsArgs args;
        if (kind == "unreachable") {
            d.enrichment.enrichment = d.enrichment.makeApp(
                EnrichmentConfig::fromValues(QStringLiteral("http://127.0.0.1:1"), testSigningKey));
            args.title = QStringLiteral("Heat");
            args.streamUrl = d.rig.provider.config().movieStreamUrl(77, QStringLiteral("mkv"));
        } else if (kind == "unknown") {
            args.title = QStringLiteral("Zzyzx Road");
            args.streamUrl = d.rig.provider.config().movieStreamUrl(78, QStringLiteral("mp4"));
        } else {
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
        QVERIFY(d.loaded(30000));
        if (kind == "unreachable") {
            QVERIFY(!d.page->state().enriched());
            QTRY_COMPARE(d.page->advisoryRow()->note(), QStringLiteral("Content rating unavailable"));
        } else if (kind == "unknown") {
            QTRY_VERIFY(d.page->state().advisory());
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
            waitForTask(d.page->state().retryLoad());
            QCOMPARE(d.page->state().seasons().size(), 1);
            QVERIFY(!d.page->state().loadFailed());
        }
    }
};

QTEST_MAIN(ContentDetailsTest)
#include "tst_ContentDetails.moc"
