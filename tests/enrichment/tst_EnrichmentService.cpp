// The service on its own: what it answers without the app's client, and the kelvora-enrichd executable.

#include "EnrichmentTestSupport.h"
#include "FormQuery.h"
#include "SignatureCheck.h"
#include "support/TaskWait.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray device = "AbCdEfGhIjKlMnOpQrStUv";

// Builds the three headers a signed GET carries. The signed text is time stamp, "GET", target and
// device joined by dots, so /v1/runtime at 1700000000 gives "1700000000.GET./v1/runtime." followed
// by the device id. The target must be exactly what goes out, query and escapes included, and the
// time stamp must be the one sent in its own header.
HttpHeaders signedFor(const QByteArray& target, qint64 nowSeconds)
{
    const QByteArray ts = QByteArray::number(nowSeconds);
    return { { "x-kelvora-ts", ts }, { "x-kelvora-device", device },
        { "x-kelvora-sig", enrichd::SignatureCheck::sign(testSigningKey, ts + ".GET." + target + '.' + device) } };
}

} // namespace

class TestEnrichmentService : public QObject
{
    Q_OBJECT
private:
    // Each test makes its own Fixture and so gets a fresh service, started before the first
    // request. Members are destroyed in reverse order, so the service goes before the client.
    struct Fixture
    {
        HttpClient http;
        enrichd::EnrichmentService service { EnrichmentFixture::serviceOptions() };
        Fixture() { service.start(); }

        // Sends one request and waits for its answer. Without headers the request goes unsigned. A
        // method other than GET changes the request but not headers made by signedFor, which
        // always signs for GET.
        HttpResponse get(const QByteArray& target, HttpHeaders headers = {}, const QByteArray& method = "GET")
        {
            HttpRequest request;
            // The target is appended as text, and strict parsing does not repair odd characters as
            // the tolerant mode would, so the target sent stays the target signed.
            request.url = QUrl(service.url().toString() + QString::fromLatin1(target), QUrl::StrictMode);
            request.method = method;
            request.headers = std::move(headers);
            request.timeout = 5s;
            return waitForTask(http.send(request));
        }
        HttpResponse signedGet(const QByteArray& target)
        {
            // The real time is used because this fixture does not give its service a clock through
            // setNowSeconds.
            return get(target, signedFor(target, QDateTime::currentSecsSinceEpoch()));
        }
        // Throws when the body is not JSON. The status is not looked at, so tests that care about
        // it compare it themselves.
        static nlohmann::ordered_json json(const HttpResponse& response)
        {
            return nlohmann::ordered_json::parse(response.body.toStdString());
        }
    };

private Q_SLOTS:
    void versionNeedsNoSignature()
    {
        Fixture f;
        const HttpResponse response = f.get("/v1/version");
        QCOMPARE(response.status, 200);
        QCOMPARE(response.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(response.header("Cache-Control"), QByteArray("no-store"));
        // The parsed document is a temporary that ends with this statement. Plain auto copies the
        // part out of it; a reference would dangle.
        const auto windows = Fixture::json(response)["platforms"]["windows"];
        QCOMPARE(windows["build"].get<int>(), 12);
        QCOMPARE(windows["version"].get<std::string>(), "1.5.0");
        QVERIFY(windows["url"].get<std::string>().starts_with("https://"));
        QCOMPARE(windows["mode"].get<std::string>(), "sideload");
        // This build's own platform is offered too.
        const auto platform = Fixture::json(response)["platforms"]["linux"];
        QCOMPARE(platform["build"].get<int>(), 12);
        QVERIFY(platform["url"].get<std::string>().starts_with("https://"));
    }

    // Unless a row is about signing, its request is signed, so that the expected status comes from
    // the case itself and not from a 401. The POST row carries a signature made for GET and still
    // expects 405.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("sign");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::newRow("runtime unsigned") << QByteArray("/v1/runtime") << false << QByteArray("GET") << 401;
        QTest::newRow("runtime signed") << QByteArray("/v1/runtime") << true << QByteArray("GET") << 200;
        QTest::newRow("POST") << QByteArray("/v1/runtime") << true << QByteArray("POST") << 405;
        QTest::newRow("unknown path") << QByteArray("/v1/other") << true << QByteArray("GET") << 404;
        // A language alone names nothing to search for, which is a bad request (400). The next row
        // asks a proper question that has no match, which is 404.
        QTest::newRow("enrich without anything to look for")
            << QByteArray("/v1/enrich?language=en-US") << true << QByteArray("GET") << 400;
        QTest::newRow("unknown title") << QByteArray("/v1/enrich?title=Nothing&language=en-US") << true
                                       << QByteArray("GET") << 404;
        // The title decodes to x' OR '1'='1. Pasted into an SQL condition it could match every
        // row; as a plain title it matches none, hence 404.
        QTest::newRow("quotes stay data")
            << QByteArray("/v1/enrich?title=x%27+OR+%271%27%3D%271&language=en-US") << true << QByteArray("GET") << 404;
        QTest::newRow("one-letter person")
            << QByteArray("/v1/person?name=A&language=en-US") << true << QByteArray("GET") << 400;
        QTest::newRow("warnings without parameters") << QByteArray("/v1/warnings") << true << QByteArray("GET") << 400;
        // The path and "?title=" take 17 bytes, so the target is 5017 bytes long.
        QTest::newRow("request too long")
            << QByteArray("/v1/enrich?title=") + QByteArray(5000, 'a') << true << QByteArray("GET") << 414;
    }

    void answers()
    {
        QFETCH(QByteArray, target);
        QFETCH(bool, sign);
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        Fixture f;
        const HttpHeaders headers = sign ? signedFor(target, QDateTime::currentSecsSinceEpoch()) : HttpHeaders {};
        QCOMPARE(f.get(target, headers, method).status, status);
    }

    // In form encoding a plus is a space and %2B is a plus, while %C3%A9 is the two UTF-8 bytes of
    // one é. A name without "=" still counts as present. The request at the end shows that the
    // person route finds its name through the same decoding.
    void queriesAreFormDecoded()
    {
        QCOMPARE(enrichd::FormQuery("name=Ada+Vance&language=en-US").value("name"), QStringLiteral("Ada Vance"));
        QCOMPARE(enrichd::FormQuery("name=Ada%2BVance").value("name"), QStringLiteral("Ada+Vance"));
        QCOMPARE(enrichd::FormQuery("title=Am%C3%A9lie&x").value("title"), QStringLiteral("Amélie"));
        QVERIFY(enrichd::FormQuery("title=Am%C3%A9lie&x").contains("x"));
        Fixture f;
        QCOMPARE(Fixture::json(f.signedGet("/v1/person?name=Ada+Vance&language=en-US"))["credits"].size(), 4u);
    }

    // An advisory that cannot be settled is still answered with JSON, unlike an unknown title at
    // /v1/enrich, which gets 404. Readers therefore have to test item_id for 0 before using it.
    void unknownAdvisoryHasItemIdZero()
    {
        Fixture f;
        const auto answer = Fixture::json(f.signedGet("/v1/warnings?title=Nothing+Here&year=2001"));
        QCOMPARE(answer["item_id"].get<int>(), 0);
        QCOMPARE(answer["warnings"].size(), 0u);
        // A TMDB number that a movie and a series share needs the title to choose.
        QCOMPARE(Fixture::json(f.signedGet("/v1/warnings?tmdb=5150"))["item_id"].get<int>(), 0);
        QCOMPARE(Fixture::json(f.signedGet("/v1/warnings?tmdb=5150&title=Midnight+Ferry"))["item_id"].get<int>(), 109);
        QCOMPARE(Fixture::json(f.signedGet("/v1/warnings?tmdb=5150&title=Riverside"))["item_id"].get<int>(), 110);
    }

    // An unknown id or poster has no key in the answer, but an unknown running time is sent as 0,
    // so the two need different handling.
    void absentFieldsAreLeftOut()
    {
        Fixture f;
        const auto orchard = Fixture::json(f.signedGet("/v1/enrich?type=movie&tmdb_id=7305&language=en-US"));
        QVERIFY(!orchard.contains("imdb_id"));
        QVERIFY(!orchard.contains("poster_url"));
        QCOMPARE(orchard["runtime_minutes"].get<int>(), 0);
        QCOMPARE(orchard["language"].get<std::string>(), "en-US");
    }

    // Starts the executable twice with the same arguments and changes nothing but the key file's
    // permissions in between, so the refusal can be put down to them.
    void theExecutableRefusesAKeyOthersCanRead()
    {
        QTemporaryDir dir;
        const QString keyPath = dir.filePath(QStringLiteral("enrichd.key"));
        QFile key(keyPath);
        QVERIFY(key.open(QIODevice::WriteOnly));
        // The line end is not part of the key: the signed request further down uses testSigningKey
        // without it and is accepted.
        key.write(testSigningKey + '\n');
        // Closing writes out the buffered key before another process reads the file.
        key.close();
        QVERIFY(key.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The port
        // picked is read from the program's first output line.
        const QStringList arguments { QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
            QStringLiteral("--key-file"), keyPath, QStringLiteral("--db"),
            dir.filePath(QStringLiteral("store.sqlite")) };

        QProcess refused;
        refused.start(QStringLiteral(KELVORA_ENRICHD_PATH), arguments);
        QVERIFY(refused.waitForFinished(10000));
        QVERIFY(refused.exitCode() != 0);
        QVERIFY(refused.readAllStandardError().contains("other users"));

        QVERIFY(key.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        // Declared after dir, so if a check fails early the QProcess destructor kills the program
        // before the folder is removed.
        QProcess running;
        running.start(QStringLiteral(KELVORA_ENRICHD_PATH), arguments);
        // Waiting for the announcement keeps the first request from arriving before the program
        // listens.
        QVERIFY(running.waitForReadyRead(10000));
        const QByteArray line = running.readLine().trimmed();
        QVERIFY2(line.startsWith("listening on http://127.0.0.1:"), line.constData());
        // Cutting the 13 characters of "listening on " leaves the base address with its port.
        const QUrl base(QString::fromLatin1(line.mid(int(qstrlen("listening on ")))));
        HttpClient http;
        QCOMPARE(waitForTask(http.get(QUrl(base.toString() + QStringLiteral("/v1/version")))).status, 200);
        HttpRequest request;
        request.url = QUrl(base.toString() + QStringLiteral("/v1/runtime"));
        request.headers = signedFor("/v1/runtime", QDateTime::currentSecsSinceEpoch());
        const HttpResponse runtime = waitForTask(http.send(request));
        QCOMPARE(runtime.status, 200);
        QVERIFY(runtime.body.contains("name_rules"));
        running.terminate();
        // Once the process has finished, its error output is complete and the log checks below
        // cannot miss a late line.
        QVERIFY(running.waitForFinished(5000));
        // Neither the key nor what was asked shows in its log.
        const QByteArray log = running.readAllStandardError();
        QVERIFY(log.contains("GET /v1/runtime 200"));
        QVERIFY(!log.contains(testSigningKey));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("store.sqlite"))));
    }
};

QTEST_GUILESS_MAIN(TestEnrichmentService)
#include "tst_EnrichmentService.moc"
