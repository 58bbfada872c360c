#pragma once

#include "casting/chromecast/CastFrames.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QSslSocket>

class QSslServer;
class QUdpSocket;

// A Chromecast receiver of our own on 127.0.0.1: TLS with a fresh self-signed certificate, the Cast framing, and
// answers as a receiver gives them. LAUNCH of an application gets a RECEIVER_STATUS that lists it under the
// transport id "web-1" (or the statuses the test sets instead); LOAD gets a MEDIA_STATUS with the next media
// session id; PING gets PONG. Everything the sender sends is recorded.
class ScriptedCastReceiver : public QObject
{
    Q_OBJECT
public:
    struct Received
    {
        QString source;
        QString destination;
        QString nameSpace;
        nlohmann::ordered_json message;
        QByteArray payload; // as sent, for member order
    };

    explicit ScriptedCastReceiver(QObject* parent = nullptr);
    ~ScriptedCastReceiver() override;

    quint16 port() const;
    // Everything received on the newest connection, in order; and only what carries a "type" other than the heartbeat's
    // and connection's.
    QList<Received> received;
    QList<Received> commands() const;
    QStringList commandTypes() const;

    // The receiver statuses sent in answer to LAUNCH; empty: one listing the launched app as "web-1".
    QList<nlohmann::ordered_json> launchAnswers;
    // Answer LOAD with a MEDIA_STATUS (on by default).
    bool answerLoad = true;
    qint64 nextMediaSessionId = 7;
    // Keeps the connection but answers nothing more, heartbeats included (a receiver unplugged mid-session).
    bool silent = false;

    // Sends message to the connected sender on nameSpace, from source.
    void sendToSender(const QString& nameSpace, const nlohmann::ordered_json& message,
        const QString& source = QStringLiteral("receiver-0"));
    // Writes raw bytes to the sender (for malformed or oversized frames).
    void sendRawToSender(const QByteArray& bytes);
    // Drops the connection as a receiver that goes away does.
    void disconnectSender();
    bool hasSender() const { return m_client != nullptr; }
    int connectionCount() const { return m_connections; }

Q_SIGNALS:
    void messageReceived();

private:
    void onConnection();
    void readFrames();

    QSslServer* m_server = nullptr;
    QPointer<QSslSocket> m_client;
    CastFrameReader m_reader;
    int m_connections = 0;
};

// An mDNS responder of our own: answers every query sent to it, from its port on 127.0.0.1, with the packets
// the test sets, and records the queries.
class ScriptedMdnsResponder : public QObject
{
    Q_OBJECT
public:
    explicit ScriptedMdnsResponder(QObject* parent = nullptr);
    quint16 port() const;

    QList<QByteArray> answers;
    QList<QByteArray> queries;

private:
    QUdpSocket* m_socket;
};

// Builds mDNS answer packets the way receivers send them (names compressed against earlier ones).
namespace MdnsAnswer {

struct Receiver
{
    QString instance; // "Chromecast-abc123"
    QString id; // the "id" text record
    QString friendlyName; // the "fn" text record
    QString host; // "abc123.local"
    quint16 port = 8009;
    QHostAddress address { QStringLiteral("127.0.0.1") };
};

QByteArray packet(const QList<Receiver>& receivers);

} // namespace MdnsAnswer
