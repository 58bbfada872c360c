/*
 * Checks the update checker against a real service running in the same process, from comparing
 * versions to opening the download page. Each networked test builds its own fixture, sets a fault
 * on the service where it needs one, and only then creates a checker and waits for its task. The
 * offer that comes back is compared with the service's seed, or with the body the test put in its
 * place. Request counts and the recording opener show what was asked or opened, so an empty result
 * can be told apart from a request that was never made.
 */
#include "EnrichmentService.h"
#include "enrichment/UpdateChecker.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "platform/http/HttpClient.h"
#include "support/RecordingUrlOpener.h"
#include "support/TaskWait.h"
#include "support/TempAppFolders.h"

#include <QTest>

Q_DECLARE_METATYPE(std::optional<UpdateOffer>)

namespace {

using namespace std::chrono_literals;

// Our enrichment service on 127.0.0.1, from its seed (build 12, version 1.5.0 for every platform), and a
// checker of a running build asking it.
struct UpdateFixture
{
    // The order of these members matters: the preferences are opened from the temporary folders,
    // so the folders have to be built first, and since members are destroyed in reverse they also
    // outlive the store.
    TempAppFolders temp;
    std::unique_ptr<PreferenceStore> preferences = temp.openPreferences();
    HttpClient http;
    enrichd::EnrichmentService service { options() };
    RecordingUrlOpener opener;

    // Started here so that the service is already listening when checker() reads its address.
    UpdateFixture() { service.start(); }

    static enrichd::ServiceOptions options()
    {
        enrichd::ServiceOptions made;
        made.signingKey = "TEST_ONLY-kelvora-signing-key-000000000000a";
        made.recordRequests = true;
        return made;
    }

    // The checker is given the fixture's opener by address, so it must not outlive the fixture.
    // Declaring it after the fixture in a test is enough, as locals are destroyed in reverse
    // order.
    std::unique_ptr<UpdateChecker> checker(const QString& build, const QString& version = QStringLiteral("1.4.0"))
    {
        auto made = std::make_unique<UpdateChecker>(
            service.url().toString(), RunningBuild { version, build }, *preferences, http);
        made->setUrlOpener(&opener);
        // Bounds the wait in the case where the service hangs, which would otherwise hold up the
        // test.
        made->setTimeout(1500ms);
        return made;
    }

    // The service answers "/v1/version" with this body instead of its own.
    void answer(const QByteArray& platform)
    {
        // The text is placed unescaped under "linux", so it must be valid JSON by itself: "[]"
        // gives {"platforms":{"linux":[]}}. Being a fault, it applies to this one path.
        service.setFault(QStringLiteral("/v1/version"),
            enrichd::ServiceFault { .status = 200, .body = "{\"platforms\":{\"linux\":" + platform + "}}" });
    }
};

// Only the address varies between callers. The mode and the notes keep their defaults.
UpdateOffer offerOf(const QString& url)
{
    UpdateOffer offer;
    offer.version = QStringLiteral("1.5.0");
    offer.build = 12;
    offer.url = url;
    return offer;
}

} // namespace

class TestUpdateChecker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void comparingVersions_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("newer");
        QTest::newRow("a higher patch") << "1.4.1"
                                        << "1.4.0" << true;
        QTest::newRow("the same") << "1.4.0"
                                  << "1.4.0" << false;
        // The fourth part is dropped, which leaves 1.4.0 against 1.4.0, and equal is not newer.
        QTest::newRow("only three parts count") << "1.4.0.9"
                                                << "1.4.0" << false;
        // Compared as text, "1.10.0" would sort before "1.9.0"; as numbers, 10 is above 9.
        QTest::newRow("numbers, not letters") << "1.10.0"
                                              << "1.9.0" << true;
        QTest::newRow("a lower minor") << "1.3.9"
                                       << "1.4.0" << false;
        // "2" is read as 2.0.0, and the first part already decides against 1.9.9.
        QTest::newRow("a missing part is 0") << "2"
                                             << "1.9.9" << true;
        QTest::newRow("a missing part is 0, equal") << "1.4"
                                                    << "1.4.0" << false;
        // "1.x.1" is read as 1.0.1, so the bad part neither rejects the version nor stops the
        // comparison: the last part, 1 against 0, makes it newer.
        QTest::newRow("a part that is no number is 0") << "1.x.1"
                                                       << "1.0.0" << true;
        QTest::newRow("nothing offered") << ""
                                         << "1.4.0" << false;
    }

    void comparingVersions()
    {
        QFETCH(QString, offered);
        QFETCH(QString, running);
        QFETCH(bool, newer);
        QCOMPARE(UpdateChecker::isNewerVersion(offered, running), newer);
    }

    void theServiceOffersANewerBuildOnly_data()
    {
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("offered");
        // The seed holds build 12 and version 1.5.0. The build decides first, so 11 gets the offer
        // even when it runs 9.0.0, and 13 gets none even at 1.0.0. Only when both builds are 12
        // does the version count: 1.4.9 gets the offer, 1.5.0 does not.
        QTest::newRow("build 11 is older") << "11"
                                           << "1.4.0" << true;
        QTest::newRow("build 11 with a higher version") << "11"
                                                        << "9.0.0" << true;
        QTest::newRow("the same build and version") << "12"
                                                    << "1.5.0" << false;
        QTest::newRow("the same build, an older version") << "12"
                                                          << "1.4.9" << true;
        QTest::newRow("a newer build running") << "13"
                                               << "1.0.0" << false;
        // With the versions equal at 1.5.0, the offer can only come from "dev" being ranked below
        // build 12.
        QTest::newRow("a build number that is no number") << "dev"
                                                          << "1.5.0" << true;
    }

    void theServiceOffersANewerBuildOnly()
    {
        QFETCH(QString, build);
        QFETCH(QString, version);
        QFETCH(bool, offered);
        UpdateFixture f;
        // The setting for the other requests' service does not apply.
        f.preferences->setString(PreferenceKeys::metadataWorkerUrl.key(), QStringLiteral("https://127.0.0.2:9"));
        auto checker = f.checker(build, version);
        const std::optional<UpdateOffer> offer = waitForTask(checker->check());
        QCOMPARE(offer.has_value(), offered);
        // Holds for the rows without an offer too: their empty result is the service's answer, and
        // the request went to this service and not to the address in the preferences.
        QCOMPARE(f.service.requestCount("/v1/version"), 1);
        if (!offer)
            return;
        QCOMPARE(offer->build, 12);
        QCOMPARE(offer->version, QStringLiteral("1.5.0"));
        QCOMPARE(offer->mode, QStringLiteral("sideload"));
        QVERIFY(offer->url.startsWith(QStringLiteral("https://")));
        QCOMPARE(offer->notes, QStringLiteral("Faster catalog refresh and cast credits on the details page."));
        // This is the version the running build reported, not the 1.5.0 on offer.
        QCOMPARE(offer->currentVersion, version);
    }

    void answersThatOfferNothing_data()
    {
        QTest::addColumn<QByteArray>("platform");
        QTest::newRow("no url") << QByteArray("{\"build\":12,\"version\":\"1.5.0\"}");
        QTest::newRow("an empty url") << QByteArray("{\"build\":12,\"version\":\"1.5.0\",\"url\":\"\"}");
        // A higher version cannot stand in for the missing build number.
        QTest::newRow("no build") << QByteArray("{\"version\":\"9.0.0\",\"url\":\"https://x.test/\"}");
        // The quoted "12" is a JSON string and is not converted to a number.
        QTest::newRow("a build that is no number") << QByteArray("{\"build\":\"12\",\"url\":\"https://x.test/\"}");
        QTest::newRow("no object") << QByteArray("[]");
    }

    void answersThatOfferNothing()
    {
        QFETCH(QByteArray, platform);
        UpdateFixture f;
        f.answer(platform);
        // Build 11 is below the 12 these bodies carry, so a build that is too new cannot be the
        // reason for the empty result.
        auto checker = f.checker(QStringLiteral("11"));
        QVERIFY(!waitForTask(checker->check()));
    }

    void failuresOfferNothing_data()
    {
        QTest::addColumn<enrichd::ServiceFault>("fault");
        QTest::newRow("refused") << enrichd::ServiceFault { .status = 503, .body = "{}" };
        QTest::newRow("not JSON") << enrichd::ServiceFault { .garbage = true };
        // This row lasts until the checker's own time-out of 1500 ms gives up on the request.
        QTest::newRow("no answer in time") << enrichd::ServiceFault { .hang = true };
        QTest::newRow("no platforms") << enrichd::ServiceFault { .status = 200, .body = "{\"windows\":{}}" };
    }

    void failuresOfferNothing()
    {
        QFETCH(enrichd::ServiceFault, fault);
        UpdateFixture f;
        f.service.setFault(QStringLiteral("/v1/version"), fault);
        auto checker = f.checker(QStringLiteral("11"));
        QVERIFY(!waitForTask(checker->check()));
    }

    void anAnswerWithoutModeIsADownload()
    {
        UpdateFixture f;
        // Build 13 differs from the seed's 12, and the version and notes are left out. They must
        // come back empty and not be filled from elsewhere, while the missing mode falls back to
        // "sideload".
        f.answer("{\"build\":13,\"url\":\"https://downloads.example.test/k.AppImage\"}");
        auto checker = f.checker(QStringLiteral("11"));
        const std::optional<UpdateOffer> offer = waitForTask(checker->check());
        QVERIFY(offer);
        QCOMPARE(offer->mode, QStringLiteral("sideload"));
        QVERIFY(!offer->isStore());
        QCOMPARE(offer->version, QString());
        QCOMPARE(offer->notes, QString());
    }

    void aSkippedBuildStaysSkippedWithEveryLowerOne()
    {
        UpdateFixture f;
        auto checker = f.checker(QStringLiteral("11"));
        // With nothing skipped yet, even the lowest number is not taken as skipped.
        QVERIFY(!checker->isSkipped(0));
        checker->skipBuild(12);
        QCOMPARE(f.preferences->getInt(PreferenceKeys::updateSkipBuild.key()), std::optional<qint64>(12));
        // One stored number is enough, because it works as an upper bound: with 12 stored, 1, 11
        // and 12 are skipped, and 13 is offered again.
        for (qint64 build : { 1, 11, 12 })
            QVERIFY(checker->isSkipped(build));
        QVERIFY(!checker->isSkipped(13));
    }

    void onlyHttpsPagesAreOpened_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://downloads.example.test/kelvora.AppImage" << true;
        QTest::newRow("http") << "http://downloads.example.test/kelvora.AppImage" << false;
        QTest::newRow("a local file") << "file:///usr/bin/xterm" << false;
        QTest::newRow("a store scheme") << "ms-windows-store://pdp/?productid=1" << false;
        QTest::newRow("a script") << "javascript:alert(1)" << false;
        // The scheme alone is not enough: this address is https but names no host.
        QTest::newRow("https without a host") << "https:///path" << false;
        QTest::newRow("no address") << "not a url at all" << false;
    }

    void onlyHttpsPagesAreOpened()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        UpdateFixture f;
        auto checker = f.checker(QStringLiteral("11"));
        QCOMPARE(waitForTask(checker->openDownload(offerOf(url))), opens);
        // For a refused address the opener's list stays empty, which shows that the checker turned
        // it away before the opener was asked.
        QCOMPARE(f.opener.opened.size(), opens ? 1 : 0);
        // What the opener says is the answer: a desktop without a browser opens nothing.
        f.opener.opens = false;
        QVERIFY(!waitForTask(checker->openDownload(offerOf(url))));
        // Without an opener nothing opens at all.
        f.opener.opens = true;
        checker->setUrlOpener(nullptr);
        QVERIFY(!waitForTask(checker->openDownload(offerOf(url))));
    }

    void withoutAnEndpointNothingIsAsked()
    {
        UpdateFixture f;
        // Built directly, because the fixture's checker() always passes the service's address. The
        // service is still running, so its count of 0 shows that no request went out.
        UpdateChecker checker(
            QString(), RunningBuild { QStringLiteral("1.4.0"), QStringLiteral("11") }, *f.preferences, f.http);
        QVERIFY(!waitForTask(checker.check()));
        QCOMPARE(f.service.requestCount("/v1/version"), 0);
    }
};

QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_UpdateChecker.moc"
