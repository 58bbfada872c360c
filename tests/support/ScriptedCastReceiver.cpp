/*
 * Plays the receiver's side of a Cast session over TLS on loopback, and answers mDNS queries with
 * packets that can be built here. One sender is served at a time: onConnection makes the newest
 * socket the client, and readFrames feeds its bytes to m_reader, records the decoded messages and
 * replies through sendToSender. Tests steer the replies through the public fields. The packet
 * builder writes DNS records into one growing buffer and shares a table of name offsets between
 * them, so that later names can point back to earlier ones.
 */
#include "support/ScriptedCastReceiver.h"

#include "support/SelfSignedCertificate.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QUdpSocket>
#include <QtEndian>

#include <functional>

namespace {

const QString connectionNamespace = QStringLiteral("urn:x-cast:com.google.cast.tp.connection");
const QString heartbeatNamespace = QStringLiteral("urn:x-cast:com.google.cast.tp.heartbeat");
const QString receiverNamespace = QStringLiteral("urn:x-cast:com.google.cast.receiver");
const QString mediaNamespace = QStringLiteral("urn:x-cast:com.google.cast.media");

} // namespace

ScriptedCastReceiver::ScriptedCastReceiver(QObject* parent)
    : QObject(parent)
    , m_server(new QSslServer(this))
{
    const SelfSignedCertificate identity = SelfSignedCertificate::create();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(identity.certificate);
    configuration.setPrivateKey(identity.privateKey);
    m_server->setSslConfiguration(configuration);
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &ScriptedCastReceiver::onConnection);
    // Port 0 lets the system pick a free port, so tests can run side by side; port() tells which
    // one it was.
    m_server->listen(QHostAddress::LocalHost, 0);
}

ScriptedCastReceiver::~ScriptedCastReceiver()
{
    if (m_client)
        m_client->abort();
}

quint16 ScriptedCastReceiver::port() const
{
    return m_server->serverPort();
}

QList<ScriptedCastReceiver::Received> ScriptedCastReceiver::commands() const
{
    QList<Received> result;
    for (const Received& one : received) {
        if (one.nameSpace == receiverNamespace || one.nameSpace == mediaNamespace)
            result << one;
    }
    return result;
}

QStringList ScriptedCastReceiver::commandTypes() const
{
    QStringList types;
    for (const Received& one : commands())
        types << QString::fromStdString(one.message.value("type", std::string()));
    return types;
}

void ScriptedCastReceiver::onConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // A new sender replaces the old one. The reader and the record start afresh with it, so
        // half a frame left by the old connection cannot run into the first frame of the new one.
        if (m_client)
            m_client->abort();
        m_client = qobject_cast<QSslSocket*>(socket);
        m_reader = CastFrameReader();
        received.clear();
        ++m_connections;
        connect(socket, &QTcpSocket::readyRead, this, &ScriptedCastReceiver::readFrames);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ScriptedCastReceiver::readFrames()
{
    auto* socket = qobject_cast<QSslSocket*>(sender());
    // A replaced socket may still signal; its bytes must not reach the reader of the current
    // connection.
    if (socket != m_client)
        return;
    m_reader.append(socket->readAll());
    // One read may hold several frames or only part of one, so the loop runs until the reader has
    // no whole frame left.
    while (std::optional<CastMessage> frame = m_reader.next()) {
        Received one { frame->sourceId, frame->destinationId, frame->nameSpace,
            nlohmann::ordered_json::parse(frame->payload.toStdString()), frame->payload };
        received << one;
        // The message is already recorded, but the signal below is skipped as well: while silent
        // is set, a test has to look at received and not wait for messageReceived.
        if (silent)
            continue;
        const std::string type = one.message.value("type", std::string());
        if (one.nameSpace == heartbeatNamespace && type == "PING") {
            // The reply comes from the id the PING was addressed to, be it the receiver or a
            // launched application.
            sendToSender(heartbeatNamespace, { { "type", "PONG" } }, one.destination);
        } else if (one.nameSpace == receiverNamespace && type == "LAUNCH") {
            // Statuses set by the test go out in order and unchanged, so they must carry their own
            // requestId where the sender matches on it.
            QList<nlohmann::ordered_json> statuses = launchAnswers;
            if (statuses.isEmpty()) {
                nlohmann::ordered_json application = { { "appId", one.message.value("appId", std::string()) },
                    { "sessionId", "session-1" }, { "transportId", "web-1" } };
                statuses << nlohmann::ordered_json { { "type", "RECEIVER_STATUS" },
                    { "requestId", one.message.value("requestId", 0) },
                    { "status", { { "applications", nlohmann::ordered_json::array({ application }) } } } };
            }
            for (const nlohmann::ordered_json& status : std::as_const(statuses))
                sendToSender(receiverNamespace, status);
        } else if (one.nameSpace == mediaNamespace && type == "LOAD" && answerLoad) {
            nlohmann::ordered_json media
                = { { "mediaSessionId", nextMediaSessionId++ }, { "playerState", "BUFFERING" } };
            // Sent from the transport id that LOAD was addressed to. The request's id is echoed,
            // and the media session ids count up from nextMediaSessionId: 7, then 8.
            sendToSender(mediaNamespace,
                { { "type", "MEDIA_STATUS" }, { "requestId", one.message.value("requestId", 0) },
                    { "status", nlohmann::ordered_json::array({ media }) } },
                one.destination);
        }
        Q_EMIT messageReceived();
    }
}

void ScriptedCastReceiver::sendToSender(
    const QString& nameSpace, const nlohmann::ordered_json& message, const QString& source)
{
    if (!m_client)
        return;
    m_client->write(
        encodeCastFrame({ source, QStringLiteral("sender-0"), nameSpace, QByteArray::fromStdString(message.dump()) }));
}

void ScriptedCastReceiver::sendRawToSender(const QByteArray& bytes)
{
    if (m_client)
        m_client->write(bytes);
}

void ScriptedCastReceiver::disconnectSender()
{
    if (m_client)
        m_client->disconnectFromHost();
}

ScriptedMdnsResponder::ScriptedMdnsResponder(QObject* parent)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
{
    m_socket->bind(QHostAddress::LocalHost, 0);
    connect(m_socket, &QUdpSocket::readyRead, this, [this] {
        while (m_socket->hasPendingDatagrams()) {
            QByteArray query(qsizetype(m_socket->pendingDatagramSize()), '\0');
            QHostAddress from;
            quint16 fromPort = 0;
            m_socket->readDatagram(query.data(), query.size(), &from, &fromPort);
            queries << query;
            // Each answer goes out as a datagram of its own, straight back to the address and port
            // that asked.
            for (const QByteArray& answer : std::as_const(answers))
                m_socket->writeDatagram(answer, from, fromPort);
        }
    });
}

quint16 ScriptedMdnsResponder::port() const
{
    return m_socket->localPort();
}

namespace MdnsAnswer {

namespace {

// Writes name, compressing its longest suffix already written.
void putName(QByteArray& out, const QString& name, QHash<QString, int>& written)
{
    // Tries the whole name first, then drops labels from the front until the rest is known. After
    // the 12 header bytes, "_googlecast._tcp.local" is written at offset 12, which also notes
    // "_tcp.local" at 24 and "local" at 29; a later "x._googlecast._tcp.local" is then the label
    // "x" and a pointer to 12.
    QStringList labels = name.split(QLatin1Char('.'));
    while (!labels.isEmpty()) {
        const QString rest = labels.join(QLatin1Char('.'));
        if (const auto at = written.constFind(rest.toLower()); at != written.cend()) {
            // The two top bits mark a pointer and the other 14 hold the offset: 12 gives the bytes
            // c0 0c.
            out.append(char(0xc0 | (*at >> 8)));
            out.append(char(*at & 0xff));
            return;
        }
        // Offsets count from the start of the message, so out must be the whole packet and not a
        // buffer for one record.
        written.insert(rest.toLower(), int(out.size()));
        const QByteArray label = labels.takeFirst().toUtf8();
        // The top two bits of this byte are taken by pointers, so a label has to stay below 64
        // bytes.
        out.append(char(label.size()));
        out.append(label);
    }
    out.append('\0');
}

void putU16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}

void putRecord(QByteArray& out, QHash<QString, int>& written, const QString& owner, quint16 type,
    const std::function<void(QByteArray&)>& data)
{
    putName(out, owner, written);
    putU16(out, type);
    putU16(out, 1);
    out.append("\x00\x00\x00\x78", 4);
    // The length is written as 0 and filled in after the data, since compression makes the size of
    // a name known only once it is written. The place is kept as an offset because appending may
    // move the buffer.
    const qsizetype lengthAt = out.size();
    putU16(out, 0);
    const qsizetype start = out.size();
    data(out);
    qToBigEndian(quint16(out.size() - start), out.data() + lengthAt);
}

} // namespace

QByteArray packet(const QList<Receiver>& receivers)
{
    QByteArray out;
    QHash<QString, int> written;
    out.append("\x00\x00\x84\x00\x00\x00", 6);
    putU16(out, quint16(receivers.size()));
    putU16(out, 0);
    // The counts must match the records below: two receivers make 2 answers and 6 additional
    // records, three for each receiver.
    putU16(out, quint16(receivers.size() * 3));
    const QString service = QStringLiteral("_googlecast._tcp.local");
    // The pointer records of all receivers come first because the answer section precedes the
    // additional one; a single loop would mix the two.
    for (const Receiver& receiver : receivers) {
        putRecord(out, written, service, 12,
            [&](QByteArray& data) { putName(data, receiver.instance + QLatin1Char('.') + service, written); });
    }
    for (const Receiver& receiver : receivers) {
        const QString instance = receiver.instance + QLatin1Char('.') + service;
        putRecord(out, written, instance, 33, [&](QByteArray& data) {
            putU16(data, 0);
            putU16(data, 0);
            putU16(data, receiver.port);
            putName(data, receiver.host, written);
        });
        putRecord(out, written, instance, 16, [&](QByteArray& data) {
            for (const QString& entry :
                { QStringLiteral("id=") + receiver.id, QStringLiteral("fn=") + receiver.friendlyName }) {
                const QByteArray bytes = entry.toUtf8();
                // One length byte precedes each text entry, which limits an entry to 255 bytes of
                // UTF-8.
                data.append(char(bytes.size()));
                data.append(bytes);
            }
        });
        putRecord(out, written, receiver.host, 1, [&](QByteArray& data) {
            char bytes[4];
            qToBigEndian(receiver.address.toIPv4Address(), bytes);
            data.append(bytes, 4);
        });
    }
    return out;
}

} // namespace MdnsAnswer
