/*
 * Runs title lookups against an in-process service around a settings change, and checks that the
 * language set through the settings state is the one the next lookup sends and gets back.
 */
#include "EnrichmentTestSupport.h"
#include "settings/ParentalControls.h"
#include "settings/ProfileStore.h"
#include "settings/SettingsScreenState.h"
#include "support/RecordingSettingsHost.h"
#include "support/TaskWait.h"

#include <QTest>

// The synopsis language chosen in the settings reaches our enrichment service with the next title request.
class TestSynopsisLanguageSetting : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theNextTitleRequestCarriesTheNewLanguage()
    {
        EnrichmentFixture f;
        ProfileStore profiles(*f.preferences);
        ParentalControls parental(*f.preferences);
        RecordingSettingsHost host;
        SettingsScreenState state(
            {}, { f.preferences.get(), &profiles, &parental, &f.clock, f.enrichment.get(), &host });

        // This first lookup sets the starting point: it brings the answer in "en-US" and the
        // request count to 1, so a count of 2 later can only come from the repeated lookup.
        const auto english = waitForTask(f.enrichment->titles().enrich(QStringLiteral("Heat (1995)")));
        QVERIFY(english);
        QCOMPARE(english->language, QStringLiteral("en-US"));
        QCOMPARE(f.service.requestCount("/v1/enrich"), 1);

        state.setMetadataLanguage(QStringLiteral("fr-FR"));
        const auto french = waitForTask(f.enrichment->titles().enrich(QStringLiteral("Heat (1995)")));
        QVERIFY(french);
        // Asked again rather than answered from the cache, in the new language.
        QCOMPARE(f.service.requestCount("/v1/enrich"), 2);
        // The count of 2 checked above makes last() valid, and the last target is the one sent
        // after the change.
        QVERIFY2(f.targets("/v1/enrich").last().contains("language=fr-FR"), f.targets("/v1/enrich").last().constData());
        QCOMPARE(french->language, QStringLiteral("fr-FR"));
    }
};

QTEST_GUILESS_MAIN(TestSynopsisLanguageSetting)
#include "tst_SynopsisLanguageSetting.moc"
