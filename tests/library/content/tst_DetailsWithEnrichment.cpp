// With the enrichment service answering on the loopback address, a film's pages show what it knows: the movie
// dialog of the Movies tab and the details page of a search hit carry the synopsis, the director and the cast
// asked of the service, over the catalog's own title. Pictures come from a painted loader, never the network.

#include "enrichment/EnrichmentTestSupport.h"
#include "library/LibraryTestSupport.h"
#include "library/SeriesRig.h"
#include "library/content/ContentDetailsServices.h"

#include "core/ui/AppStyles.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/window/AppWindow.h"
#include "library/content/ui/ContentDetailsScreen.h"
#include "library/ui/MovieDetailsScreen.h"
#include "support/PaintedArtworkLoader.h"
#include "support/WidgetTestHelpers.h"

#include <QtTest>

class DetailsWithEnrichmentTest : public QObject
{
    Q_OBJECT

    PaintedArtwork m_artwork;

private slots:
    void initTestCase() { AppStyles::setAnimationScale(0); }

    void filmPagesShowWhatTheServiceKnows()
    {
        SeriesRig rig;
        EnrichmentFixture fixture;
        AppEnrichmentServices& enrichment = *fixture.enrichment;
        Movie heat = fixtureMovie(77, QStringLiteral("Heat (1995)"), QStringLiteral("1"), QStringLiteral("7.5"));
        heat.icon.clear();
        heat.containerExtension = QStringLiteral("mkv");
        writeCatalog(rig.database, {}, { heat });
        const QString streamUrl = rig.client->movieStreamUrl(heat.streamId, heat.containerExtension);
        AppWindow window;
        window.navigator().replaceBase(new QWidget);
        QVERIFY(WidgetTest::showAndActivate(&window, QSize(1280, 800)));

        // The Movies tab's dialog.
        MovieDetailsScreen::Args dialogArgs;
        dialogArgs.movie = heat;
        dialogArgs.streamUrl = streamUrl;
        dialogArgs.wide = true;
        MovieDetailsState::Services dialogServices;
        dialogServices.enrichment = &enrichment;
        auto* dialog = new MovieDetailsScreen(dialogArgs, dialogServices);
        QCoro::Task<QVariant> dialogShown = window.showDialog(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->texts().contains(QStringLiteral("Synopsis")), 20000);
        const QStringList dialogTexts = dialog->texts();
        QVERIFY2(dialogTexts.contains(QStringLiteral("Director: Mara Quill")), qPrintable(dialogTexts.join('|')));
        QVERIFY(dialogTexts.contains(QStringLiteral("Ada Vance")));
        QVERIFY(!fixture.targets("/v1/enrich").isEmpty());
        QTRY_VERIFY(m_artwork->asked.contains(QStringLiteral("https://img.kelvora.example/p/heat.jpg")));
        WidgetTest::saveScreenshot(&window, QStringLiteral("details-service-dialog"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(!window.findChild<MovieDetailsScreen*>());

        // The details page of a search hit for the same film.
        const ContentDetailsScreen::Services services = contentDetailsServices(rig, enrichment);
        ContentDetailsArgs pageArgs;
        pageArgs.title = QStringLiteral("Heat (1995)");
        pageArgs.streamUrl = streamUrl;
        pageArgs.config = rig.provider.config();
        pageArgs.client = rig.client;
        pageArgs.rawName = heat.name;
        auto* page = new ContentDetailsScreen(pageArgs, services);
        QCoro::Task<QVariant> pageShown = window.navigator().push(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->state().enriched().has_value(), 20000);
        QTRY_VERIFY(WidgetTest::shownTexts(page).contains(QStringLiteral("Ada Vance")));
        QCOMPARE(page->state().enriched()->director, QStringLiteral("Mara Quill"));
        WidgetTest::saveScreenshot(&window, QStringLiteral("details-service-page"));
        WidgetTest::sendKey(Qt::Key_Escape);
        QTRY_VERIFY(window.navigator().topPage() != page);
        window.hide();
    }
};

QTEST_MAIN(DetailsWithEnrichmentTest)
#include "tst_DetailsWithEnrichment.moc"
