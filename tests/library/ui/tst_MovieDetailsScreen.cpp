// The movie details dialog over the Movies tab: the enrichment shown and its absence, the probed languages, Play,
// and Record through a real download manager against a loopback provider (the one-time consent, a refusal shown
// with its text, a download followed to "Saved"). Screenshots at 801 and 800 pixels, in English and Arabic.
#include "core/i18n/UiLocale.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/Navigator.h"
#include "core/ui/window/Snackbar.h"
#include "core/ui/window/WideLayout.h"
#include "downloads/DownloadRig.h"
#include "enrichment/EnrichmentServices.h"
#include "enrichment/ui/AdvisoryPanel.h"
#include "library/details/MovieDetailsTexts.h"
#include "library/ui/MovieDetailsScreen.h"
#include "platform/AppException.h"
#include "support/WidgetTestHelpers.h"

#include <QApplication>
#include <QCoroSignal>
#include <QLabel>
#include <QtTest>

namespace {

// Each test scripts a Fixture, which is both the enrichment service and the language prober, then
// calls open() to lay a details dialog over an empty page in a real window. The dialog reads its
// answers through coroutines, so tests set the fixture's fields before open() and wait with QTRY
// macros for the first text that proves an answer has arrived. Downloads go through the rig's
// manager and its local server, or through a manager that holds back its record list so that an
// event can overtake it. The language is process-wide and is put back to English after each test.
const QString mediaFile = QStringLiteral(KELVORA_TEST_MEDIA_DIR "/movie.mkv");

// The values sit on the edges of the formatting: 7.84 shows as 7.8, 999,999 votes as 1000.0K, 61
// minutes as "1h 1m", and the fourth genre is dropped from the header. A caller sets the number of
// actors to test the limit of the cast list.
EnrichedTitle enrichedHarbor(int castCount)
{
    EnrichedTitle title;
    title.id = QStringLiteral("tt0000042");
    title.title = QStringLiteral("Harbor Lights");
    title.year = 1994;
    title.rating = 7.84;
    title.voteCount = 999'999;
    title.overview = QStringLiteral("A lighthouse keeper finds a message that changes the town's winter.");
    title.genres
        = { QStringLiteral("Drama"), QStringLiteral("Mystery"), QStringLiteral("Romance"), QStringLiteral("History") };
    title.runtimeSeconds = 61 * 60;
    title.director = QStringLiteral("Ada Lindqvist");
    title.certification = QStringLiteral("PG-13");
    for (int i = 0; i < castCount; ++i)
        title.cast.append(
            CastMember { QStringLiteral("Actor %1").arg(i + 1), QStringLiteral("Role %1").arg(i + 1), {} });
    return title;
}

// The name carries a language prefix and two suffixes, which the dialog turns into badges while
// still showing the name whole. The rating is text, as a provider writes it, and is what the
// dialog falls back on when there is no enrichment.
Movie harborMovie()
{
    Movie movie;
    movie.streamId = 42;
    movie.name = QStringLiteral("EN - Harbor Lights VOSTFR MULTI");
    movie.rating = QStringLiteral("7.5");
    return movie;
}

// A download manager whose record list arrives only when the test releases it, as from a slow store.
class HeldRecordsManager : public DownloadManager
{
    Q_OBJECT
public:
    // A second manager over the rig's own records and HTTP client, beside rig.manager. Its last
    // argument answers true at once, whatever rig.online says.
    explicit HeldRecordsManager(DownloadRig& rig)
        : DownloadManager(
            rig.records, rig.http, Clock::system(), nullptr, []() -> QCoro::Task<bool> { co_return true; })
    {
    }

    // Suspends the caller until released() is emitted, then reads the list through the base class.
    // Several calls may wait together, and one emission wakes them all.
    QCoro::Task<QList<DownloadRecord>> loadRecords() override
    {
        // Counted before the suspension, so a test can wait for 1 and know that the dialog is
        // inside its read. An emission made earlier would find nobody listening, and the call
        // would then wait for the next one. The count falls again before the base read starts: 0
        // means released, not that the records are in.
        ++waiting;
        co_await qCoro(this, &HeldRecordsManager::released);
        --waiting;
        QCoro::Task<QList<DownloadRecord>> reading = DownloadManager::loadRecords();
        co_return co_await std::move(reading);
    }

    int waiting = 0;

Q_SIGNALS:
    void released();
};

// The details dialog in a window, with scripted enrichment, languages and advisory.
struct Fixture : EnrichmentServices, LanguageProber
{
    // Members are destroyed in reverse order, so the window goes before the rig whose manager the
    // dialog was given. Keep the rig declared first.
    DownloadRig rig;
    // The manager open() hands to the dialog. A test that needs another one must replace the
    // pointer before calling open().
    DownloadManager* downloads = &rig.manager;
    AppWindow window;
    // Left empty, this means the service found nothing, which is a different answer from a title
    // with blank fields.
    std::optional<EnrichedTitle> enrichment;
    // Empty means the probe learned nothing, and the dialog shows no language line. A value with
    // an empty subtitle list is shown as "no subtitles".
    std::optional<StreamLanguages> languages;
    bool probeFails = false;
    ContentWarningSettings warnings;
    std::optional<ContentAdvisory> advisory;
    QStringList advisoryAsked; // "<imdb id>|<title>|<tmdb id>" per fetch
    int played = 0;
    MovieDetailsScreen* dialog = nullptr;
    QCoro::Task<> showing;

    // The dialog needs a page to lie over; a bare widget stands where the Movies tab would be.
    Fixture() { window.navigator().replaceBase(new QWidget); }

    // Answers without suspending. Returning the member as const copies it, so a second request
    // gets the same answer instead of a moved-from one.
    QCoro::Task<std::optional<EnrichedTitle>> enrichMovie(QString, QString) override
    {
        co_return std::as_const(enrichment);
    }
    QCoro::Task<std::optional<ContentAdvisory>> fetchAdvisory(
        std::optional<QString> id, QString title, qint64 tmdbId) override
    {
        // Noted before the answer is given, so a fetch counts even when no advisory is scripted. A
        // missing id is written "none", which keeps the three parts in their places.
        advisoryAsked.append(id.value_or(QStringLiteral("none")) + u'|' + title + u'|' + QString::number(tmdbId));
        co_return std::as_const(advisory);
    }
    QCoro::Task<std::optional<StreamLanguages>> probeStreamLanguages(QString) override
    {
        // Thrown inside a coroutine, the exception is kept in the task and comes out where the
        // dialog awaits it, not at the call itself.
        if (probeFails)
            throw AppException(QStringLiteral("the probe broke"));
        co_return std::as_const(languages);
    }

    // Builds the dialog and starts showing it, then returns without waiting for enrichment,
    // languages or records. The caller passes the layout in, since the dialog is told whether it
    // is wide rather than measuring the window; both poster sizes keep the proportion 2:3.
    void open(bool wide, const QString& url)
    {
        MovieDetailsScreen::Args args;
        args.movie = harborMovie();
        args.wide = wide;
        args.posterWidth = wide ? 120 : 80;
        args.posterHeight = wide ? 180 : 120;
        args.onPlay = [this] { ++played; };
        args.streamUrl = url;
        MovieDetailsState::Services services;
        services.enrichment = this;
        services.languages = this;
        services.downloads = downloads;
        services.warningSettings = warnings;
        dialog = new MovieDetailsScreen(args, services);
        // The fixture is passed as a parameter, not captured. A lambda's captures live in the
        // closure object, which is gone at the end of this statement while the coroutine is still
        // suspended in showDialog(); parameters are copied into the coroutine's own frame and
        // outlast it.
        showing = [](Fixture* self) -> QCoro::Task<> {
            const QVariant ignored = co_await self->window.showDialog(self->dialog);
            Q_UNUSED(ignored);
        }(this);
    }

    // Text of the first visible snackbar, or an empty string when none is visible or it has no
    // label. Hidden bars are passed over, so a message that has already gone is not taken for the
    // current one.
    QString snackbar() const
    {
        const auto bars = window.findChildren<Snackbar*>();
        for (const Snackbar* bar : bars) {
            if (bar->isVisible())
                return bar->findChild<QLabel*>() ? bar->findChild<QLabel*>()->text() : QString();
        }
        return {};
    }
};

} // namespace

class MovieDetailsScreenTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row too, and also after a failed one, so an Arabic row can't leave its
    // language to the next test.
    void cleanup() { UiLocale::instance().set(QLocale(QStringLiteral("en"))); }

    void texts_data()
    {
        QTest::addColumn<qint64>("votes");
        QTest::addColumn<QString>("votesText");
        QTest::newRow("below a thousand") << qint64(999) << "999";
        // The unit is chosen before rounding: 999,999 is below a million, so it is divided by a
        // thousand, and 999.999 rounds up to 1000.0.
        QTest::newRow("thousands") << qint64(999'999) << "1000.0K";
        QTest::newRow("millions") << qint64(1'000'000) << "1.0M";
    }
    // The vote count comes from the data row; the runtime, year and star checks are the same in
    // each row. Under an hour the runtime has no hour part, and an end year turns the year into a
    // range.
    void texts()
    {
        QFETCH(qint64, votes);
        QFETCH(QString, votesText);
        QCOMPARE(MovieDetailsTexts::votesText(votes), votesText);
        EnrichedTitle title;
        title.runtimeSeconds = 59 * 60;
        QCOMPARE(MovieDetailsTexts::runtimeText(title), QStringLiteral("59m"));
        title.runtimeSeconds = 61 * 60;
        QCOMPARE(MovieDetailsTexts::runtimeText(title), QStringLiteral("1h 1m"));
        title.endYear = 2004;
        title.year = 2001;
        QCOMPARE(MovieDetailsTexts::yearText(title), QStringLiteral("2001-2004"));
        QCOMPARE(MovieDetailsTexts::providerStars(QStringLiteral("7.5")), 4);
        // A rating of zero or an empty one gives -1, no rating at all, while text that isn't a
        // number gives 0 stars. The two results must stay distinct.
        QCOMPARE(MovieDetailsTexts::providerStars(QStringLiteral("0")), -1);
        QCOMPARE(MovieDetailsTexts::providerStars(QString()), -1);
        QCOMPARE(MovieDetailsTexts::providerStars(QStringLiteral("n/a")), 0);
    }

    // A provider's rating as it is written, and the stars it fills.
    void providerRatingsAsWritten_data()
    {
        QTest::addColumn<QString>("rating");
        QTest::addColumn<int>("stars");
        QTest::newRow("decimal point") << "7.5" << 4;
        QTest::newRow("decimal comma") << "7,5" << 4;
        // Half of 8.9 is 4.45, yet five stars are expected, so rounding the halved rating to the
        // nearest star would fail here with 4. The row also covers the blanks and the decimal
        // comma.
        QTest::newRow("blanks around") << " 8,9 " << 5;
        QTest::newRow("not available") << "N/A" << 0;
        QTest::newRow("thousands are no rating") << "1,234.5" << 0;
    }
    void providerRatingsAsWritten()
    {
        QFETCH(QString, rating);
        QTEST(MovieDetailsTexts::providerStars(rating), "stars");
    }

    void showsTheEnrichmentAndRecords_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("English 801") << QStringLiteral("en") << 801 << 720;
        QTest::newRow("English 800") << QStringLiteral("en") << 800 << 720;
        QTest::newRow("Arabic 801") << QStringLiteral("ar") << 801 << 720;
        QTest::newRow("Arabic 800") << QStringLiteral("ar") << 800 << 720;
        // A TV: everything 1.5 times larger, the wide layout.
        QTest::newRow("English 1920") << QStringLiteral("en") << 1920 << 1080;
        QTest::newRow("Arabic 1920") << QStringLiteral("ar") << 1920 << 1080;
    }
    // One dialog goes through three Record attempts in a fixed order: consent refused, consent
    // given while offline, then a real download. Each step relies on what the one before left in
    // the manager, above all whether the consent is already remembered.
    void showsTheEnrichmentAndRecords()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(int, height);
        UiLocale::instance().set(QLocale(language));
        // The layout depends on the width after scaling, not on raw pixels: a 1920 pixel window at
        // scale 1.5 counts as 1280. The same calculation is made here because open() has to be
        // told the result.
        const bool wide = WideLayout::isWideWidth(qRound(width / Theme::scaleFor(QSize(width, height))));
        const QString suffix = language + u'_' + QString::number(width);
        Fixture fixture;
        // Thirteen actors, one more than the dialog lists, so "Actor 12" must show and "Actor 13"
        // must not.
        fixture.enrichment = enrichedHarbor(13);
        fixture.languages = StreamLanguages { { QStringLiteral("eng"), QStringLiteral("fre") }, {} };
        QFile media(mediaFile);
        // The file is served as the movie itself, so the test stops here if the media directory
        // given by the build lacks it.
        QVERIFY(media.open(QIODevice::ReadOnly));
        fixture.rig.server.enqueue(
            QStringLiteral("/movie/u/p/42.mkv"), ScriptedAnswer::text(media.readAll(), "video/x-matroska"));
        QVERIFY(WidgetTest::showAndActivate(&fixture.window, QSize(width, height)));
        fixture.open(wide, fixture.rig.url(QStringLiteral("/movie/u/p/42.mkv")));
        MovieDetailsScreen& dialog = *fixture.dialog;
        // The director comes from the enrichment alone. Once this line shows, the enrichment is in
        // and the texts can be read a single time for the checks that follow.
        QTRY_VERIFY(dialog.texts().contains(QStringLiteral("Director: Ada Lindqvist")));
        const QStringList texts = dialog.texts();
        QVERIFY(texts.contains(QStringLiteral("EN - Harbor Lights VOSTFR MULTI")));
        QVERIFY(texts.contains(QStringLiteral("PG-13")));
        QVERIFY(texts.contains(QStringLiteral("EN")));
        // VOSTFR in the name becomes a "SUB" badge. The list is searched for whole entries, so the
        // letters inside the movie's name don't count as a match.
        QVERIFY(texts.contains(QStringLiteral("SUB")));
        QVERIFY(!texts.contains(QStringLiteral("VOST")));
        QVERIFY(texts.contains(QStringLiteral("MULTI")));
        QVERIFY(texts.contains(QStringLiteral("★ 7.8/10  1000.0K votes")));
        QVERIFY(texts.contains(QStringLiteral("1994  ·  1h 1m  ·  Drama, Mystery, Romance")));
        QVERIFY(texts.contains(QStringLiteral("Actor 12")));
        QVERIFY(!texts.contains(QStringLiteral("Actor 13")));
        // The languages arrive separately from the enrichment, hence a wait of their own. The
        // codes are shown in capitals, and the empty second list is spelled out as no subtitles.
        QTRY_COMPARE(dialog.languagesShown(), QStringLiteral("🔊 ENG, FRE   💬 no subtitles"));
        if (wide)
            QTRY_COMPARE(QApplication::focusWidget(), dialog.playButton());
        WidgetTest::saveScreenshot(&fixture.window, QStringLiteral("movie_details_") + suffix);

        // Record: the consent first; refusing it starts nothing.
        QCOMPARE(dialog.recordButton()->text(), QStringLiteral("● Record"));
        dialog.activateRecord();
        QTRY_VERIFY(fixture.window.findChild<QWidget*>(QStringLiteral("recordingConsent")));
        WidgetTest::saveScreenshot(&fixture.window, QStringLiteral("movie_details_consent_") + suffix);
        // Escape counts as a refusal: the consent isn't remembered, so the next attempt has to ask
        // again.
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!fixture.window.findChild<QWidget*>(QStringLiteral("recordingConsent")));
        QVERIFY(!fixture.rig.manager.isDownloadDisclaimerShown());
        QCOMPARE(fixture.rig.manager.jobCount(), 0);

        // Offline: the manager's refusal shows with its text, and the button offers Record again.
        fixture.rig.online = false;
        dialog.activateRecord();
        QTRY_VERIFY(fixture.window.findChild<QWidget*>(QStringLiteral("recordingConsent")));
        fixture.window.findChild<TvButton*>(QStringLiteral("consentAgree"))->activate();
        QTRY_COMPARE(fixture.snackbar(), QStringLiteral("Exception: ") + DownloadManager::noInternetMessage);
        // The consent is kept although the download itself was refused, which is why the attempt
        // after this one starts without asking.
        QVERIFY(fixture.rig.manager.isDownloadDisclaimerShown());
        QTRY_COMPARE(dialog.recordButton()->text(), QStringLiteral("● Record"));

        // Online: the download is followed to its end, and Saved disables the button.
        fixture.rig.online = true;
        dialog.activateRecord();
        QVERIFY(!fixture.window.findChild<QWidget*>(QStringLiteral("recordingConsent")));
        // A real transfer runs here, so the wait is longer than the five seconds QTRY_COMPARE
        // allows by default.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.recordButton()->text(), QStringLiteral("✓ Saved"), 20000);
        QVERIFY(dialog.state().saved());
        WidgetTest::saveScreenshot(&fixture.window, QStringLiteral("movie_details_saved_") + suffix);

        // Play calls the opener's action.
        dialog.playButton()->activate();
        QCOMPARE(fixture.played, 1);
    }

    // The advisory panel under the header: the certification badge, a chip per group (highlighted where the
    // filter flags a topic) that opens the group's votes by keyboard; nothing asked with the warnings off.
    void showsTheAdvisoryPanel_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Arabic") << QStringLiteral("ar");
    }
    // The two topics separate grouping from flagging. "Violence" has a group of its own and is
    // highlighted in kid-safe mode; "Religious" appears under "Mature Themes", which is not
    // highlighted. With 7 votes for and 3 against, the opened group must read 70% of 10 votes.
    void showsTheAdvisoryPanel()
    {
        QFETCH(QString, language);
        UiLocale::instance().set(QLocale(language));
        Fixture fixture;
        fixture.enrichment = enrichedHarbor(2);
        fixture.warnings.mode = ContentFilterMode::kidSafe;
        ContentAdvisory advisory;
        advisory.itemId = 42;
        advisory.answeredTopics = 30;
        advisory.warnings = { AdvisoryTopic { QStringLiteral("Violence"), QStringLiteral("A brawl on the pier"), 7, 3 },
            AdvisoryTopic { QStringLiteral("Religious"), QStringLiteral("A funeral service"), 4, 1 } };
        fixture.advisory = advisory;
        QVERIFY(WidgetTest::showAndActivate(&fixture.window, QSize(1280, 720)));
        fixture.open(true, fixture.rig.url(QStringLiteral("/movie/u/p/42.mkv")));
        // The panel exists before its advisory arrives, so finding it isn't enough: the wait is
        // for its groups. The first half of the condition guards the second against a null panel.
        QTRY_VERIFY(fixture.dialog->findChild<AdvisoryPanel*>()
            && !fixture.dialog->findChild<AdvisoryPanel*>()->groups().isEmpty());
        // Asked with the enrichment's ids, the cleaned title.
        QCOMPARE(fixture.advisoryAsked, QStringList { QStringLiteral("tt0000042|EN - Harbor Lights VOSTFR MULTI|0") });
        auto* panel = fixture.dialog->findChild<AdvisoryPanel*>();
        QCOMPARE(panel->badge(), QStringLiteral("PG-13"));
        QCOMPARE(panel->groups(), (QStringList { QStringLiteral("Violence"), QStringLiteral("Mature Themes") }));
        QVERIFY(panel->isHighlighted(QStringLiteral("Violence")));
        QVERIFY(!panel->isHighlighted(QStringLiteral("Mature Themes")));
        WidgetTest::saveScreenshot(&fixture.window, QStringLiteral("movie_details_advisory_") + language);

        auto* violence = panel->findChild<TvButton*>(QStringLiteral("group_Violence"));
        violence->setFocus();
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(fixture.window.findChild<QWidget*>(QStringLiteral("topicDialog")));
        QWidget* topics = fixture.window.findChild<QWidget*>(QStringLiteral("topicDialog"));
        QStringList shown;
        // The labels are gathered from the topic dialog alone, so the same words elsewhere in the
        // window can't satisfy the checks.
        for (QLabel* label : topics->findChildren<QLabel*>())
            shown.append(label->text());
        QVERIFY(shown.contains(QStringLiteral("A brawl on the pier")));
        QVERIFY(shown.contains(QStringLiteral("70% agree  (10 votes)")));
        // Return goes to whatever has the focus, so the Done button must have it before the key is
        // sent to close the dialog.
        QTRY_COMPARE(QApplication::focusWidget(), topics->findChild<QWidget*>(QStringLiteral("topicDone")));
        WidgetTest::saveScreenshot(&fixture.window, QStringLiteral("movie_details_topic_dialog_") + language);
        WidgetTest::sendKey(Qt::Key_Return);
        QTRY_VERIFY(!fixture.window.findChild<QWidget*>(QStringLiteral("topicDialog")));

        // With the warnings switched off nothing is asked and the panel takes no room.
        Fixture off;
        off.enrichment = enrichedHarbor(2);
        off.warnings.show = false;
        // An advisory is ready to be served, so an empty panel can only come from the switch.
        off.advisory = advisory;
        off.window.show();
        off.open(true, off.rig.url(QStringLiteral("/movie/u/p/42.mkv")));
        // The advisory request uses the enrichment's id, so the enrichment must be in before an
        // empty request list means anything.
        QTRY_VERIFY(off.dialog->texts().contains(QStringLiteral("Director: Ada Lindqvist")));
        QVERIFY(off.advisoryAsked.isEmpty());
        QVERIFY(off.dialog->findChild<AdvisoryPanel*>()->isHidden());
    }

    // Nothing is scripted, so both services answer with empty values. The provider's 7.5 then
    // fills four of five stars, and the sections fed by enrichment are left out, headings
    // included.
    void withoutEnrichmentShowsTheProvidersData()
    {
        Fixture fixture;
        QVERIFY(WidgetTest::showAndActivate(&fixture.window, QSize(1280, 720)));
        fixture.open(true, fixture.rig.url(QStringLiteral("/movie/u/p/7.mkv")));
        // The probe's end is awaited first; until then an empty language line would only mean that
        // no answer had come.
        QTRY_VERIFY(!fixture.dialog->state().probingLanguages());
        const QStringList texts = fixture.dialog->texts();
        QVERIFY(texts.contains(QStringLiteral("★★★★☆ 7.5")));
        QVERIFY(!texts.contains(QStringLiteral("Synopsis")));
        QVERIFY(!texts.contains(QStringLiteral("Cast")));
        QCOMPARE(fixture.dialog->languagesShown(), QString());
        WidgetTest::saveScreenshot(&fixture.window, QStringLiteral("movie_details_no_enrichment"));
    }

    // A probe that fails outward still ends the "Checking…" line; no languages are shown.
    void aFailedProbeEndsTheCheckingLine()
    {
        Fixture fixture;
        fixture.probeFails = true;
        QVERIFY(WidgetTest::showAndActivate(&fixture.window, QSize(1280, 720)));
        fixture.open(true, fixture.rig.url(QStringLiteral("/movie/u/p/7.mkv")));
        QTRY_VERIFY(!fixture.dialog->state().probingLanguages());
        QTRY_VERIFY(!fixture.dialog->texts().contains(QStringLiteral("Checking audio & subtitle languages…")));
        QCOMPARE(fixture.dialog->languagesShown(), QString());
        WidgetTest::saveScreenshot(&fixture.window, QStringLiteral("movie_details_probe_failed"));
    }

    // A download event that comes while the dialog still reads the record list is newer than what it reads.
    void anEventDuringTheFirstReadIsKept_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("button");
        QTest::newRow("done") << QStringLiteral("done") << QStringLiteral("✓ Saved");
        QTest::newRow("paused") << QStringLiteral("paused") << QStringLiteral("▶ Resume");
        QTest::newRow("progress") << QStringLiteral("progress") << QStringLiteral("Recording 25%");
    }
    // The button is checked on both sides of the release: first that the event shows while the
    // read is pending, then that the list read afterwards doesn't undo it. The events are emitted
    // by hand and no download is started, so the list has no news of them.
    void anEventDuringTheFirstReadIsKept()
    {
        QFETCH(QString, event);
        QFETCH(QString, button);
        Fixture fixture;
        HeldRecordsManager held(fixture.rig);
        fixture.downloads = &held;
        QVERIFY(WidgetTest::showAndActivate(&fixture.window, QSize(1280, 720)));
        fixture.open(true, fixture.rig.url(QStringLiteral("/movie/u/p/9.mkv")));
        // The event must fall inside the read. Emitted before the dialog has reached
        // loadRecords(), it would test an ordinary update instead.
        QTRY_COMPARE(held.waiting, 1);
        // The dialog matches events by this id, so it is taken from its state rather than made up.
        const QString id = fixture.dialog->state().downloadId();
        if (event == QLatin1String("done"))
            Q_EMIT held.progress(DownloadProgress::completed(id, 4'000'000));
        else if (event == QLatin1String("paused"))
            Q_EMIT held.progress(DownloadProgress::pausedAt(id, 40, 100));
        else
            Q_EMIT held.progress(DownloadProgress::transfer(id, 25, 100));
        // Compared without waiting: the button has to be up to date by the time the signal's
        // emission returns. 25 of 100 bytes gives "Recording 25%".
        QCOMPARE(fixture.dialog->recordButton()->text(), button);

        Q_EMIT held.released();
        QTRY_COMPARE(held.waiting, 0);
        QCOMPARE(fixture.dialog->recordButton()->text(), button);
        WidgetTest::saveScreenshot(&fixture.window, QStringLiteral("movie_details_event_during_read_") + event);
    }

    // Events are handed straight to the dialog's state, with no manager in between. The foreign id
    // comes first, while nothing is recording, so any change would be its doing; the same kind of
    // event with the dialog's own id then proves that the id made the difference.
    void progressOfAnotherMovieChangesNothing()
    {
        Fixture fixture;
        QVERIFY(WidgetTest::showAndActivate(&fixture.window, QSize(1280, 720)));
        fixture.open(true, fixture.rig.url(QStringLiteral("/movie/u/p/8.mkv")));
        MovieDetailsState& state = fixture.dialog->state();
        state.onDownloadProgress(DownloadProgress::transfer(QStringLiteral("ffffffffffffffff"), 10, 100));
        QVERIFY(!state.recording());
        state.onDownloadProgress(DownloadProgress::transfer(state.downloadId(), 25, 100));
        QCOMPARE(fixture.dialog->recordButton()->text(), QStringLiteral("Recording 25%"));
        state.onDownloadProgress(
            DownloadProgress::retryWait(state.downloadId(), QStringLiteral("Connection lost — retrying…")));
        // While a transfer waits to be retried, the reason sent with the event is shown as it
        // stands.
        QVERIFY(fixture.dialog->texts().contains(QStringLiteral("Connection lost — retrying…")));
    }
};

// Both Q_OBJECT classes are declared in a .cpp file, so the generated .moc has to be included
// after them, or their meta-objects would be missing at link time.
QTEST_MAIN(MovieDetailsScreenTest)
#include "tst_MovieDetailsScreen.moc"
