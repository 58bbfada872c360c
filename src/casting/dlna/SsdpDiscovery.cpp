/*
 * Finds DLNA renderers by SSDP multicast and reads what each one's description offers.
 * discoverRenderers first lets collectLocations send the searches and gather answers for a fixed
 * window, during which SsdpCollector filters and deduplicates the locations. It then fetches the
 * descriptions one by one, and rendererFromDescription turns each into a DlnaRenderer or nothing.
 * One deadline covers both stages. What the network sends is checked twice: a location must lie on
 * the address that answered, and a control URL on the endpoint of its description.
 */
#include "casting/dlna/SsdpDiscovery.h"

#include "core/log/AppLog.h"
#include "core/log/CredentialRedaction.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/http/HttpClient.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QSet>
#include <QUdpSocket>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

namespace {

const QString tag = QStringLiteral("dlna");

void logLine(const QString& message)
{
    AppLog::log(tag, message);
}

// Collects the locations of the answers to one search while its socket is open.
class SsdpCollector : public QObject
{
public:
    SsdpCollector(QUdpSocket* socket, int maxLocations)
        : m_socket(socket)
        , m_maxLocations(maxLocations)
    {
        // The collector must be destroyed before the socket, which it does not own;
        // collectLocations ensures this by declaring it second.
        connect(socket, &QUdpSocket::readyRead, this, &SsdpCollector::readAnswers);
    }

    const QStringList& locations() const { return m_locations; }

    // Drains the socket. It runs on readyRead and once more, called directly, when the window
    // ends.
    void readAnswers()
    {
        while (m_socket->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_socket->receiveDatagram();
            if (!datagram.isValid()) {
                return;
            }
            for (const QString& location : ssdpLocations(datagram.data())) {
                // The same device usually answers several of the searches, so repeats are
                // expected. Once the list is full the datagrams are still read, but nothing is
                // added.
                if (m_locations.size() >= m_maxLocations || m_seen.contains(location)) {
                    continue;
                }
                if (!isAcceptableLocation(QUrl(location), datagram.senderAddress())) {
                    continue;
                }
                // Recorded only after the address check, so refused locations do not use up the
                // limit.
                m_seen.insert(location);
                m_locations.append(location);
            }
        }
    }

private:
    QUdpSocket* m_socket;
    int m_maxLocations;
    QStringList m_locations;
    QSet<QString> m_seen;
};

QString childText(QXmlStreamReader& reader)
{
    // Child elements are included because the default behaviour is to raise a parse error on them,
    // which would end the reading of the whole description. The reader is left on the element's
    // end tag.
    return reader.readElementText(QXmlStreamReader::IncludeChildElements);
}

QString controlUrlOnLocation(const QString& controlUrl, const QUrl& location)
{
    if (controlUrl.startsWith(QLatin1String("http"))) {
        return controlUrl;
    }
    // A relative path is put at the root of the host, not beside the description: ctl/av on a
    // location with port 8080 becomes /ctl/av on that port.
    QString path = controlUrl;
    if (!path.startsWith(QLatin1Char('/'))) {
        path.prepend(QLatin1Char('/'));
    }
    QString base = location.scheme() + QStringLiteral("://") + location.host();
    if (location.port() >= 0) {
        base += QLatin1Char(':') + QString::number(location.port());
    }
    return base + path;
}

bool sameEndpoint(const QUrl& a, const QUrl& b)
{
    // A missing port counts as 80, so a URL that spells out :80 equals one that does not. User
    // info is checked on a alone, which is the URL taken from the description.
    return a.isValid() && a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(80) == b.port(80) && a.userInfo().isEmpty();
}

QList<QByteArray> searchMessages()
{
    // Some devices may answer one search target and not the other. The broad search also brings
    // answers from devices that are no renderers; those drop out when their description has no
    // AVTransport service.
    return { ssdpSearchMessage(QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:1")),
        ssdpSearchMessage(QStringLiteral("ssdp:all")) };
}

QCoro::Task<QStringList> collectLocations(Clock& clock, const SsdpOptions& options)
{
    auto socket = std::make_unique<QUdpSocket>();
    // Port 0 lets the system choose a free port; the answers come back to it directly, so the
    // multicast group need not be joined.
    if (!socket->bind(QHostAddress::AnyIPv4, 0, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        logLine(QStringLiteral("discovery error: ") + socket->errorString());
        co_return QStringList();
    }
    // A time-to-live of 1 keeps the searches on the local network segment.
    socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    SsdpCollector collector(socket.get(), options.maxLocations);
    for (const QByteArray& message : searchMessages()) {
        // A first sending that fails ends the search, since without it there may be nothing to
        // wait for.
        if (socket->writeDatagram(message, options.target, options.port) != message.size()) {
            logLine(QStringLiteral("discovery error: ") + socket->errorString());
            socket->close();
            co_return collector.locations();
        }
    }
    // The second sending: a failure there changes nothing, one answer to either is enough.
    std::unique_ptr<ClockTimer> resend = clock.createTimer();
    resend->setSingleShot(true);
    QUdpSocket* rawSocket = socket.get();
    const QHostAddress target = options.target;
    const quint16 port = options.port;
    // The socket is the context object, so the connection goes away with it and the raw pointer is
    // not used afterwards.
    QObject::connect(resend.get(), &ClockTimer::timeout, rawSocket, [rawSocket, target, port] {
        for (const QByteArray& message : searchMessages()) {
            rawSocket->writeDatagram(message, target, port);
        }
    });
    resend->start(options.resendDelay);
    // The resend happens during this sleep. With the defaults it goes out at 500 ms, and MX: 3
    // lets a device delay its answer by up to 3 seconds, so such answers are due by 3500 ms,
    // inside the 4000 ms window.
    auto waiting = clock.sleep(options.window);
    co_await std::move(waiting);
    // With a resend delay longer than the window the timer is still pending, and must not write to
    // a closed socket.
    resend->stop();
    // Takes datagrams that have arrived but whose readyRead has not been handled yet.
    collector.readAnswers();
    socket->close();
    co_return collector.locations();
}

} // namespace

QByteArray ssdpSearchMessage(const QString& searchTarget)
{
    // The empty line at the end closes the header block and is part of the message. HOST names the
    // standard group even when the options point the search at another target.
    return QStringLiteral("M-SEARCH * HTTP/1.1\r\n"
                          "HOST: 239.255.255.250:1900\r\n"
                          "MAN: \"ssdp:discover\"\r\n"
                          "MX: 3\r\n"
                          "ST: %1\r\n"
                          "\r\n")
        .arg(searchTarget)
        .toLatin1();
}

QStringList ssdpLocations(const QByteArray& datagram)
{
    QStringList locations;
    const QString text = QString::fromLatin1(datagram);
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        // The prefix is nine characters long including the colon, hence both nines.
        if (line.left(9).toLower() == QLatin1String("location:")) {
            locations.append(line.mid(9).trimmed());
        }
    }
    return locations;
}

bool isAcceptableLocation(const QUrl& location, const QHostAddress& sender)
{
    if (!location.isValid() || location.scheme() != QLatin1String("http") || !location.userInfo().isEmpty()) {
        return false;
    }
    // QHostAddress parses literal addresses and does no lookup, so a host name gives a null
    // address and is refused.
    const QHostAddress host(location.host());
    // The conversion makes an IPv4 sender reported in IPv6-mapped form equal to the plain IPv4
    // address in the URL.
    return !host.isNull() && host.isEqual(sender, QHostAddress::ConvertV4MappedToIPv4);
}

std::optional<DlnaRenderer> rendererFromDescription(const QString& xml, const QUrl& location)
{
    QXmlStreamReader reader(xml);
    std::optional<QString> friendlyName;
    std::optional<QString> controlUrl;
    std::optional<QString> connectionManager;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement()) {
            continue;
        }
        // The first name wins. In a description with embedded devices that is normally the name of
        // the outer one.
        if (reader.name() == QLatin1String("friendlyName") && !friendlyName) {
            friendlyName = childText(reader).trimmed();
        } else if (reader.name() == QLatin1String("service")) {
            std::optional<QString> type;
            std::optional<QString> control;
            // Walks the direct children of the service until its end tag. Each branch must consume
            // its element entirely, or the loop would descend into it and stop at the wrong end
            // tag.
            while (reader.readNextStartElement()) {
                if (reader.name() == QLatin1String("serviceType") && !type) {
                    type = childText(reader);
                } else if (reader.name() == QLatin1String("controlURL") && !control) {
                    control = childText(reader);
                } else {
                    reader.skipCurrentElement();
                }
            }
            // The first service of each kind counts; later ones are not looked at.
            if (!controlUrl && type.value_or(QString()).contains(QLatin1String("AVTransport"))) {
                // A service without a control URL is stored as an empty string, not as none: it
                // still counts as the first of its kind, and the check after the loop then gives
                // no renderer.
                controlUrl = control.value_or(QString()).trimmed();
            } else if (!connectionManager && type.value_or(QString()).contains(QLatin1String("ConnectionManager"))) {
                connectionManager = control.value_or(QString()).trimmed();
            }
        }
    }
    // What follows the AVTransport service is not needed to cast; an error before it is fatal.
    if (!controlUrl) {
        if (reader.hasError()) {
            throw AppException(QStringLiteral("unreadable description: ") + reader.errorString());
        }
        return std::nullopt;
    }
    if (controlUrl->isEmpty()) {
        return std::nullopt;
    }
    const QString absolute = controlUrlOnLocation(*controlUrl, location);
    // The control URL is where the SOAP actions are posted, so a description must not be able to
    // direct them to another host or port.
    if (!sameEndpoint(QUrl(absolute), location)) {
        logLine(QStringLiteral("ignored a control URL away from its description: ") + redactCredentials(absolute));
        return std::nullopt;
    }
    // Asked only what the renderer plays; one away from the description is not asked at all.
    QString connectionManagerUrl;
    if (connectionManager && !connectionManager->isEmpty()) {
        connectionManagerUrl = controlUrlOnLocation(*connectionManager, location);
        if (!sameEndpoint(QUrl(connectionManagerUrl), location)) {
            connectionManagerUrl.clear();
        }
    }
    return DlnaRenderer { .name = friendlyName.value_or(location.host()),
        .controlUrl = absolute,
        .connectionManagerUrl = connectionManagerUrl };
}

QCoro::Task<QList<DlnaRenderer>> discoverRenderers(HttpClient& http, Clock& clock, SsdpOptions options)
{
    // Taken before the search, so the collecting window counts too: with the defaults 20000 - 4000
    // leaves about 16000 ms for the descriptions.
    const qint64 deadlineMs = clock.nowMs() + qint64(options.deadline.count());
    auto collecting = collectLocations(clock, options);
    const QStringList locations = co_await std::move(collecting);

    QList<DlnaRenderer> renderers;
    QSet<QString> controlUrls;
    for (const QString& location : locations) {
        const qint64 leftMs = deadlineMs - clock.nowMs();
        if (leftMs <= 0) {
            logLine(QStringLiteral("discovery deadline reached — descriptions left unread"));
            break;
        }
        try {
            HttpRequest request;
            request.url = QUrl(location);
            // Near the end the remaining time is the tighter limit: with 1500 ms left, a
            // description gets 1500 ms instead of 4000.
            request.timeout = std::min(options.descriptionTimeout, std::chrono::milliseconds(leftMs));
            // The sender check covered this address alone; a redirect could lead to one that was
            // never checked.
            request.maxRedirects = 0;
            request.maxBodyBytes = options.maxDescriptionBytes;
            auto fetching = http.send(request);
            const HttpResponse response = co_await std::move(fetching);
            if (response.status != 200) {
                continue;
            }
            const std::optional<DlnaRenderer> renderer = rendererFromDescription(response.text(), request.url);
            // One device can announce several locations that lead to the same control URL; the
            // first one read is kept.
            if (!renderer || controlUrls.contains(renderer->controlUrl)) {
                continue;
            }
            controlUrls.insert(renderer->controlUrl);
            renderers.append(*renderer);
            logLine(
                QStringLiteral("found \"%1\" control=%2").arg(renderer->name, redactCredentials(renderer->controlUrl)));
        } catch (...) {
            // Caught inside the loop, so one unreadable or silent device does not cost the others.
            logLine(
                QStringLiteral("failed to read %1: %2")
                    .arg(redactCredentials(location), redactCredentials(AppLog::errorText(std::current_exception()))));
        }
    }
    co_return renderers;
}
