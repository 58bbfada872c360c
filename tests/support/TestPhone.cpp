/*
 * Plays the phone's side of a pairing and command protocol over a local WebSocket. hello() and
 * prove() exchange nonces and proofs, and a paired reply yields the session key with which
 * sendCommand() seals and nextState() opens messages. Incoming text frames are appended to
 * m_received, and the waiting methods read it by index while spinning the event loop. The order is
 * connectTo(), hello(), prove(), then commands and states; pair() does the middle two.
 */
#include "support/TestPhone.h"

#include "support/LoadedMachine.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

QByteArray randomBytes(int n)
{
    QByteArray bytes(n, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), n);
    return bytes;
}

QJsonObject parseObject(const QString& text)
{
    // Malformed text gives an empty object, so later lookups yield empty values instead of
    // failing.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Big-endian, most significant byte first: counter 258 with width 4 gives 00 00 01 02.
QByteArray counterBytes(quint64 counter, int width)
{
    QByteArray bytes;
    for (int i = width - 1; i >= 0; --i)
        bytes.append(char((counter >> (8 * i)) & 0xff));
    return bytes;
}

} // namespace

TestPhone::TestPhone(QString deviceName, QString clientId, QObject* parent)
    : QObject(parent)
    , m_deviceName(std::move(deviceName))
    , m_clientId(std::move(clientId))
{
    connect(
        &m_socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) { m_received.append(text); });
}

bool TestPhone::connectTo(quint16 port, const QString& origin)
{
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    if (!origin.isEmpty())
        request.setRawHeader("Origin", origin.toUtf8());
    // Both spies exist before open(), so neither signal can be missed. A disconnect ends the wait
    // early when the connection is refused.
    QSignalSpy connected(&m_socket, &QWebSocket::connected);
    QSignalSpy disconnected(&m_socket, &QWebSocket::disconnected);
    m_socket.open(request);
    QDeadlineTimer deadline(10000);
    while (connected.isEmpty() && disconnected.isEmpty() && !deadline.hasExpired())
        QTest::qWait(10);
    // The state is checked as well, because the peer may have closed again right after connecting.
    return !connected.isEmpty() && m_socket.state() == QAbstractSocket::ConnectedState;
}

bool TestPhone::isConnected() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

bool TestPhone::waitClosed(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
        QTest::qWait(10);
    return m_socket.state() == QAbstractSocket::UnconnectedState;
}

void TestPhone::disconnectFromScreen()
{
    m_socket.close();
    waitClosed();
}

// Waits until m_received has an entry at fromIndex and returns it parsed. A closed connection or a
// time-out gives an empty object, as does a frame that isn't a JSON object.
QJsonObject TestPhone::waitForFrame(int fromIndex, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_received.size() <= fromIndex && isConnected() && !deadline.hasExpired())
        QTest::qWait(5);
    // A frame may still be queued when the close arrived.
    QCoreApplication::processEvents();
    if (m_received.size() <= fromIndex)
        return {};
    return parseObject(m_received.at(fromIndex));
}

void TestPhone::sendRaw(const QString& text)
{
    m_sent.append(text);
    m_socket.sendTextMessage(text);
}

// Starts a handshake and keeps both nonces for prove(). A test may pass a fixed client nonce to
// get repeatable proofs.
QJsonObject TestPhone::hello(std::optional<QByteArray> clientNonce)
{
    m_clientNonce = clientNonce.value_or(randomBytes(16));
    QJsonObject hello { { QStringLiteral("t"), QStringLiteral("hello") }, { QStringLiteral("v"), 1 },
        { QStringLiteral("cn"), b64(m_clientNonce) }, { QStringLiteral("dev"), m_deviceName },
        { QStringLiteral("cid"), m_clientId } };
    // Taken before sending, so that the reply is the first frame after this point and not an older
    // one.
    const int index = int(m_received.size());
    sendRaw(compact(hello));
    const QJsonObject challenge = waitForFrame(index, LoadedMachine::waitMs);
    m_hostNonce = unb64(challenge.value(QStringLiteral("hn")).toString());
    return challenge;
}

// Needs the nonces of a preceding hello(). Any reply other than "paired" is returned at once and
// leaves the session state as it was, including m_screenProofValid, so check the reply's type
// before relying on that flag.
QJsonObject TestPhone::prove(const QByteArray& secret, const QString& deviceId)
{
    QJsonObject prove { { QStringLiteral("t"), QStringLiteral("prove") } };
    if (!deviceId.isEmpty())
        prove.insert(QStringLiteral("id"), deviceId);
    prove.insert(QStringLiteral("p"), b64(proof(m_clientNonce, m_hostNonce, "client", secret)));
    const int index = int(m_received.size());
    sendRaw(compact(prove));
    const QJsonObject reply = waitForFrame(index, LoadedMachine::waitMs);
    if (reply.value(QStringLiteral("t")).toString() != QLatin1String("paired"))
        return reply;
    // The screen proves that it knows the secret too: same nonces and key, but the role "host"
    // instead of "client".
    m_screenProofValid
        = unb64(reply.value(QStringLiteral("hp")).toString()) == proof(m_clientNonce, m_hostNonce, "host", secret);
    m_sessionKey = hkdf("kelvora-session-v1", m_clientNonce + m_hostNonce, secret);
    // Counters belong to one session key, so they restart with it, and nextState() reads only
    // frames received after this point.
    m_sentCounter = 0;
    m_receivedCounter = 0;
    m_stateIndex = int(m_received.size());
    m_screenName = reply.value(QStringLiteral("name")).toString();
    // A reply with an id also carries the token, sealed under the new session key. Its counter is
    // recorded so that nextState() accepts only higher ones. Without an id, the earlier device id
    // and token stay.
    if (reply.contains(QStringLiteral("id"))) {
        m_deviceId = reply.value(QStringLiteral("id")).toString();
        const QJsonObject sealed = reply.value(QStringLiteral("sealed")).toObject();
        const auto text = open(m_sessionKey, 2, sealed);
        m_receivedCounter = quint64(sealed.value(QStringLiteral("q")).toInteger());
        const QJsonObject credentials = text ? parseObject(*text) : QJsonObject();
        m_token = unb64(credentials.value(QStringLiteral("token")).toString());
    }
    return reply;
}

bool TestPhone::pair(const QByteArray& secret, const QString& deviceId)
{
    if (hello().value(QStringLiteral("t")).toString() != QLatin1String("challenge"))
        return false;
    const QJsonObject reply = prove(secret, deviceId);
    return reply.value(QStringLiteral("t")).toString() == QLatin1String("paired") && m_screenProofValid;
}

// Payload keys are merged after the type, so a "t" in the payload would replace it. The counter is
// raised before sealing, making the first command number 1, and the envelope is kept in
// m_lastEnvelope.
void TestPhone::sendCommand(const QString& type, const QJsonObject& payload)
{
    QJsonObject message { { QStringLiteral("t"), type } };
    for (auto it = payload.begin(); it != payload.end(); ++it)
        message.insert(it.key(), it.value());
    m_lastEnvelope = seal(m_sessionKey, 1, ++m_sentCounter, compact(message));
    sendRaw(compact(m_lastEnvelope));
}

// Returns the next message of type "state", or an empty object on time-out or once the connection
// is closed and the received frames are used up. Other messages that open correctly are consumed
// and still advance the counter.
QJsonObject TestPhone::nextState(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (m_stateIndex < m_received.size()) {
            const QJsonObject envelope = parseObject(m_received.at(m_stateIndex++));
            const quint64 counter = quint64(envelope.value(QStringLiteral("q")).toInteger());
            // Counters must rise strictly: after 3, frames numbered 3, 5, 4 give only 5. A frame
            // without "q" counts as 0 and is skipped.
            if (counter <= m_receivedCounter)
                continue;
            const auto text = open(m_sessionKey, 2, envelope);
            if (!text)
                continue;
            // Raised only after the tag was verified, so a forged high counter can't make later
            // genuine frames look old.
            m_receivedCounter = counter;
            const QJsonObject message = parseObject(*text);
            if (message.value(QStringLiteral("t")).toString() == QLatin1String("state"))
                return message;
        }
        if (!isConnected())
            break;
        QTest::qWait(10);
    }
    return {};
}

QByteArray TestPhone::hmac(const QByteArray& key, const QByteArray& data)
{
    unsigned char out[32];
    unsigned int length = 0;
    const unsigned char empty = 0;
    HMAC(EVP_sha256(), key.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(key.constData()),
        int(key.size()), data.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(data.constData()),
        size_t(data.size()), out, &length);
    return QByteArray(reinterpret_cast<const char*>(out), int(length));
}

// HKDF with SHA-256, cut to one expand block: the trailing 0x01 is the block number, and the
// result has 32 bytes.
QByteArray TestPhone::hkdf(const QByteArray& info, const QByteArray& salt, const QByteArray& inputKey)
{
    const QByteArray prk = hmac(salt.isEmpty() ? QByteArray(32, '\0') : salt, inputKey);
    return hmac(prk, info + QByteArray(1, '\x01'));
}

QString TestPhone::b64(const QByteArray& bytes)
{
    // The URL alphabet with "=" padding kept, so 16 bytes become 24 characters. proof() hashes
    // this text, so dropping the padding would change the proofs.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

QByteArray TestPhone::unb64(const QString& text)
{
    return QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding);
}

QByteArray TestPhone::proof(
    const QByteArray& clientNonce, const QByteArray& hostNonce, const QByteArray& role, const QByteArray& secret)
{
    const QByteArray key = hkdf("kelvora-pair-v1", clientNonce + hostNonce, secret);
    // The role is part of the hashed text, so one side's proof can't be sent back as the other's.
    return hmac(key, role + ':' + b64(clientNonce).toLatin1() + ':' + b64(hostNonce).toLatin1());
}

// Encrypts, then authenticates. Direction is 1 for messages from the phone and 2 for those to it.
// In the envelope "t" is the tag, whereas inside a message it is the type.
QJsonObject TestPhone::seal(const QByteArray& key, int direction, quint64 counter, const QString& text)
{
    const QByteArray nonce = randomBytes(16);
    // A fresh nonce gives each message its own pair of keys, one for the key stream and one for
    // the tag.
    const QByteArray encKey = hkdf("kelvora-enc", nonce, key);
    const QByteArray macKey = hkdf("kelvora-mac", nonce, key);
    const QByteArray plain = text.toUtf8();
    QByteArray stream;
    // Each block adds 32 bytes: 40 bytes of text take blocks 0 and 1, and the last 24 stream bytes
    // go unused.
    for (quint32 block = 0; stream.size() < plain.size(); ++block)
        stream += hmac(encKey, nonce + counterBytes(block, 4));
    QByteArray cipher(plain.size(), '\0');
    for (int i = 0; i < plain.size(); ++i)
        cipher[i] = char(plain[i] ^ stream[i]);
    // The counter travels in clear, but the tag covers it together with direction, nonce and
    // cipher text, so changing one of them makes open() fail.
    const QByteArray tag = hmac(macKey, QByteArray(1, char(direction)) + counterBytes(counter, 8) + nonce + cipher);
    return QJsonObject { { QStringLiteral("n"), b64(nonce) }, { QStringLiteral("c"), b64(cipher) },
        { QStringLiteral("t"), b64(tag) }, { QStringLiteral("q"), qint64(counter) } };
}

// The reverse of seal(); key labels, field order and counter widths must match there. It doesn't
// check whether the counter is new, which is left to the caller.
std::optional<QString> TestPhone::open(const QByteArray& key, int direction, const QJsonObject& envelope)
{
    const QByteArray nonce = unb64(envelope.value(QStringLiteral("n")).toString());
    const QByteArray cipher = unb64(envelope.value(QStringLiteral("c")).toString());
    const QByteArray tag = unb64(envelope.value(QStringLiteral("t")).toString());
    const quint64 counter = quint64(envelope.value(QStringLiteral("q")).toInteger());
    const QByteArray encKey = hkdf("kelvora-enc", nonce, key);
    const QByteArray macKey = hkdf("kelvora-mac", nonce, key);
    // The tag is checked before decrypting. Missing fields decode to empty bytes or zero and are
    // caught here too.
    if (hmac(macKey, QByteArray(1, char(direction)) + counterBytes(counter, 8) + nonce + cipher) != tag)
        return std::nullopt;
    QByteArray stream;
    for (quint32 block = 0; stream.size() < cipher.size(); ++block)
        stream += hmac(encKey, nonce + counterBytes(block, 4));
    QByteArray plain(cipher.size(), '\0');
    for (int i = 0; i < cipher.size(); ++i)
        plain[i] = char(cipher[i] ^ stream[i]);
    return QString::fromUtf8(plain);
}
