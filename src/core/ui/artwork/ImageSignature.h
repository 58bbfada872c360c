#pragma once

#include <QByteArray>
#include <QImage>

class QImageReader;

// The format that a picture's first bytes name (PNG, JPEG, GIF or WebP), as QImageReader names it; empty when they
// name none of these.
QByteArray imageFormatFromSignature(const QByteArray& bytes);

// Points the reader, already on a device over these bytes, at the one decoder of the format they name. Left to
// guess from the content, Qt opens every image-format plugin installed, with the libraries each links, before it
// tries its own PNG reader: the first poster read would load them all. Bytes of no format named here are still
// left to that guess.
void readImageAsItsFormat(QImageReader& reader, const QByteArray& bytes);

// The picture in these bytes, read by the decoder their format names, scaled down while decoding to decodeWidth
// pixels wide when it is wider (0: as it is); a null image when the bytes are no picture.
QImage decodeImage(const QByteArray& bytes, int decodeWidth);
