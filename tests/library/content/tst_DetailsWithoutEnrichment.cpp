// With the enrichment service out of reach (nothing listening on its port, or a server that drops every
// connection) the catalog alone still carries the search and the details: the search finds the movie and the
// series by name (the person-credit pass adds nothing), a movie hit opens its page with the title, "Content
// rating unavailable" and Play, a series hit lists its seasons from the provider, and the movie dialog shows the
// provider's stars. Nothing waits on the service.

#include "enrichment/EnrichmentTestSupport.h"
#include "library/LibraryTestSupport.h"
#include "library/SeriesRig.h"
#include "library/content/ContentDetailsServices.h"

#include "core/ui/AppStyles.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/window/AppWindow.h"
#include "enrichment/ui/AdvisoryPanel.h"
#include "enrichment/ui/AdvisoryRow.h"
#include "library/content/ui/ContentDetailsScreen.h"
#include "library/search/CatalogSearch.h"
#include "library/ui/MovieDetailsScreen.h"
#include "support/WidgetTestHelpers.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// A loopback address where the service should be: a port nobody listens on, or a server that closes every
// connection as soon as it is made.
struct DeadService
{
    QTcpServer server;
    quint16 port = 0;

    explicit DeadService(bool listening)
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return;
        port = server.serverPort();
        if (!listening) {
            server.close();
            return;
        }
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                socket->abort();
                socket->deleteLater();
            }
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
};

} // namespace

class DetailsWithoutEnrichmentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppStyles::setAnimationScale(0); }

    void catalogAloneCarriesSearchAndDetails_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("nothing listening") << false;
        QTest::newRow("connections dropped") << true;
    }
    void catalogAloneCarriesSearchAndDetails()
    {
        QFETCH(bool, listening);
        DeadService dead(listening);
        QVERIFY(dead.port != 0);
        SeriesRig rig;
        EnrichmentFixture fixture;
        fixture.enrichment = fixture.makeApp(EnrichmentConfig::fromValues(dead.url(), testSigningKey));
        AppEnrichmentServices& enrichment = *fixture.enrichment;
        Movie heat = fixtureMovie(77, QStringLiteral("Heat (1995)"), QStringLiteral("1"), QStringLiteral("7.5"));
        heat.icon.clear();
        heat.containerExtension = QStringLiteral("mkv");
        writeCatalog(rig.database, {}, { heat }, { makeSeries(106, "Harbour Lights", "1") });
        rig.provider.answerSeriesInfo(106, seriesInfoJson({ 3, 2 }));

        // The search: the title hits from the catalog; the credit pass (fewer than eight hits) asks the service
        // and adds nothing.
        CatalogSearch search(rig.database, [&](QString name) { return enrichment.personCredits(std::move(name)); });
        const SearchAnswer movies = waitForTask(search.searchCatalog(QStringLiteral("heat"), SearchType::all), 20000);
        QCOMPARE(movies.results.size(), 1);
        QCOMPARE(movies.results.first().streamId, 77);
        const SearchAnswer shows = waitForTask(search.searchCatalog(QStringLiteral("harbour"), SearchType::all), 20000);
        QCOMPARE(shows.results.size(), 1);
        QCOMPARE(shows.results.first().seriesId, 106);

        const ContentDetailsScreen::Services services = contentDetailsServices(rig, enrichment);
        AppWindow window;
        window.navigator().replaceBase(new QWidget);
        QVERIFY(WidgetTest::showAndActivate(&window, QSize(1280, 800)));

        // The movie hit opens its page as the search opens it.
        const SearchResult& movieHit = movies.results.first();
        ContentDetailsArgs movieArgs;
        movieArgs.title = movieHit.displayName;
        movieArgs.streamUrl = rig.client->movieStreamUrl(movieHit.streamId, movieHit.containerExtension);
        movieArgs.coverUrl = movieHit.imageUrl;
        movieArgs.config = rig.provider.config();
        movieArgs.client = rig.client;
        movieArgs.rawName = movieHit.rawName;
        auto* moviePage = new ContentDetailsScreen(movieArgs, services);
        QCoro::Task<QVariant> movieShown = window.navigator().push(moviePage);
        QTRY_VERIFY_WITH_TIMEOUT(!moviePage->state().loading(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(
            moviePage->advisoryRow()->note(), QStringLiteral("Content rating unavailable"), 20000);
        QVERIFY(!moviePage->state().enriched());
        QVERIFY(WidgetTest::shownTexts(moviePage).contains(QStringLiteral("Heat (1995)")));
        QCOMPARE(moviePage->playButton()->text(), QStringLiteral("Play"));
        WidgetTest::saveScreenshot(
            &window, QStringLiteral("details-no-service-movie-") + (listening ? "drop" : "none"));
        WidgetTest::sendKey(Qt::Key_Return); // Play has the focus in the wide layout
        QTRY_COMPARE(rig.played.size(), 1);
        QCOMPARE(rig.played.first().url, movieArgs.streamUrl);
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(window.navigator().topPage() != moviePage);

        // The series hit: its seasons and episodes from the provider.
        const SearchResult& seriesHit = shows.results.first();
        ContentDetailsArgs seriesArgs;
        seriesArgs.title = seriesHit.displayName;
        seriesArgs.coverUrl = seriesHit.imageUrl;
        seriesArgs.config = rig.provider.config();
        seriesArgs.client = rig.client;
        seriesArgs.seriesId = seriesHit.seriesId;
        seriesArgs.rawName = seriesHit.rawName;
        auto* seriesPage = new ContentDetailsScreen(seriesArgs, services);
        QCoro::Task<QVariant> seriesShown = window.navigator().push(seriesPage);
        QTRY_VERIFY_WITH_TIMEOUT(!seriesPage->state().loading(), 20000);
        QCOMPARE(seriesPage->state().seasons().size(), 2);
        QCOMPARE(seriesPage->episodes()->lookOf(2).title, QStringLiteral("Episode 3"));
        QTRY_COMPARE_WITH_TIMEOUT(
            seriesPage->advisoryRow()->note(), QStringLiteral("Content rating unavailable"), 20000);
        WidgetTest::saveScreenshot(
            &window, QStringLiteral("details-no-service-series-") + (listening ? "drop" : "none"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(window.navigator().topPage() != seriesPage);

        // The movie dialog of the Movies tab: the provider's stars, no synopsis, no advisory.
        MovieDetailsScreen::Args dialogArgs;
        dialogArgs.movie = heat;
        dialogArgs.streamUrl = movieArgs.streamUrl;
        MovieDetailsState::Services dialogServices;
        dialogServices.enrichment = &enrichment;
        dialogServices.warningSettings = ContentWarningSettings::load(*rig.preferences);
        auto* dialog = new MovieDetailsScreen(dialogArgs, dialogServices);
        QCoro::Task<QVariant> dialogShown = window.showDialog(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->texts().contains(QStringLiteral("★★★★☆ 7.5")), 20000);
        QVERIFY(!dialog->texts().contains(QStringLiteral("Synopsis")));
        QVERIFY(dialog->findChild<AdvisoryPanel*>()->badge().isEmpty());
        WidgetTest::saveScreenshot(
            &window, QStringLiteral("details-no-service-dialog-") + (listening ? "drop" : "none"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!window.findChild<MovieDetailsScreen*>());
        window.hide();
    }
};

QTEST_MAIN(DetailsWithoutEnrichmentTest)
#include "tst_DetailsWithoutEnrichment.moc"
