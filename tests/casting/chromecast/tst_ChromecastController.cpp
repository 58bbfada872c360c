/*
 * Drives the Cast frame codec, the mDNS parser and the controller, checking the exact messages
 * that cross the wire. The pure parts are fed hand-made bytes, while the session tests connect a
 * controller to a scripted receiver and read back what it recorded. A session normally runs from
 * LAUNCH, through a receiver status naming the application, to LOAD, and then to a media status
 * whose id the later commands need. Sending and receiving are asynchronous, so expected traffic is
 * polled for with QTRY macros, and traffic that must not appear is given a short fixed wait first.
 */
#include "casting/chromecast/CastFrames.h"
#include "casting/chromecast/ChromecastController.h"
#include "casting/chromecast/MdnsMessages.h"
#include "core/log/AppLog.h"
#include "core/log/CredentialRedaction.h"
#include "platform/AppException.h"
#include "support/ScriptedCastReceiver.h"
#include "support/TaskWait.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

using namespace std::chrono_literals;

namespace {

// Every Cast message carries a namespace that says which conversation it belongs to; the tests
// sort the recorded traffic by these.
const QString receiverNs = QStringLiteral("urn:x-cast:com.google.cast.receiver");
const QString mediaNs = QStringLiteral("urn:x-cast:com.google.cast.media");
const QString connectionNs = QStringLiteral("urn:x-cast:com.google.cast.tp.connection");
const QString heartbeatNs = QStringLiteral("urn:x-cast:com.google.cast.tp.heartbeat");
// The path holds the word "secret" so that a log test can tell whether the credentials were
// removed.
const QString movieUrl = QStringLiteral("http://127.0.0.1:1/movie/user/secret/12.mkv");

// Returns the text after the marker for each log line that has it, so whatever stands before the
// marker doesn't affect comparisons. The log is reset before each test, so only the running test's
// lines are found.
QStringList castLog()
{
    QStringList lines;
    const QString marker = QStringLiteral("[cast] ");
    for (const QString& line : std::as_const(AppLog::logLines())) {
        const qsizetype at = line.indexOf(marker);
        if (at >= 0)
            lines << line.mid(at + marker.size());
    }
    return lines;
}

// What the receiver got on the receiver and media namespaces: destination, then the payload as sent.
QStringList wire(const ScriptedCastReceiver& receiver)
{
    QStringList lines;
    for (const auto& one : receiver.commands())
        lines << one.destination + QLatin1Char(' ') + QString::fromUtf8(one.payload);
    return lines;
}

// Addresses the scripted receiver by the port it listens on, so the session tests need no
// discovery.
ChromecastDevice deviceAt(const ScriptedCastReceiver& receiver)
{
    return { QStringLiteral("cc-1"), QStringLiteral("Living Room"), QHostAddress::LocalHost, receiver.port() };
}

// Makes only the four-byte big-endian length that starts a Cast frame; a caller appends the body
// it wants, whether or not it matches. A length of 3 gives the bytes 0, 0, 0, 3.
QByteArray frameOfLength(quint32 length)
{
    QByteArray frame(4, '\0');
    qToBigEndian(length, frame.data());
    return frame;
}

const char* const pingPayload = R"({"type":"PING"})";
// Expected traffic in the form wire() produces: destination, a space, then the payload. It is
// compared as text, so key order and number format count as well as the values.
const char* const connectToReceiver = R"(receiver-0 {"type":"CONNECT"})";
const char* const connectToApplication = R"(web-1 {"type":"CONNECT"})";
// Request ids count up within a connection: LAUNCH takes 1, LOAD takes 2, and the next command,
// whichever it is, takes 3.
const char* const launchMessage = R"(receiver-0 {"type":"LAUNCH","appId":"CC1AD845","requestId":1})";
// The LOAD text is cut in two around the media address, so a test joins head, movieUrl and tail.
// The 95.0 is the start position in seconds that the test passes to connect().
const char* const movieLoadHead = R"(web-1 {"type":"LOAD","autoplay":true,"currentTime":95.0,"media":{"contentId":")";
const char* const movieLoadTail
    = R"(","contentType":"video/x-matroska","streamType":"BUFFERED","metadata":{"metadataType":0,"title":"The Movie","images":[{"url":"http://127.0.0.1:1/poster.jpg"}]}},"requestId":2})";
const char* const stopMessage = R"(receiver-0 {"type":"STOP","requestId":3})";
// Payload alone, without a destination, because its test compares it with the payload and not with
// a wire() line.
const char* const liveLoadMessage
    = R"({"type":"LOAD","autoplay":true,"currentTime":0.0,"media":{"contentId":"http://127.0.0.1:1/live/u/p/77.m3u8","contentType":"application/x-mpegurl","streamType":"LIVE","metadata":{"metadataType":0,"title":"News"}},"requestId":2})";
const char* const pauseMessage = R"(web-1 {"mediaSessionId":42,"type":"PAUSE","requestId":3})";
const char* const playMessage = R"(web-1 {"mediaSessionId":42,"type":"PLAY","requestId":4})";
// The time is in whole seconds: the test seeks to 125900 ms and expects 125, so the fraction is
// cut off and not rounded up to 126.
const char* const seekMessage
    = R"(web-1 {"mediaSessionId":42,"type":"SEEK","currentTime":125,"resumeState":"PLAYBACK_START","requestId":5})";
const char* const pongPayload = R"({"type":"PONG"})";

} // namespace

// The Chromecast sender and controller against a scripted receiver and mDNS responder on the loopback address.
class TestChromecastController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the log of an earlier one.
    void init() { AppLog::reset(); }

    void framesRoundTripAndBadFramesBreakTheReader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("broken");
        const QByteArray good = encodeCastFrame({ "sender-0", "receiver-0", "urn:x", pingPayload });
        QTest::newRow("whole frame") << good << false;
        // Three bytes are missing, which is normal for a stream that arrives in pieces: the reader
        // has to give no message yet and still not count as broken.
        QTest::newRow("frame in progress") << good.left(good.size() - 3) << false;
        // One byte over the limit, 65537, with no body behind it: the reader must refuse on the
        // length alone instead of waiting for the rest.
        QTest::newRow("length just over 64 KiB") << frameOfLength(64 * 1024 + 1) << true;
        // Read as a signed 32-bit number this length would be -1 and slip under an upper limit, so
        // the row also guards the comparison's type.
        QTest::newRow("huge length") << frameOfLength(0xffffffffu) << true;
        // A string field whose length runs past the frame's end.
        QTest::newRow("field past its frame") << frameOfLength(3) + QByteArray("\x12\x7f\x41", 3) << true;
        // Wire type 7 does not exist.
        QTest::newRow("unknown wire type") << frameOfLength(1) + QByteArray("\x0f", 1) << true;
        // The last byte announces a further one, but the frame ends there.
        QTest::newRow("unterminated varint") << frameOfLength(2) + QByteArray("\x08\xff", 2) << true;
    }
    void framesRoundTripAndBadFramesBreakTheReader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, broken);
        CastFrameReader reader;
        reader.append(bytes);
        const std::optional<CastMessage> message = reader.next();
        QCOMPARE(reader.isBroken(), broken);
        // The row's name decides which outcome is expected. Renaming the "whole frame" row without
        // changing this line would send it to the other branch, where its valid message fails the
        // test.
        if (QByteArray(QTest::currentDataTag()) == "whole frame") {
            QVERIFY(message);
            QCOMPARE(*message, (CastMessage { "sender-0", "receiver-0", "urn:x", pingPayload }));
        } else {
            QVERIFY(!message);
        }
    }

    void castContentTypeFollowsTheExtension_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("type");
        // The upper-case extension shows that matching ignores case.
        QTest::newRow("mkv") << "http://h/movie/u/p/1.MKV"
                             << "video/x-matroska";
        QTest::newRow("ts") << "http://h/live/u/p/1.ts"
                            << "video/mp2t";
        // The query has to be dropped before the extension is looked for, or "m3u8?token=abc"
        // would match nothing.
        QTest::newRow("m3u8 with a query") << "http://h/live/u/p/1.m3u8?token=abc"
                                           << "application/x-mpegurl";
        QTest::newRow("webm") << "http://h/x.webm"
                              << "video/webm";
        QTest::newRow("avi") << "http://h/x.avi"
                             << "video/x-msvideo";
        // An address without an extension falls back to MP4.
        QTest::newRow("none") << "http://h/movie/u/p/12"
                              << "video/mp4";
    }
    void castContentTypeFollowsTheExtension()
    {
        QFETCH(QString, url);
        QFETCH(QString, type);
        QCOMPARE(castContentType(url), type);
    }

    void mdnsAnswersGiveTheReceivers()
    {
        // Two receivers with different ports and addresses in one packet, so a parser that mixed
        // up their records would be noticed. The second name has a character outside ASCII, which
        // must survive as UTF-8.
        const QByteArray packet = MdnsAnswer::packet({
            { "Chromecast-aa11", "aa11", "Living Room", "aa11.local", 8009, QHostAddress("127.0.0.2") },
            { "Chromecast-bb22", "bb22", "Chambre d’amis", "bb22.local", 8010, QHostAddress("127.0.0.3") },
        });
        // The address passed here differs from those in the packet, and the results below must
        // carry the packet's own.
        const QList<ChromecastDevice> devices = Mdns::parseCastAnswer(packet, QHostAddress::LocalHost);
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices.at(0), (ChromecastDevice { "aa11", "Living Room", QHostAddress("127.0.0.2"), 8009 }));
        QCOMPARE(devices.at(1), (ChromecastDevice { "bb22", "Chambre d’amis", QHostAddress("127.0.0.3"), 8010 }));

        // The query asks for the Cast service's pointer records.
        const QByteArray query = Mdns::castQuery();
        QVERIFY(query.contains(QByteArray("\x0b_googlecast\x04_tcp\x05local\x00\x00\x0c\x00\x01", 24)));
    }

    void malformedMdnsAnswersGiveNothing_data()
    {
        QTest::addColumn<QByteArray>("packet");
        const QByteArray good = MdnsAnswer::packet(
            { { "Chromecast-aa11", "aa11", "Living Room", "aa11.local", 8009, QHostAddress("127.0.0.2") } });
        // The length is given explicitly because the bytes contain zeros, at which a plain string
        // literal would be cut off. This header announces one answer record, and the rows below
        // append a bad one to it.
        QByteArray header("\x00\x00\x84\x00\x00\x00\x00\x01\x00\x00\x00\x00", 12);
        // Cutting a packet that otherwise parses leaves its last record incomplete.
        QTest::newRow("truncated") << good.left(good.size() - 5);
        QTest::newRow("header only claims records") << header;
        // A name that points at itself: a compression loop.
        QTest::newRow("pointer loop") << header
                + QByteArray("\xc0\x0c\x00\x0c\x00\x01\x00\x00\x00\x78\x00\x02\xc0\x0c", 14);
        // Two names that point at each other.
        QTest::newRow("pointer ping-pong")
            << header + QByteArray("\xc0\x0e\xc0\x0c\x00\x0c\x00\x01\x00\x00\x00\x78\x00\x02\xc0\x0c", 16);
        QTest::newRow("pointer past the end")
            << header + QByteArray("\xc3\xff\x00\x0c\x00\x01\x00\x00\x00\x78\x00\x00", 12);
        // The label claims 63 bytes and only two follow.
        QTest::newRow("label past the end") << header + QByteArray("\x3f\x61\x62", 3);
        // The record claims 65535 bytes of data, far more than the packet holds.
        QTest::newRow("record data past the end")
            << header + QByteArray("\x00\x00\x0c\x00\x01\x00\x00\x00\x78\xff\xff\x00", 12);
        // Bytes 6 and 7 of a DNS header are the answer count, so this one announces 65535 records
        // and contains none.
        QByteArray tooMany = header;
        tooMany[7] = char(0xff);
        tooMany[6] = char(0xff);
        QTest::newRow("more records than any answer holds") << tooMany;
        // Clearing byte 2 of a good packet removes the response flag; the records stay readable,
        // so only the flag can be the reason to reject it.
        QByteArray query = good;
        query[2] = 0;
        QTest::newRow("a query, not an answer") << query;
        // A name longer than 255 bytes, made of 63-byte labels.
        QByteArray longName;
        // Each label takes 64 bytes with its length byte, so five make 320, above the 255 that DNS
        // allows a name.
        for (int i = 0; i < 5; ++i)
            longName += char(63) + QByteArray(63, 'a');
        QTest::newRow("name over 255 bytes")
            << header + longName + QByteArray("\x00\x00\x0c\x00\x01\x00\x00\x00\x78\x00\x00", 11);
    }
    void malformedMdnsAnswersGiveNothing()
    {
        QFETCH(QByteArray, packet);
        // For the pointer rows, returning at all is part of the result: a parser that followed the
        // pointers without a limit would never come back.
        QVERIFY(Mdns::parseCastAnswer(packet, QHostAddress::LocalHost).isEmpty());
    }

    void discoverAsksTheResponderAndSkipsWhatItCannotRead()
    {
        // The first answer is unreadable, the second names one receiver, and the third repeats it
        // and adds another. Discovery must go on past the bad packet and list each receiver once,
        // in the order first seen.
        ScriptedMdnsResponder responder;
        responder.answers << QByteArray("\x00\x00\x84\x00\x00\x00\x00\x01\x00\x00\x00\x00\xc0\x0c", 14)
                          << MdnsAnswer::packet({ { "Chromecast-aa11", "aa11", "Living Room", "aa11.local" } })
                          << MdnsAnswer::packet({ { "Chromecast-aa11", "aa11", "Living Room", "aa11.local" },
                                 { "Chromecast-bb22", "bb22", "Bedroom", "bb22.local", 8010 } });
        // The search is aimed at the scripted responder's port on loopback, so no real device on
        // the network can appear in the result.
        ChromecastController controller(ChromecastSearch { QHostAddress::LocalHost, responder.port(), 600ms });
        const QList<ChromecastDevice> found = waitForTask(controller.discover());
        QVERIFY(!responder.queries.isEmpty());
        QCOMPARE(responder.queries.first(), Mdns::castQuery());
        QStringList names;
        for (const ChromecastDevice& device : found)
            names << device.name + QLatin1Char(' ') + device.address.toString() + QLatin1Char(':')
                    + QString::number(device.port);
        // The first entry gives no port and is expected at 8009, while the second keeps the 8010
        // it states.
        QCOMPARE(names, (QStringList { "Living Room 127.0.0.1:8009", "Bedroom 127.0.0.1:8010" }));
    }

    void connectLaunchesThenLoadsOnceIntoTheLaunchedApplication()
    {
        ScriptedCastReceiver receiver;
        ChromecastController controller;
        QSignalSpy changed(&controller, &ChromecastController::sessionChanged);
        waitForTask(controller.connect(deviceAt(receiver), QStringLiteral("http://127.0.0.1:1/poster.jpg"), false,
            QStringLiteral("The Movie"), movieUrl, 95));
        QVERIFY(controller.hasSession());
        QCOMPARE(controller.device()->name, QStringLiteral("Living Room"));
        QVERIFY(changed.count() >= 1);

        // Polled, because the launch answer and the LOAD that depends on it may arrive after
        // connect() has finished.
        QTRY_COMPARE(receiver.commandTypes(), (QStringList { "LAUNCH", "LOAD" }));
        // The channel opens to the receiver, then to the launched application before LOAD goes there.
        QStringList connects;
        for (const auto& one : std::as_const(receiver.received)) {
            if (one.nameSpace == connectionNs)
                connects << one.destination + QLatin1Char(' ') + QString::fromUtf8(one.payload);
        }
        QCOMPARE(connects, (QStringList { connectToReceiver, connectToApplication }));
        QCOMPARE(wire(receiver),
            (QStringList {
                launchMessage,
                movieLoadHead + movieUrl + movieLoadTail,
            }));
        QCOMPARE(
            castLog(), QStringList { QStringLiteral("receiver ready, loading media: ") + redactCredentials(movieUrl) });
        // The comparison above puts the address through the same redaction on its expected side,
        // so it would pass even if redaction did nothing. This check looks for the secret itself.
        QVERIFY(!castLog().first().contains(QLatin1String("secret")));

        // Later receiver statuses load nothing more.
        receiver.sendToSender(receiverNs,
            { { "type", "RECEIVER_STATUS" },
                { "status", { { "applications", { { { "appId", "CC1AD845" }, { "transportId", "web-1" } } } } } } });
        // The media session id comes from the receiver's answer to LOAD. Seeing it shows that LOAD
        // was answered before the test looks for a second one.
        QTRY_COMPARE(controller.mediaSessionId(), std::optional<qint64>(7));
        // That something is not sent can only be seen by waiting; this gives a wrongly repeated
        // LOAD time to arrive.
        QTest::qWait(100);
        QCOMPARE(receiver.commandTypes(), (QStringList { "LAUNCH", "LOAD" }));

        // Stop: STOP to the receiver, and the session is gone; that is no loss of the receiver's.
        QSignalSpy lost(&controller, &ChromecastController::sessionLost);
        waitForTask(controller.stop());
        QVERIFY(!controller.hasSession());
        QTRY_COMPARE(receiver.commandTypes().last(), QStringLiteral("STOP"));
        QCOMPARE(wire(receiver).last(), QString::fromUtf8(stopMessage));
        // Runs events still pending, so that a sessionLost arriving late would be counted before
        // the check for none.
        QCoreApplication::processEvents();
        QCOMPARE(lost.count(), 0);
    }

    // Checks the live flag's effect on LOAD: stream type LIVE and position 0.0. The empty poster
    // address must leave out the "images" entry altogether.
    void aLiveChannelLoadsLiveFromZeroWithoutAPoster()
    {
        ScriptedCastReceiver receiver;
        ChromecastController controller;
        waitForTask(controller.connect(deviceAt(receiver), QString(), true, QStringLiteral("News"),
            QStringLiteral("http://127.0.0.1:1/live/u/p/77.m3u8"), 0));
        QTRY_COMPARE(receiver.commandTypes(), (QStringList { "LAUNCH", "LOAD" }));
        QCOMPARE(QString::fromUtf8(receiver.commands().last().payload), QString::fromUtf8(liveLoadMessage));

        // Another item: LOAD again from its start, logged as a recast.
        waitForTask(controller.reload(QString(), false, QStringLiteral("Next"), movieUrl));
        // Three commands in all means the reload sent one LOAD to the running application, without
        // a second LAUNCH.
        QTRY_COMPARE(receiver.commandTypes().size(), 3);
        const auto reload = receiver.commands().last();
        QCOMPARE(reload.destination, QStringLiteral("web-1"));
        // Compared as JSON text, so the position has to remain a decimal number, "0.0" and not
        // "0".
        QCOMPARE(reload.message["currentTime"].dump(), std::string("0.0"));
        QCOMPARE(reload.message["media"]["streamType"], "BUFFERED");
        QCOMPARE(castLog().last(), QStringLiteral("recast: ") + redactCredentials(movieUrl));
        waitForTask(controller.stop());
    }

    void mediaCommandsWaitForTheSessionsMediaStatus()
    {
        ScriptedCastReceiver receiver;
        // The receiver won't answer LOAD by itself, so the test decides when the first media
        // status arrives and which id it names.
        receiver.answerLoad = false;
        ChromecastController controller;
        // Nothing without a session.
        waitForTask(controller.play());
        waitForTask(controller.connect(deviceAt(receiver), QString(), false, QStringLiteral("Film"), movieUrl, 0));
        QTRY_COMPARE(receiver.commandTypes(), (QStringList { "LAUNCH", "LOAD" }));

        // Before any MEDIA_STATUS: dropped.
        waitForTask(controller.play());
        waitForTask(controller.seek(10s));
        // Leaves time for the PLAY and SEEK above to show up if they were sent, or kept for later,
        // instead of dropped.
        QTest::qWait(100);
        QCOMPARE(receiver.commandTypes(), (QStringList { "LAUNCH", "LOAD" }));

        // A MEDIA_STATUS names the media session; commands carry it first.
        receiver.sendToSender(mediaNs,
            { { "type", "MEDIA_STATUS" },
                { "status", { { { "mediaSessionId", 42 }, { "playerState", "PLAYING" } } } } },
            QStringLiteral("web-1"));
        QTRY_COMPARE(controller.mediaSessionId(), std::optional<qint64>(42));
        waitForTask(controller.pause());
        waitForTask(controller.play());
        waitForTask(controller.seek(125900ms));
        QTRY_COMPARE(receiver.commandTypes().size(), 5);
        // Skips LAUNCH and LOAD. PAUSE carries request id 3, right after LOAD's 2, so the commands
        // dropped earlier used up no ids.
        QCOMPARE(wire(receiver).mid(2),
            (QStringList {
                pauseMessage,
                playMessage,
                seekMessage,
            }));

        // A new session starts without the old media session: PLAY waits for its own MEDIA_STATUS.
        waitForTask(controller.connect(deviceAt(receiver), QString(), false, QStringLiteral("Film"), movieUrl, 0));
        // The id 42 belonged to the old session; keeping it would address commands to media the
        // new connection never loaded.
        QVERIFY(!controller.mediaSessionId());
        // Waiting for the second connection first matters, since the command list checked next
        // must be the new connection's and not the old one's.
        QTRY_COMPARE(receiver.connectionCount(), 2);
        QTRY_COMPARE(receiver.commandTypes(), (QStringList { "LAUNCH", "LOAD" }));
        waitForTask(controller.play());
        QTest::qWait(100);
        QCOMPARE(receiver.commandTypes(), (QStringList { "LAUNCH", "LOAD" }));
        waitForTask(controller.stop());
    }

    // LOAD may go only to the application that was launched. A status naming a different appId
    // must be passed over, and the session stays open until the right one appears.
    void loadWaitsForTheDefaultMediaReceiver()
    {
        ScriptedCastReceiver receiver;
        // The receiver still shows another application when it first answers.
        receiver.launchAnswers << nlohmann::ordered_json { { "type", "RECEIVER_STATUS" },
            { "status", { { "applications", { { { "appId", "E8C28D3C" }, { "transportId", "backdrop-1" } } } } } } };
        ChromecastController controller;
        waitForTask(controller.connect(deviceAt(receiver), QString(), false, QStringLiteral("Film"), movieUrl, 0));
        // Time for a wrong LOAD to reach "backdrop-1" before the check that only LAUNCH was sent.
        QTest::qWait(200);
        QCOMPARE(receiver.commandTypes(), QStringList { "LAUNCH" });

        receiver.sendToSender(receiverNs,
            { { "type", "RECEIVER_STATUS" },
                { "status", { { "applications", { { { "appId", "CC1AD845" }, { "transportId", "web-9" } } } } } } });
        QTRY_COMPARE(receiver.commandTypes(), (QStringList { "LAUNCH", "LOAD" }));
        // The destination is the transport id from the matching status, which shows it is read
        // from there and not fixed or kept from the first status.
        QCOMPARE(receiver.commands().last().destination, QStringLiteral("web-9"));
        waitForTask(controller.stop());
    }

    void heartbeatsAreAnswered()
    {
        ScriptedCastReceiver receiver;
        ChromecastController controller;
        waitForTask(controller.connect(deviceAt(receiver), QString(), false, QStringLiteral("Film"), movieUrl, 0));
        // The receiver takes the connection once its handshake is done, which the sender may see first.
        QTRY_COMPARE(receiver.commandTypes(), (QStringList { "LAUNCH", "LOAD" }));
        receiver.sendToSender(heartbeatNs, { { "type", "PING" } });
        // Searches everything received, since the sender's own messages may come before or after
        // the PONG. The answer must go to "receiver-0" on the heartbeat namespace.
        QTRY_VERIFY(std::any_of(receiver.received.cbegin(), receiver.received.cend(), [](const auto& one) {
            return one.nameSpace == heartbeatNs && one.destination == QLatin1String("receiver-0")
                && one.payload == pongPayload;
        }));
        QVERIFY(controller.hasSession());
        waitForTask(controller.stop());
    }

    void aReceiverThatGoesAwayEndsTheSession_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("disconnects") << "disconnect";
        QTest::newRow("closes the virtual connection") << "close";
        QTest::newRow("sends an oversized frame") << "oversized";
        QTest::newRow("sends a malformed frame") << "malformed";
        QTest::newRow("stops answering") << "silent";
    }
    void aReceiverThatGoesAwayEndsTheSession()
    {
        QFETCH(QString, how);
        ScriptedCastReceiver receiver;
        ChromecastController controller;
        // Silence is measured in missed beats, so a short interval keeps the "stops answering" row
        // quick.
        controller.setHeartbeatInterval(100ms);
        waitForTask(controller.connect(deviceAt(receiver), QString(), false, QStringLiteral("Film"), movieUrl, 0));
        // Waits until start-up is over before the spies below are made, so they count only what
        // the loss of the receiver causes.
        QTRY_COMPARE(controller.mediaSessionId(), std::optional<qint64>(7));
        QSignalSpy changed(&controller, &ChromecastController::sessionChanged);
        QSignalSpy lost(&controller, &ChromecastController::sessionLost);
        // A receiver that answers its heartbeats keeps the session however long it lasts.
        const qsizetype beats = receiver.received.size();
        // Waits for more messages than the number of silent beats the session tolerates; were that
        // limit 3, it would wait for 8 more. A session that failed to reset its count on an answer
        // would have ended by then.
        QTRY_VERIFY(receiver.received.size() >= beats + 2 * (ChromecastSession::silentBeatsLimit + 1));
        QVERIFY(controller.hasSession());
        // Each row ends the session by a different route: missed heartbeats, a dropped socket, a
        // CLOSE message, or a frame the reader refuses. The checks that follow are the same for
        // all of them.
        if (how == QLatin1String("silent"))
            receiver.silent = true;
        else if (how == QLatin1String("disconnect"))
            receiver.disconnectSender();
        else if (how == QLatin1String("close"))
            receiver.sendToSender(connectionNs, { { "type", "CLOSE" } });
        else if (how == QLatin1String("oversized"))
            receiver.sendRawToSender(frameOfLength(64 * 1024 + 1) + QByteArray(1024, 'x'));
        else
            receiver.sendRawToSender(frameOfLength(1) + QByteArray("\x0f", 1));
        QTRY_VERIFY(!controller.hasSession());
        QVERIFY(!controller.device());
        QVERIFY(changed.count() >= 1);
        QVERIFY(castLog().contains(QStringLiteral("session state: closed")));
        // Reported exactly once, even if several signs of the loss come together; a stop() asked
        // for by the user reports none.
        QCOMPARE(lost.count(), 1);
        // Commands after it are dropped, and stop still works.
        waitForTask(controller.play());
        waitForTask(controller.stop());
    }

    // A second connect while the first is still opening replaces it: the first ends as replaced, not failed.
    void aConnectOvertakenWhileOpeningIsReplaced()
    {
        ScriptedCastReceiver first;
        ScriptedCastReceiver second;
        ChromecastController controller;
        std::optional<QString> firstEnded;
        // A QCoro task starts running when it is called, so the first connect is already under way
        // before the second is made. The lambda takes everything as parameters because the closure
        // is a temporary: captures would be gone when the coroutine resumes, while parameters live
        // in its frame.
        auto connecting = [](ChromecastController& controller, ChromecastDevice device,
                              std::optional<QString>& ended) -> QCoro::Task<> {
            try {
                co_await controller.connect(device, QString(), false, QStringLiteral("One"), movieUrl, 0);
                ended = QStringLiteral("connected");
            } catch (const ChromecastConnectReplaced&) {
                // This handler stands before the general one because handlers are tried in order,
                // and being replaced must not be reported as a failure.
                ended = QStringLiteral("replaced");
            } catch (const std::exception& error) {
                ended = QStringLiteral("failed: ") + AppException::messageOf(error);
            }
        }(controller, deviceAt(first), firstEnded);
        waitForTask(controller.connect(deviceAt(second), QString(), false, QStringLiteral("Two"), movieUrl, 0));
        // The coroutine writes through a reference to firstEnded, so the test waits for it to
        // finish before going on. The wait also makes sure there is a value to read on the next
        // line.
        QTRY_VERIFY_WITH_TIMEOUT(firstEnded, 30000);
        QCOMPARE(*firstEnded, QStringLiteral("replaced"));
        // The first attempt's ending must not clear the session that took its place.
        QVERIFY(controller.hasSession());
        QTRY_COMPARE(second.commandTypes(), (QStringList { "LAUNCH", "LOAD" }));
        waitForTask(controller.stop());
    }

    void aReceiverThatCannotBeReachedFailsTheConnect()
    {
        // Listening briefly and then destroying the receiver gives a port number at which nothing
        // answers any more, so the connection is refused.
        quint16 closedPort = 0;
        {
            ScriptedCastReceiver gone;
            closedPort = gone.port();
        }
        ChromecastController controller;
        bool failed = false;
        try {
            waitForTask(controller.connect({ "x", "Kitchen", QHostAddress::LocalHost, closedPort }, QString(), false,
                QStringLiteral("Film"), movieUrl, 0));
        } catch (const AppException& error) {
            failed = true;
            // The message names the device, so it can be shown to the user as it is.
            QCOMPARE(error.message(), QStringLiteral("Could not connect to Kitchen"));
        }
        // Without this flag the test would pass when connect() throws nothing, since the check in
        // the handler would never run.
        QVERIFY(failed);
        QVERIFY(!controller.hasSession());
    }
};

QTEST_MAIN(TestChromecastController)
#include "tst_ChromecastController.moc"
