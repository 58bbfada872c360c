#pragma once

#include <QCoroTask>
#include <QHostAddress>
#include <QString>

#include <optional>

class CastRelayServer;
class HttpClient;

// What the DLNA controller needs of the cast relay: a URL on this machine for the renderer to fetch, and the
// total length of the provider's stream (for the transport-stream calibration). The app uses the relay itself;
// tests hand a renderer their own loopback URLs.
class DlnaMediaRelay
{
public:
    virtual ~DlnaMediaRelay() = default;

    // The URL to give the renderer at rendererAddress for the provider URL, with the first byteShift bytes
    // hidden, served as mediaType; only that renderer may fetch it. Raises AppException when the stream cannot
    // be offered.
    virtual QCoro::Task<QString> expose(QString url, qint64 byteShift, QHostAddress rendererAddress, QString mediaType)
        = 0;
    // Every URL handed out so far stops working: the cast they were for has ended or been replaced, and a TV that
    // kept one must not go on pulling the provider's stream on the user's account.
    virtual void forgetLinks() = 0;
    // The total length of the provider's stream in bytes; none when the provider does not say.
    virtual QCoro::Task<std::optional<qint64>> contentLength(QString url) = 0;
};

// The relay server of the app.
class CastRelayMediaRelay : public DlnaMediaRelay
{
public:
    CastRelayMediaRelay(HttpClient& http, CastRelayServer& relay);

    QCoro::Task<QString> expose(
        QString url, qint64 byteShift, QHostAddress rendererAddress, QString mediaType) override;
    void forgetLinks() override;
    QCoro::Task<std::optional<qint64>> contentLength(QString url) override;

private:
    HttpClient& m_http;
    CastRelayServer& m_relay;
};
