/*
 * Checks the SOAP side of DLNA casting: the times and XML a controller writes, the answers it
 * reads, and the requests it sends. The formatting and parsing helpers are called directly with
 * rows of input and expected output. The sending tests run invokeAction against a FakeDlnaRenderer
 * on loopback, which records the headers and body it receives and can be told to fail or delay an
 * action by name. The coroutines are driven to their end by waitForTask, which also lets their
 * exceptions reach the test.
 */
#include "casting/dlna/DlnaSoap.h"
#include "platform/http/HttpClient.h"
#include "support/FakeDlnaRenderer.h"
#include "support/TaskWait.h"

#include <QTest>

using namespace std::chrono_literals;

class TestDlnaSoap : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void formatsHms_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("an hour and more") << 3725.0 << "1:02:05";
        QTest::newRow("under a minute") << 59.0 << "0:00:59";
        // Hours are neither padded nor wrapped at a day: 90000 / 3600 gives 25, where a clock time
        // would start again at 1.
        QTest::newRow("over a day") << 90000.0 << "25:00:00";
        // The seconds are cut, not rounded, or 3725.9 would come out as 1:02:06.
        QTest::newRow("fractions dropped") << 3725.9 << "1:02:05";
        QTest::newRow("zero") << 0.0 << "0:00:00";
    }
    void formatsHms()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatHms(seconds), text);
    }

    void escapesXmlOnce()
    {
        // The input counts as raw text, so an entity already in it has its ampersand escaped
        // again. Apostrophes stay as they are.
        QCOMPARE(xmlEscape(QStringLiteral("Tom & \"Jerry\" <3 'ok' &amp;")),
            QStringLiteral("Tom &amp; &quot;Jerry&quot; &lt;3 'ok' &amp;amp;"));
    }

    void readsAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<qint64>("position"); // -1: none
        QTest::addColumn<QString>("state");
        QTest::newRow("fractions ignored")
            << "<RelTime>1:02:05.500</RelTime><CurrentTransportState>PLAYING</CurrentTransportState>" << qint64(3725)
            << "PLAYING";
        QTest::newRow("first element wins")
            << "<RelTime>0:00:10</RelTime><RelTime>0:00:20</RelTime>" << qint64(10) << "";
        QTest::newRow("not implemented") << "<RelTime>NOT_IMPLEMENTED</RelTime>" << qint64(-1) << "";
        // Without the hours group the text is no valid time, so it gives no position instead of
        // being read as two minutes and five seconds.
        QTest::newRow("two groups only") << "<RelTime>02:05</RelTime>" << qint64(-1) << "";
        // Twenty nines do not fit in 64 bits; the reader must give nothing rather than a wrapped
        // or clamped number.
        QTest::newRow("absurd digits") << "<RelTime>99999999999999999999:00:00</RelTime>" << qint64(-1) << "";
        QTest::newRow("state up to the next tag")
            << "<CurrentTransportState>PAUSED_PLAYBACK</CurrentTransportState>" << qint64(-1) << "PAUSED_PLAYBACK";
    }
    void readsAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(qint64, position);
        QFETCH(QString, state);
        // The table cannot hold an empty optional in a qint64 column, so -1 stands for it; a
        // parsed position is not negative.
        QCOMPARE(relTimeSeconds(answer).value_or(-1), position);
        QCOMPARE(currentTransportState(answer), state);
    }

    void sendsActionsByteExact()
    {
        FakeDlnaRenderer tv;
        HttpClient http;
        const DlnaRenderer renderer { QStringLiteral("TV"), tv.controlUrl() };
        waitForTask(invokeAction(http, renderer, QStringLiteral("Seek"),
            avTransportAction(QStringLiteral("Seek"),
                QStringLiteral("<Unit>REL_TIME</Unit><Target>%1</Target>").arg(formatHms(3725)))));
        // Both the URL and the title hold an ampersand, so the recorded body shows how many times
        // each was escaped.
        waitForTask(invokeAction(http, renderer, QStringLiteral("SetAVTransportURI"),
            setAvTransportUriAction(QStringLiteral("http://127.0.0.1:1/v.ts?a=1&b=2"), QStringLiteral("A&B"),
                QStringLiteral("video/mp2t"))));

        const QList<ReceivedAction> actions = tv.actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0].body,
            QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
                       "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:Seek "
                       "xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\"><InstanceID>0</InstanceID><Unit>REL_TIME"
                       "</Unit><Target>1:02:05</Target></u:Seek></s:Body></s:Envelope>"));
        // Header names are matched without regard to case, as HTTP defines them. A missing header
        // gives an empty array, which then fails the comparison.
        const auto header = [](const ReceivedAction& action, const QByteArray& name) {
            for (const auto& [key, value] : action.headers) {
                if (key.compare(name, Qt::CaseInsensitive) == 0) {
                    return value;
                }
            }
            return QByteArray();
        };
        QCOMPARE(header(actions[0], "Content-Type"), QByteArray("text/xml; charset=\"utf-8\""));
        QCOMPARE(header(actions[0], "SOAPACTION"), QByteArray("\"urn:schemas-upnp-org:service:AVTransport:1#Seek\""));

        // The title is escaped inside the metadata and once more with all of it; the URL in CurrentURI once.
        const QByteArray set = actions[1].body;
        QVERIFY(set.contains("<CurrentURI>http://127.0.0.1:1/v.ts?a=1&amp;b=2</CurrentURI>"));
        // Traced for the title: A&B gains one level of escaping inside the DIDL-Lite document and
        // a second when that document becomes the text of CurrentURIMetaData. The URL in the res
        // element goes through the same two levels.
        QVERIFY(set.contains(
            "<CurrentURIMetaData>&lt;DIDL-Lite xmlns=&quot;urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/&quot; "
            "xmlns:dc=&quot;http://purl.org/dc/elements/1.1/&quot; "
            "xmlns:upnp=&quot;urn:schemas-upnp-org:metadata-1-0/upnp/&quot;&gt;&lt;item id=&quot;0&quot; "
            "parentID=&quot;-1&quot; restricted=&quot;1&quot;&gt;&lt;dc:title&gt;A&amp;amp;B&lt;/dc:title&gt;"
            "&lt;upnp:class&gt;object.item.videoItem&lt;/upnp:class&gt;&lt;res "
            "protocolInfo=&quot;http-get:*:video/mp2t:DLNA.ORG_OP=01&quot;&gt;http://127.0.0.1:1/v.ts?a=1&amp;amp;b=2"
            "&lt;/res&gt;&lt;/item&gt;&lt;/DIDL-Lite&gt;</CurrentURIMetaData>"));
    }

    void failuresNameTheAction()
    {
        FakeDlnaRenderer tv;
        tv.statusByAction.insert(QStringLiteral("Play"), 500);
        // Three seconds is well past the 500 ms allowed to Pause below, so the time limit ends the
        // call before the answer comes.
        tv.delayMsByAction.insert(QStringLiteral("Pause"), 3000);
        HttpClient http;
        const DlnaRenderer renderer { QStringLiteral("TV"), tv.controlUrl() };
        try {
            waitForTask(
                invokeAction(http, renderer, QStringLiteral("Play"), avTransportAction(QStringLiteral("Play"))));
            QFAIL("a 500 was taken for an answer");
        } catch (const AppException& error) {
            QCOMPARE(error.message(), QStringLiteral("TV rejected Play (HTTP 500)"));
        }
        try {
            waitForTask(invokeAction(
                http, renderer, QStringLiteral("Pause"), avTransportAction(QStringLiteral("Pause")), 500ms));
            QFAIL("a renderer that did not answer in time was taken for an answer");
        } catch (const HttpError& error) {
            // The kind is checked too, since a refused or dropped connection would also be an
            // HttpError.
            QCOMPARE(error.kind(), HttpError::Kind::timeout);
        }
    }
};

QTEST_GUILESS_MAIN(TestDlnaSoap)
#include "tst_DlnaSoap.moc"
