/*
 * Turns bytes into a QString by their recorded encoding, and checks bytes against strict UTF-8
 * without decoding them.
 */
#include "core/sources/TextEncoding.h"

#include <cstring>

QString EncodedText::decoded() const
{
    return decodeText(bytes, encoding);
}

QString decodeText(QByteArrayView bytes, TextEncoding encoding)
{
    // Neither branch reports failure: fromUtf8 replaces malformed sequences with U+FFFD, so only
    // isValidUtf8 reveals bad input.
    return encoding == TextEncoding::utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        // Eight ASCII bytes at a time: most of a playlist is ASCII.
        if (i + 8 <= size) {
            quint64 word;
            // Copied because data + i may be misaligned for a quint64.
            std::memcpy(&word, data + i, 8);
            // The mask tests every byte's top bit, so byte order does not matter.
            if ((word & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0; // overlong
            else if (lead == 0xED)
                high = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90; // overlong
            else if (lead == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            // Stray continuation bytes, the overlong leads 0xC0 and 0xC1, and 0xF5 upwards.
            return false;
        }
        // Must precede the reads below; a sequence cut off at the end is invalid.
        if (i + length > size)
            return false;
        // E0 80 80 fails here, since 0x80 is below 0xA0.
        if (data[i + 1] < low || data[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k) {
            if ((data[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}
