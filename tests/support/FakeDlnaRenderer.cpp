/*
 * Plays the device side of DLNA on loopback: one class answers SSDP searches over UDP, the other
 * serves a device description and SOAP control endpoints over HTTP. A transport action reaches
 * answer(), which records it, applies a scripted delay or failure, and then changes or reports the
 * state held in public fields. Tests steer the renderer through those fields and read the recorded
 * actions back. The two classes do not refer to each other; passing the description URL to
 * answerWithLocation() links them.
 */
#include "support/FakeDlnaRenderer.h"

#include <QNetworkAccessManager>
#include <QNetworkDatagram>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUdpSocket>

SsdpResponder::SsdpResponder(const QHostAddress& address, QObject* parent)
    : QObject(parent)
    , m_address(address)
    , m_socket(new QUdpSocket(this))
{
    // Port 0 lets the system pick a free port, so tests running side by side do not collide;
    // port() reports the one chosen.
    m_socket->bind(address, 0);
    connect(m_socket, &QUdpSocket::readyRead, this, &SsdpResponder::onReadyRead);
}

SsdpResponder::~SsdpResponder() = default;

quint16 SsdpResponder::port() const
{
    return m_socket->localPort();
}

void SsdpResponder::answerWithLocation(const QString& location, const QByteArray& headerName)
{
    // The location has two spaces before it and two after, so a client must trim the header value
    // to get a usable URL.
    m_answers.append("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\n" + headerName + ":  " + location.toLatin1()
        + "  \r\nST: urn:schemas-upnp-org:device:MediaRenderer:1\r\n\r\n");
}

void SsdpResponder::onReadyRead()
{
    // One readyRead can stand for several waiting datagrams, so the queue is drained. Each sender
    // gets the scripted answers whatever its search asked for; with none scripted, the search is
    // still recorded.
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        m_searches.append(datagram.data());
        for (const QByteArray& answer : std::as_const(m_answers)) {
            m_socket->writeDatagram(answer, datagram.senderAddress(), quint16(datagram.senderPort()));
        }
    }
}

FakeDlnaRenderer::FakeDlnaRenderer(const QString& friendlyName, QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    // AVTransport sits between two other services and the control URLs are relative, so a client
    // has to choose by service type and resolve against the description's address. The friendly
    // name is inserted unescaped: a name holding & or < would make the XML malformed.
    m_server.enqueue(QStringLiteral("/description.xml"),
        ScriptedAnswer::text(QStringLiteral("<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\">"
                                            "<device><friendlyName>%1</friendlyName><serviceList>"
                                            "<service><serviceType>urn:schemas-upnp-org:service:RenderingControl:1"
                                            "</serviceType><controlURL>/ctl/rc</controlURL></service>"
                                            "<service><serviceType>urn:schemas-upnp-org:service:AVTransport:1"
                                            "</serviceType><controlURL>/ctl/avt</controlURL></service>"
                                            "<service><serviceType>urn:schemas-upnp-org:service:"
                                            "ConnectionManager:1</serviceType><controlURL>/ctl/cm</controlURL>"
                                            "</service>"
                                            "</serviceList></device></root>")
                                 .arg(friendlyName)
                                 .toUtf8(),
            "text/xml; charset=\"utf-8\""));
    m_server.setHandler(
        QStringLiteral("POST /ctl/avt"), [this](const RecordedRequest& request) { return answer(request); });
    m_server.setHandler(QStringLiteral("POST /ctl/cm"), [this](const RecordedRequest&) { return protocolInfo(); });
}

ScriptedAnswer FakeDlnaRenderer::protocolInfo()
{
    // Counted before the sink is looked at, so failed queries count as well. An unset sink gives
    // status 500, while a set but empty list gives a successful answer with an empty Sink.
    ++protocolInfoRequests;
    if (!sink) {
        return ScriptedAnswer::withStatus(500, "<s:Envelope><s:Body><s:Fault/></s:Body></s:Envelope>");
    }
    return ScriptedAnswer::text(
        QStringLiteral("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                       "<s:Body><u:GetProtocolInfoResponse xmlns:u=\"urn:schemas-upnp-org:service:"
                       "ConnectionManager:1\"><Source></Source><Sink>%1</Sink></u:GetProtocolInfoResponse>"
                       "</s:Body></s:Envelope>")
            .arg(sink->join(QLatin1Char(',')))
            .toUtf8(),
        "text/xml; charset=\"utf-8\"");
}

QStringList FakeDlnaRenderer::actionNames() const
{
    // Refused actions are included, since answer() records before it decides. GetProtocolInfo goes
    // to the other endpoint and is counted in protocolInfoRequests instead.
    QStringList names;
    for (const ReceivedAction& action : m_actions) {
        names.append(action.name);
    }
    return names;
}

int FakeDlnaRenderer::count(const QString& action) const
{
    return int(actionNames().count(action));
}

ScriptedAnswer FakeDlnaRenderer::answer(const RecordedRequest& request)
{
    const QString soapAction = QString::fromLatin1(request.header("SOAPACTION"));
    // A header ending in AVTransport:1#Play" leaves Play once the part after # is taken and the
    // quote removed. Without a # the name is empty.
    const QString name = soapAction.section(QLatin1Char('#'), 1).remove(QLatin1Char('"'));
    m_actions.append(ReceivedAction { .name = name, .body = request.body, .headers = request.headers });
    const QString body = QString::fromUtf8(request.body);
    ScriptedAnswer reply;
    reply.contentType = "text/xml";
    reply.charset = "utf-8";
    reply.headerDelayMs = delayMsByAction.value(name, 0);
    // A scripted status returns before any state is touched: a Play answered with 500 is recorded,
    // yet the transport state stays as it was. The delay set above applies to this answer too.
    if (statusByAction.contains(name)) {
        reply.status = statusByAction.value(name);
        reply.body = "<s:Envelope><s:Body><s:Fault/></s:Body></s:Envelope>";
        return reply;
    }
    QString result;
    if (name == QLatin1String("SetAVTransportURI")) {
        static const QRegularExpression uri(QStringLiteral("<CurrentURI>([^<]*)</CurrentURI>"));
        // The DIDL is escaped inside the SOAP body, hence &quot; in the pattern. From
        // protocolInfo=&quot;http-get:*:video/mp4: it captures video/mp4; without a match the type
        // is empty.
        static const QRegularExpression didlType(QStringLiteral("protocolInfo=&quot;http-get:\\*:([^:]*):"));
        const QString type = didlType.match(body).captured(1);
        // Refusal comes before the assignments below, so the previous URI, media type, state and
        // position survive a refused type.
        if (!playableTypes.isEmpty() && !playableTypes.contains(type)) {
            reply.status = 500;
            reply.body = "<s:Envelope><s:Body><s:Fault><detail><UPnPError><errorCode>714</errorCode>"
                         "<errorDescription>Illegal MIME-type</errorDescription></UPnPError></detail></s:Fault>"
                         "</s:Body></s:Envelope>";
            return reply;
        }
        m_didlMediaType = type;
        // Just &amp; is undone, so ?a=1&amp;b=2 becomes ?a=1&b=2; other entities stay escaped.
        m_currentUri = uri.match(body).captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        state = QStringLiteral("STOPPED");
        positionSeconds = 0;
        if (!playableTypes.isEmpty()) {
            // What it is told in the metadata must be what the stream says it is.
            QNetworkReply* head = m_network->head(QNetworkRequest(QUrl(m_currentUri)));
            // The SOAP answer does not wait for this HEAD, so headContentType keeps its old value
            // until the reply finishes; a test has to wait for it.
            connect(head, &QNetworkReply::finished, this, [this, head] {
                headContentType = head->header(QNetworkRequest::ContentTypeHeader).toByteArray();
                head->deleteLater();
            });
        }
    } else if (name == QLatin1String("Play")) {
        state = stateAfterPlay;
    } else if (name == QLatin1String("Pause")) {
        state = QStringLiteral("PAUSED_PLAYBACK");
    } else if (name == QLatin1String("Stop")) {
        state = QStringLiteral("STOPPED");
    } else if (name == QLatin1String("Seek")) {
        static const QRegularExpression target(QStringLiteral("<Target>(\\d+):(\\d+):(\\d+)</Target>"));
        const QRegularExpressionMatch match = target.match(body);
        // A target of 0:01:30 is 60 + 30 = 90 seconds, and with an offset of -2 the position
        // becomes 88. A seek that does not land, or a target with fractions of a second, leaves
        // the position alone but is still answered as a success.
        if (seekLands && match.hasMatch()) {
            positionSeconds = match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60
                + match.captured(3).toLongLong() + seekLandingOffsetSeconds;
        }
    } else if (name == QLatin1String("GetPositionInfo")) {
        // 3725 seconds read as 1:02:05. Nothing here advances the position as time passes; it
        // stays put until an action or the test changes it.
        result = QStringLiteral("<RelTime>%1:%2:%3</RelTime>")
                     .arg(positionSeconds / 3600)
                     .arg((positionSeconds % 3600) / 60, 2, 10, QLatin1Char('0'))
                     .arg(positionSeconds % 60, 2, 10, QLatin1Char('0'));
    } else if (name == QLatin1String("GetTransportInfo")) {
        result = QStringLiteral("<CurrentTransportState>%1</CurrentTransportState>"
                                "<CurrentTransportStatus>OK</CurrentTransportStatus>")
                     .arg(state);
    }
    // An action not handled above also gets a success, with an empty result. Passing both values
    // to one arg() call fills them in a single pass, so a % sequence in the result is not taken
    // for a placeholder.
    reply.body
        = QStringLiteral("<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                         "<s:Body><u:%1Response xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">%2"
                         "</u:%1Response></s:Body></s:Envelope>")
              .arg(name, result)
              .toUtf8();
    return reply;
}
