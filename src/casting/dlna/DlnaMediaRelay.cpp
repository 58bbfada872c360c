/*
 * Lets DlnaController reach the relay server through the DlnaMediaRelay interface. Exposing and
 * forgetting links are passed on to CastRelayServer, while the length probe bypasses it and uses
 * the HTTP client with the stream's own URL.
 */
#include "casting/dlna/DlnaMediaRelay.h"

#include "casting/relay/CastRelayServer.h"

CastRelayMediaRelay::CastRelayMediaRelay(HttpClient& http, CastRelayServer& relay)
    : m_http(http)
    , m_relay(relay)
{
}

QCoro::Task<QString> CastRelayMediaRelay::expose(
    QString url, qint64 byteShift, QHostAddress rendererAddress, QString mediaType)
{
    auto exposing = m_relay.expose(url, byteShift, rendererAddress, mediaType);
    co_return co_await std::move(exposing);
}

void CastRelayMediaRelay::forgetLinks()
{
    m_relay.forgetAll();
}

QCoro::Task<std::optional<qint64>> CastRelayMediaRelay::contentLength(QString url)
{
    auto probing = probeContentLength(m_http, url);
    co_return co_await std::move(probing);
}
