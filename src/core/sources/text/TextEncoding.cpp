#include "core/sources/text/TextEncoding.h"

#include <simdjson.h>

QString EncodedText::decoded() const
{
    return decodeText(bytes, encoding);
}

QString decodeText(QByteArrayView bytes, TextEncoding encoding)
{
    return encoding == TextEncoding::utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

bool isValidUtf8(QByteArrayView bytes)
{
    // simdjson's check takes 32 or 64 bytes at a time where the processor can, several times faster than a byte
    // loop over a playlist of tens of megabytes; it holds text to the same rules (shortest forms only, no
    // surrogates, nothing above U+10FFFF).
    return simdjson::validate_utf8(bytes.data(), size_t(bytes.size()));
}
