// The signature is written twice, on purpose: the app signs with Qt's HMAC, the service checks with OpenSSL's,
// and both are held to the same known answers, so one side's mistake cannot hide behind the other's.

#include "EnrichmentTestSupport.h"
#include "SignatureCheck.h"
#include "platform/PreferenceKeys.h"

#include <QTest>

namespace {

// Part of the signed text, so the known answers below hold for this id alone.
const QString vectorDevice = QStringLiteral("AbCdEfGhIjKlMnOpQrStUv");

// Compares names exactly, case included, and returns the first match. A missing header gives an
// empty array, which then fails the comparison with a non-empty expected value.
QByteArray header(const HttpHeaders& headers, const QByteArray& name)
{
    for (const auto& [key, value] : headers) {
        if (key == name)
            return value;
    }
    return {};
}

} // namespace

// Nothing goes over the network: both sides are called directly, and the time comes from a fake
// clock or an argument, so results do not depend on when the tests run.
class TestRequestSignature : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The signatures are fixed for testSigningKey, time stamp 1700000000 and vectorDevice; a
    // change to one of these or to the signed text needs new values. The first two rows differ in
    // one letter, Vance and Vancf, and share no visible likeness in the result.
    void knownAnswers_data()
    {
        QTest::addColumn<QString>("pathAndQuery");
        QTest::addColumn<QByteArray>("signature");
        QTest::newRow("two-word person name")
            << QStringLiteral("/v1/person?name=Ada+Vance&language=en-US")
            << QByteArray("c0c8fa73f7ffa474fc3c4cd011984eb8692020fd8b3644c84aae3b76ebe761ef");
        QTest::newRow("one character of the query changed")
            << QStringLiteral("/v1/person?name=Ada+Vancf&language=en-US")
            << QByteArray("503863ab0d66197b965278593ae09d9c264f72a463ed6412a7b699f368bc530b");
        QTest::newRow("runtime, path alone") << QStringLiteral(
            "/v1/runtime") << QByteArray("f59927d07d9b1461945d2e08dc3f56fed82a85d8d448d78e5997f45f22f282e1");
    }

    void knownAnswers()
    {
        QFETCH(QString, pathAndQuery);
        QFETCH(QByteArray, signature);

        // The app's side.
        TempAppFolders temp;
        auto preferences = temp.openPreferences();
        // Stored before access is built, so that the headers carry this id and not another one.
        preferences->setString(PreferenceKeys::kelvoraDeviceId.key(), vectorDevice);
        FakeClock clock { vectorTimeMs };
        HttpClient http;
        EnrichmentAccess access(
            EnrichmentConfig::fromValues(QStringLiteral("https://enrichment.example"), testSigningKey), *preferences,
            http, clock);
        const HttpHeaders headers = access.signedHeaders(QStringLiteral("GET"), pathAndQuery);
        // The clock counts milliseconds but the header carries whole seconds, so vectorTimeMs is
        // divided by 1000 on the way.
        QCOMPARE(header(headers, "x-kelvora-ts"), QByteArray("1700000000"));
        QCOMPARE(header(headers, "x-kelvora-device"), vectorDevice.toUtf8());
        QCOMPARE(header(headers, "x-kelvora-sig"), signature);

        // The service's side: the same answer, and the check accepts exactly that signature.
        const QByteArray message = "1700000000.GET." + pathAndQuery.toUtf8() + '.' + vectorDevice.toUtf8();
        QCOMPARE(enrichd::SignatureCheck::sign(testSigningKey, message), signature);
        const enrichd::SignatureCheck check(testSigningKey, 300);
        // One name is written with capitals because HTTP header names ignore case, and the check
        // has to find it all the same.
        const QList<QPair<QByteArray, QByteArray>> sent { { "X-Kelvora-Ts", "1700000000" },
            { "x-kelvora-device", vectorDevice.toUtf8() }, { "x-kelvora-sig", signature } };
        // The service's time is 100 seconds after the stamp, inside the 300 allowed.
        QCOMPARE(
            check.check(sent, "GET", pathAndQuery.toUtf8(), 1'700'000'100), enrichd::SignatureCheck::Verdict::accepted);
    }

    // Pairs keep the order they are given in; sorted by name, language would come first. Both
    // order and escapes matter because the signature covers the encoded text. A space becomes "+",
    // so a real plus has to become %2B and an ampersand %26 to stay inside the value.
    void formEncodingIsWhatWasSigned()
    {
        QCOMPARE(EnrichmentAccess::formEncode({ { QStringLiteral("name"), QStringLiteral("Ada Vance") },
                     { QStringLiteral("language"), QStringLiteral("en-US") } }),
            QByteArray("name=Ada+Vance&language=en-US"));
        QCOMPARE(EnrichmentAccess::formEncode({ { QStringLiteral("title"), QStringLiteral("Amélie + Nino & co") } }),
            QByteArray("title=Am%C3%A9lie+%2B+Nino+%26+co"));
    }

    // The service's time is 1700000000 in every row, with 300 seconds allowed either way.
    // 1699999400 is 600 behind and 1700000400 is 400 ahead, so both are stale although their
    // signatures match.
    void serviceRefusesWhatIsNotSignedRight_data()
    {
        QTest::addColumn<QByteArray>("ts");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("verdict");
        using V = enrichd::SignatureCheck::Verdict;
        QTest::newRow("signed target") << QByteArray("1700000000") << QByteArray("AbCdEfGhIjKlMnOpQrStUv")
                                       << QByteArray("/v1/runtime") << int(V::accepted);
        QTest::newRow("other target") << QByteArray("1700000000") << QByteArray("AbCdEfGhIjKlMnOpQrStUv")
                                      << QByteArray("/v1/runtime?x=1") << int(V::badSignature);
        // Differs in its last letter only and keeps the length, so it passes as a device id and
        // fails on the signature.
        QTest::newRow("other device") << QByteArray("1700000000") << QByteArray("AbCdEfGhIjKlMnOpQrStUw")
                                      << QByteArray("/v1/runtime") << int(V::badSignature);
        QTest::newRow("ten minutes old") << QByteArray("1699999400") << QByteArray("AbCdEfGhIjKlMnOpQrStUv")
                                         << QByteArray("/v1/runtime") << int(V::staleTimestamp);
        QTest::newRow("from the future") << QByteArray("1700000400") << QByteArray("AbCdEfGhIjKlMnOpQrStUv")
                                         << QByteArray("/v1/runtime") << int(V::staleTimestamp);
        // Read as a floating-point number, 17e8 would be exactly the service's time, so this row
        // shows that plain digits are required.
        QTest::newRow("time stamp not digits") << QByteArray("17e8") << QByteArray("AbCdEfGhIjKlMnOpQrStUv")
                                               << QByteArray("/v1/runtime") << int(V::badTimestamp);
        // The signature does not fit this device either, yet badDevice is expected: the form of
        // the id is judged before the signature.
        QTest::newRow("device id too short")
            << QByteArray("1700000000") << QByteArray("short") << QByteArray("/v1/runtime") << int(V::badDevice);
    }

    void serviceRefusesWhatIsNotSignedRight()
    {
        QFETCH(QByteArray, ts);
        QFETCH(QByteArray, device);
        QFETCH(QByteArray, target);
        QFETCH(int, verdict);
        // Always signed over "/v1/runtime" with the vector device; the row changes what the service sees.
        const QByteArray signature
            = enrichd::SignatureCheck::sign(testSigningKey, ts + ".GET./v1/runtime.AbCdEfGhIjKlMnOpQrStUv");
        const enrichd::SignatureCheck check(testSigningKey, 300);
        QCOMPARE(
            int(check.check({ { "x-kelvora-ts", ts }, { "x-kelvora-device", device }, { "x-kelvora-sig", signature } },
                "GET", target, 1'700'000'000)),
            verdict);
        // The same request without its signature gives missingHeader in every row, even those with
        // a stale or malformed time stamp or a short device id, so presence is judged before any
        // value.
        QCOMPARE(check.check({ { "x-kelvora-ts", ts }, { "x-kelvora-device", device } }, "GET", target, 1'700'000'000),
            enrichd::SignatureCheck::Verdict::missingHeader);
    }
};

QTEST_GUILESS_MAIN(TestRequestSignature)
#include "tst_RequestSignature.moc"
