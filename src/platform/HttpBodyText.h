#pragma once

#include <QByteArray>
#include <QString>

// Decodes a body by the charset of its Content-Type: the named charset when known, UTF-8 for JSON
// (application/json, text/json, */*+json) without a charset, Latin-1 otherwise (no Content-Type, another
// type, an unknown charset). A UTF-8 byte-order mark is dropped. Throws HttpError (decoding) when the body
// is not valid in the charset it is decoded with. Pure: may run off the event loop.
QString decodeHttpBody(const QByteArray& body, const QByteArray& contentType);
