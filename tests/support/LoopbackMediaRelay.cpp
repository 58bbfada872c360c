/*
 * Answers from what the test has set. A set failure throws before anything is recorded, so exposed
 * and mediaTypes stay in step, index for index.
 */
#include "support/LoopbackMediaRelay.h"

#include "platform/AppException.h"

QCoro::Task<QString> LoopbackMediaRelay::expose(QString url, qint64 byteShift, QHostAddress, QString mediaType)
{
    if (!failure.isEmpty()) {
        throw AppException(failure);
    }
    exposed.append({ url, byteShift });
    mediaTypes.append(mediaType);
    co_return relayUrl ? relayUrl(url, byteShift) : url;
}

QCoro::Task<std::optional<qint64>> LoopbackMediaRelay::contentLength(QString)
{
    co_return length;
}
