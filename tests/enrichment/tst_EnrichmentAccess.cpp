/*
 * Checks the values that requests to the service are built from: the device id, the metadata
 * language, the worker address and the configuration with its signing key. Each value is read from
 * preferences, a file or the environment, checked, and replaced by a fallback when it cannot be
 * used. The tests write a raw value first and then ask for the result, because some results are
 * kept after the first call. None of them asks the service for anything.
 */
#include "EnrichmentTestSupport.h"
#include "core/log/AppLog.h"
#include "platform/PreferenceKeys.h"

#include <QFile>
#include <QTest>

class TestEnrichmentAccess : public QObject
{
    Q_OBJECT
private:
    // Members are built in the order they are declared. The preferences need the temporary
    // folders, and the access object takes the preferences, the HTTP client and the clock, so it
    // has to come last.
    struct Fixture
    {
        TempAppFolders temp;
        std::unique_ptr<PreferenceStore> preferences = temp.openPreferences();
        FakeClock clock;
        HttpClient http;
        EnrichmentAccess access { EnrichmentConfig::fromValues(
                                      QStringLiteral("https://enrichment.example/"), testSigningKey),
            *preferences, http, clock };
    };

private Q_SLOTS:
    void deviceIdIsKeptFromSixteenCharacters_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("none stored") << QString() << false;
        // These two rows sit on either side of the limit: 15 characters are replaced, 16 are kept.
        QTest::newRow("15 characters") << QStringLiteral("abcdefghijklmno") << false;
        QTest::newRow("16 characters") << QStringLiteral("abcdefghijklmnop") << true;
    }

    void deviceIdIsKeptFromSixteenCharacters()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        Fixture f;
        // For the first row the key is left out altogether, which is not the same as storing an
        // empty text.
        if (!stored.isEmpty())
            f.preferences->setString(PreferenceKeys::kelvoraDeviceId.key(), stored);
        const QString id = f.access.deviceId();
        if (kept) {
            QCOMPARE(id, stored);
        } else {
            QCOMPARE(id.size(), 22);
            // The new id uses letters, digits, "_" and "-", so it can go into a URL or a header
            // without escaping.
            QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{22}$")).match(id).hasMatch());
            // The new id is written back at once and replaces a stored one that was too short.
            QCOMPARE(f.preferences->getString(PreferenceKeys::kelvoraDeviceId.key()), id);
        }
        // The same id for the whole run, and across runs.
        QCOMPARE(f.access.deviceId(), id);
        auto reopened = f.temp.openPreferences();
        // A second store on the same folders stands for the next run. The configuration is empty,
        // so the id does not depend on it.
        EnrichmentAccess again(EnrichmentConfig {}, *reopened, f.http, f.clock);
        QCOMPARE(again.deviceId(), id);
    }

    void metadataLanguage_data()
    {
        // A QVariant can be invalid, which tells a missing preference from one that holds blanks.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("expected");
        QTest::newRow("auto gives the system's") << QVariant(QStringLiteral("auto")) << "fr_FR"
                                                 << "fr-FR";
        QTest::newRow("empty gives the system's") << QVariant(QStringLiteral("  ")) << "fr_FR"
                                                  << "fr-FR";
        QTest::newRow("missing gives the system's") << QVariant() << "pt_BR"
                                                    << "pt-BR";
        // The "C" locale names no language, so the fixed default is used.
        QTest::newRow("C locale") << QVariant() << "C"
                                  << "en-US";
        // The separator becomes a hyphen and the region capitals: "de_de" gives "de-DE". A
        // language without a region, as in the next row, stays as it is.
        QTest::newRow("de_de") << QVariant(QStringLiteral("de_de")) << "fr_FR"
                               << "de-DE";
        QTest::newRow("fr") << QVariant(QStringLiteral("fr")) << "en_US"
                            << "fr";
        // A stored value of the wrong form gives "en-US" and not the system's "fr-FR". The script
        // tag below is treated the same way; the system's language is for auto, blank and missing
        // values.
        QTest::newRow("english") << QVariant(QStringLiteral("english")) << "fr_FR"
                                 << "en-US";
        QTest::newRow("script tag") << QVariant(QStringLiteral("zh-Hans-CN")) << "fr_FR"
                                    << "en-US";
    }

    void metadataLanguage()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, system);
        QFETCH(QString, expected);
        Fixture f;
        if (stored.isValid())
            f.preferences->setString(PreferenceKeys::metadataLanguage.key(), stored.toString());
        // The locale must be set before the first call of metadataLanguage(), since the result is
        // kept from then on.
        f.access.setSystemLocale([system] { return system; });
        QCOMPARE(f.access.metadataLanguage(), expected);
        // Kept until the caches are reset.
        f.preferences->setString(PreferenceKeys::metadataLanguage.key(), QStringLiteral("it"));
        QCOMPARE(f.access.metadataLanguage(), expected);
        f.access.resetCaches();
        QCOMPARE(f.access.metadataLanguage(), QStringLiteral("it"));
    }

    void workerUrl_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        // The fixture's endpoint ends in a slash and the result does not.
        QTest::newRow("missing: the built-in endpoint") << QVariant() << "https://enrichment.example";
        QTest::newRow("blanks: the built-in endpoint")
            << QVariant(QStringLiteral("   ")) << "https://enrichment.example";
        QTest::newRow("one trailing slash goes")
            << QVariant(QStringLiteral(" https://other.example/ ")) << "https://other.example";
        // Plain http is accepted for the loopback address; for another host it is refused, as the
        // next row shows.
        QTest::newRow("http to this computer")
            << QVariant(QStringLiteral("http://127.0.0.1:8787")) << "http://127.0.0.1:8787";
        QTest::newRow("plain http elsewhere is refused")
            << QVariant(QStringLiteral("http://other.example")) << "https://enrichment.example";
        // A refused address is no error for the caller: the built-in endpoint takes its place.
        QTest::newRow("user info is refused")
            << QVariant(QStringLiteral("https://me:pw@other.example")) << "https://enrichment.example";
        QTest::newRow("another scheme is refused")
            << QVariant(QStringLiteral("file:///tmp/x")) << "https://enrichment.example";
    }

    void workerUrl()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        Fixture f;
        if (stored.isValid())
            f.preferences->setString(PreferenceKeys::metadataWorkerUrl.key(), stored.toString());
        QCOMPARE(f.access.metadataWorkerUrl(), expected);
        // Both ways of reading the address must apply the same rules, so each row is checked
        // through both.
        QCOMPARE(f.access.freshMetadataWorkerUrl(), expected);
    }

    void configurationIsCheckedAndNeverLogged_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("complete");
        QTest::newRow("https and a key") << "https://enrichment.example" << testSigningKey << true;
        QTest::newRow("loopback http") << "http://127.0.0.1:9" << testSigningKey << true;
        QTest::newRow("no key") << "https://enrichment.example" << QByteArray() << false;
        // The first 42 characters of a good key are too few.
        QTest::newRow("short key") << "https://enrichment.example" << testSigningKey.left(42) << false;
        // The length stays right here and just one character is wrong, so this row tests the
        // alphabet and not the length.
        QTest::newRow("key with a padding sign")
            << "https://enrichment.example" << QByteArray(testSigningKey).replace(0, 1, "=") << false;
        QTest::newRow("plain http elsewhere") << "http://enrichment.example" << testSigningKey << false;
        QTest::newRow("endpoint with a path") << "https://enrichment.example/api" << testSigningKey << false;
        QTest::newRow("no endpoint") << "" << testSigningKey << false;
    }

    void configurationIsCheckedAndNeverLogged()
    {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, key);
        QFETCH(bool, complete);
        // The log is emptied first, so that what it holds afterwards comes from this row.
        AppLog::reset();
        QCOMPARE(EnrichmentConfig::fromValues(endpoint, key).isComplete(), complete);
        // Looking for the first 20 characters also finds a key that was logged cut short. Without
        // a key the search text would be empty, and every text contains that.
        if (!key.isEmpty())
            QVERIFY(!AppLog::memoryText().contains(QString::fromLatin1(key.left(20))));
    }

    void configurationFileAndEnvironment()
    {
        TempAppFolders temp;
        QFile file(temp.folders().support + QStringLiteral("/enrichment.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"endpoint\": \"https://enrichment.example\", \"signing_key\": \"" + testSigningKey + "\"}");
        // Closing writes the buffered text to disk before load() reads the file.
        file.close();
        QVERIFY(EnrichmentConfig::load(temp.folders().support).isComplete());
        qputenv("KELVORA_ENRICHMENT_ENDPOINT", "http://127.0.0.1:4444");
        // The environment replaces the endpoint alone; the signing key still comes from the file.
        const EnrichmentConfig overridden = EnrichmentConfig::load(temp.folders().support);
        // Unset before the comparisons: a failing QCOMPARE leaves the function at once, and the
        // variable would then leak into what runs later.
        qunsetenv("KELVORA_ENRICHMENT_ENDPOINT");
        QCOMPARE(overridden.endpoint, QUrl(QStringLiteral("http://127.0.0.1:4444")));
        QCOMPARE(overridden.signingKey, testSigningKey);
        // A folder without the file gives an incomplete configuration.
        TempAppFolders empty;
        QVERIFY(!EnrichmentConfig::load(empty.folders().support).isComplete());
    }
};

QTEST_GUILESS_MAIN(TestEnrichmentAccess)
#include "tst_EnrichmentAccess.moc"
