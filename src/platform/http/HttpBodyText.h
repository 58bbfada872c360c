#pragma once

#include <QByteArray>
#include <QString>

// Decodes a body by the charset of its Content-Type: the named charset when known (Latin-1 when unknown);
// without one, UTF-8 when the body is valid UTF-8, else Latin-1. A UTF-8 byte-order mark is dropped. Throws
// HttpError (decoding) when the body is not valid in a charset that was named. Pure: may run off the event loop.
QString decodeHttpBody(const QByteArray& body, const QByteArray& contentType);
