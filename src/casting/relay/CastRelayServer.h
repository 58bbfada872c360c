#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class HttpClient;

// The small HTTP server through which a TV fetches what the player plays: the TV is handed a relay URL on this
// machine's LAN address, never the provider's URL (which carries the account's credentials), and the relay
// fetches the provider's bytes for it, optionally hiding the first bytes of the stream (the byte shift) so a
// transport stream can start at a later time.
//
// One per process, owned by the casting services. Everything runs on the event loop.
class CastRelayServer : public QObject
{
    Q_OBJECT
public:
    explicit CastRelayServer(HttpClient& http, QObject* parent = nullptr);
    ~CastRelayServer() override;

    // Makes the provider URL reachable for a renderer and returns the relay URL to give it. Starts the server
    // on first use. Raises AppException("No LAN address found — is Wi-Fi connected?") when the machine has no
    // LAN address.
    QCoro::Task<QString> expose(QString url, qint64 byteShift = 0);

protected:
    HttpClient& m_http;
};

// The media type a renderer is told for a URL, by the URL's extension.
QString relayContentType(const QString& url);

// The total length of the resource behind url in bytes, read from the Content-Range of a one-byte request;
// none when the server does not tell it or does not answer in time.
QCoro::Task<std::optional<qint64>> probeContentLength(HttpClient& http, QString url);
