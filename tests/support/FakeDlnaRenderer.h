#pragma once

#include "support/ScriptedHttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QNetworkAccessManager;

class QUdpSocket;

// Answers SSDP searches on a loopback UDP port the way a device on the network would: records each search
// datagram and replies to its sender with every scripted answer.
class SsdpResponder : public QObject
{
    Q_OBJECT
public:
    explicit SsdpResponder(const QHostAddress& address = QHostAddress::LocalHost, QObject* parent = nullptr);
    ~SsdpResponder() override;

    quint16 port() const;
    QHostAddress address() const { return m_address; }
    // A reply with a LOCATION header naming the location (the header's name written as given).
    void answerWithLocation(const QString& location, const QByteArray& headerName = "LOCATION");
    void answerWith(const QByteArray& datagram) { m_answers.append(datagram); }
    QList<QByteArray> searches() const { return m_searches; }

private:
    void onReadyRead();

    QHostAddress m_address;
    QUdpSocket* m_socket;
    QList<QByteArray> m_answers;
    QList<QByteArray> m_searches;
};

// One SOAP action as the fake renderer received it.
struct ReceivedAction
{
    QString name;
    QByteArray body;
    ScriptedHeaders headers;
};

// A DLNA renderer of our own on loopback: a device description and an AVTransport endpoint with a scripted transport
// state and position, for what a real TV does not do on demand (refusing an action, answering slowly, dropping to
// STOPPED, never landing a seek).
class FakeDlnaRenderer : public QObject
{
    Q_OBJECT
public:
    explicit FakeDlnaRenderer(
        const QString& friendlyName = QStringLiteral("Living Room TV"), QObject* parent = nullptr);

    ScriptedHttpServer& server() { return m_server; }
    QUrl descriptionUrl() const { return m_server.url(QStringLiteral("/description.xml")); }
    QString controlUrl() const { return m_server.url(QStringLiteral("/ctl/avt")).toString(); }

    // The state reported by GetTransportInfo; actions move it as a TV does (Play → PLAYING, Pause →
    // PAUSED_PLAYBACK, Stop and SetAVTransportURI → STOPPED).
    QString state = QStringLiteral("NO_MEDIA_PRESENT");
    qint64 positionSeconds = 0;
    // What Play leaves the state at: a TV that cannot play the stream drops back to STOPPED.
    QString stateAfterPlay = QStringLiteral("PLAYING");
    // A Seek moves the position to its target plus this many seconds (a TV landing on a key frame)...
    qint64 seekLandingOffsetSeconds = 0;
    // ... or not at all.
    bool seekLands = true;
    // Answers with this status instead of 200, by action name.
    QHash<QString, int> statusByAction;
    // Waits this long before answering, by action name.
    QHash<QString, int> delayMsByAction;
    // The sink list its ConnectionManager gives (protocolInfo entries); unset, GetProtocolInfo fails.
    std::optional<QStringList> sink;
    // Set: the only media types it plays, as a strict TV does. SetAVTransportURI of another type (by the DIDL's
    // protocolInfo) is refused with UPnP error 714, and an accepted URI is checked with a HEAD, whose
    // Content-Type is kept in headContentType.
    QStringList playableTypes;

    // The media type of the DIDL protocolInfo of the last SetAVTransportURI.
    QString didlMediaType() const { return m_didlMediaType; }
    QByteArray headContentType;
    int protocolInfoRequests = 0;

    QList<ReceivedAction> actions() const { return m_actions; }
    QStringList actionNames() const;
    int count(const QString& action) const;
    // The CurrentURI of the last SetAVTransportURI.
    QString currentUri() const { return m_currentUri; }

private:
    ScriptedAnswer answer(const RecordedRequest& request);
    ScriptedAnswer protocolInfo();

    ScriptedHttpServer m_server;
    QNetworkAccessManager* m_network;
    QString m_didlMediaType;
    QList<ReceivedAction> m_actions;
    QString m_currentUri;
};
