#pragma once

#include "platform/AppException.h"

// A failed exchange (no usable HTTP answer), or a body that does not decode in its charset. The message is
// built from the kind and the error code only: it never contains the URL (which may hold credentials).
class HttpError : public AppException
{
public:
    // tooLarge: the body passed HttpRequest::maxBodyBytes ("Response too large").
    enum class Kind { timeout, connection, tls, cancelled, decoding, tooLarge, other };
    HttpError(Kind kind, QString message, int status = 0)
        : AppException(std::move(message))
        , m_kind(kind)
        , m_status(status)
    {
    }
    Kind kind() const { return m_kind; }
    // The HTTP status of the answer when its status line had arrived before the exchange failed (a connection
    // dropped or timed out in the middle of the body); 0 when no answer had begun.
    int status() const { return m_status; }

private:
    Kind m_kind;
    int m_status;
};
