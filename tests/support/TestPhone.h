#pragma once

#include "support/LoadedMachine.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWebSocket>

#include <optional>

// A phone for the tests, written from the wire format alone: it speaks hello, prove and sealed envelopes over a
// QWebSocket with its own small crypto on OpenSSL, sharing no code with the screen's remote layers, so a fault
// in those layers cannot cancel out on both ends. Every frame in either direction is kept for inspection. It
// waits with generous time-outs on the event loop; failures show as empty results, never as exceptions.
class TestPhone : public QObject
{
    Q_OBJECT
public:
    explicit TestPhone(QString deviceName = QStringLiteral("Test phone"), QString clientId = QStringLiteral("cid-1"),
        QObject* parent = nullptr);

    // Opens ws://127.0.0.1:port; false when the upgrade did not complete. origin, when set, is sent as the
    // Origin header.
    bool connectTo(quint16 port, const QString& origin = {});
    bool isConnected() const;
    // Waits until the screen closed the socket.
    bool waitClosed(int timeoutMs = LoadedMachine::waitMs);
    void disconnectFromScreen();

    // Sends hello with a fresh 16-byte nonce (or the given one) and waits for the challenge; the challenge
    // object, or an empty object when none came.
    QJsonObject hello(std::optional<QByteArray> clientNonce = {});
    // Sends prove with the proof for secret (and deviceId when reconnecting) and returns the reply ("paired" or
    // "denied"), or an empty object when the socket closed without one. On "paired" it checks the screen's proof,
    // keeps the session key and, for a new phone, opens the sealed token.
    QJsonObject prove(const QByteArray& secret, const QString& deviceId = {});
    // hello and prove in one: true when paired with a valid screen proof.
    bool pair(const QByteArray& secret, const QString& deviceId = {});

    // Seals {"t": type, ...payload} and sends it.
    void sendCommand(const QString& type, const QJsonObject& payload = {});
    // Sends a text frame as it is.
    void sendRaw(const QString& text);
    // The next "state" message the screen sent after the ones already read, or an empty object.
    QJsonObject nextState(int timeoutMs = LoadedMachine::waitMs);

    // From the first pairing: the device id, the token, and whether the screen's proof checked out.
    const QString& deviceId() const { return m_deviceId; }
    const QByteArray& token() const { return m_token; }
    bool screenProofValid() const { return m_screenProofValid; }
    const QString& screenName() const { return m_screenName; }

    // Every text frame sent and received, in order.
    const QStringList& sentFrames() const { return m_sent; }
    const QStringList& receivedFrames() const { return m_received; }
    QWebSocket& socket() { return m_socket; }

    // The crypto of the wire format, for tests that forge frames.
    static QByteArray hmac(const QByteArray& key, const QByteArray& data);
    static QByteArray hkdf(const QByteArray& info, const QByteArray& salt, const QByteArray& inputKey);
    static QString b64(const QByteArray& bytes);
    static QByteArray unb64(const QString& text);
    static QByteArray proof(
        const QByteArray& clientNonce, const QByteArray& hostNonce, const QByteArray& role, const QByteArray& secret);
    // The envelope {"n","c","t","q"} of text under key; direction 1 phone to screen, 2 screen to phone.
    static QJsonObject seal(const QByteArray& key, int direction, quint64 counter, const QString& text);
    static std::optional<QString> open(const QByteArray& key, int direction, const QJsonObject& envelope);

    // The envelope this phone sealed last, as sent.
    const QJsonObject& lastEnvelope() const { return m_lastEnvelope; }

private:
    QJsonObject waitForFrame(int fromIndex, int timeoutMs);

    QWebSocket m_socket;
    QString m_deviceName;
    QString m_clientId;
    QByteArray m_clientNonce;
    QByteArray m_hostNonce;
    QByteArray m_sessionKey;
    quint64 m_sentCounter = 0;
    quint64 m_receivedCounter = 0;
    int m_stateIndex = 0;
    QString m_deviceId;
    QByteArray m_token;
    QString m_screenName;
    bool m_screenProofValid = false;
    QStringList m_sent;
    QStringList m_received;
    QJsonObject m_lastEnvelope;
};
