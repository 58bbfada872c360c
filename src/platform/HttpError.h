#pragma once

#include "platform/AppException.h"

// A failed exchange (no usable HTTP answer), or a body that does not decode in its charset. The message is
// built from the kind and the error code only: it never contains the URL (which may hold credentials).
class HttpError : public AppException
{
public:
    enum class Kind { timeout, connection, tls, cancelled, decoding, other };
    HttpError(Kind kind, QString message)
        : AppException(std::move(message))
        , m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
