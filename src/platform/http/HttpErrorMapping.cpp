/*
 * Turns Qt's numeric network error codes into HttpError values with fixed texts.
 * isHttpTransportError separates failures from answers, so a 404 that Qt reports as an error still
 * counts as an answer. httpErrorFor names the common codes and sorts the rest by number range; the
 * time-out and cancel helpers build errors that need no Qt code.
 */
#include "platform/http/HttpErrorMapping.h"

bool isHttpTransportError(QNetworkReply::NetworkError error)
{
    // Codes below 200 are connection, TLS and proxy failures; the protocol codes below are malformed answers.
    // Every other code Qt reports comes with an HTTP status, which is an answer the caller wants to see.
    const int code = int(error);
    // ContentNotFoundError is 203, so a 404 gives false; RemoteHostClosedError is 2 and gives
    // true. NoError is 0 and gives false as well.
    return (code > 0 && code < 200) || error == QNetworkReply::ProtocolUnknownError
        || error == QNetworkReply::ProtocolFailure;
}

HttpError httpErrorFor(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    using K = HttpError::Kind;
    switch (error) {
    case E::ConnectionRefusedError:
        return { K::connection, QStringLiteral("Connection refused") };
    case E::RemoteHostClosedError:
        return { K::connection, QStringLiteral("Connection closed by the server") };
    case E::HostNotFoundError:
        return { K::connection, QStringLiteral("Host not found") };
    case E::TimeoutError:
        return { K::timeout, QStringLiteral("Connection timed out") };
    case E::OperationCanceledError:
        return { K::cancelled, QStringLiteral("Request cancelled") };
    case E::SslHandshakeFailedError:
        return { K::tls, QStringLiteral("Secure connection failed (certificate or TLS handshake)") };
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
        return { K::connection, QStringLiteral("Network unavailable") };
    case E::TooManyRedirectsError:
        return { K::other, QStringLiteral("Too many redirects") };
    case E::InsecureRedirectError:
        return { K::other, QStringLiteral("Redirect to an insecure address refused") };
    case E::ProtocolUnknownError:
        return { K::other, QStringLiteral("Unsupported address scheme") };
    case E::ProtocolFailure:
        return { K::other, QStringLiteral("Malformed HTTP answer") };
    default:
        break;
    }
    // Reached only by codes without a case above. Qt numbers its proxy errors from 101, so 105
    // becomes "Proxy error (code 105)".
    const int code = int(error);
    if (code >= 101 && code < 200) {
        return { K::connection, QStringLiteral("Proxy error (code %1)").arg(code) };
    }
    if (code > 0 && code < 100) {
        return { K::connection, QStringLiteral("Network error (code %1)").arg(code) };
    }
    // Codes left over from Qt's content, protocol and server groups are told apart by their number
    // alone.
    return { K::other, QStringLiteral("HTTP exchange failed (code %1)").arg(code) };
}

HttpError httpTimeoutError(std::chrono::milliseconds limit)
{
    return { HttpError::Kind::timeout, QStringLiteral("Request timed out after %1 ms").arg(limit.count()) };
}

HttpError httpCancelledError()
{
    return { HttpError::Kind::cancelled, QStringLiteral("Request cancelled") };
}
