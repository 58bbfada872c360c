/*
 * Picks the encoding of a response body from its byte-order mark or its Content-Type and pairs the
 * bytes, still undecoded, with that encoding. decodeResponseText takes the same decision and then
 * converts, so it refuses the same bodies as encodedResponseText. The HTML test exists for decoded
 * text and for encoded bytes; both skip white space and byte-order marks and judge by the first
 * character left.
 */
#include "core/ResponseText.h"

#include <QList>

namespace {

enum class Charset { utf8, latin1, ascii };

// The comparison is exact, so the caller must pass the name trimmed and in lower case.
std::optional<Charset> knownCharset(const QByteArray& name)
{
    static const QList<QByteArray> utf8 { "utf-8", "utf8", "unicode-1-1-utf-8" };
    static const QList<QByteArray> latin1 { "iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1",
        "iso-ir-100", "cp819", "ibm819", "csisolatin1", "iso_8859-1:1987" };
    static const QList<QByteArray> ascii { "us-ascii", "ascii", "iso646-us", "csascii", "ansi_x3.4-1968", "us" };
    if (utf8.contains(name))
        return Charset::utf8;
    if (latin1.contains(name))
        return Charset::latin1;
    if (ascii.contains(name))
        return Charset::ascii;
    return std::nullopt;
}

std::optional<Charset> charsetOf(const QByteArray& contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    // Part 0 is the media type, so parameters start at 1. The first charset parameter decides: for
    // `text/html; Charset="UTF-8"` the quotes are cut off and the lowered name utf-8 gives
    // Charset::utf8.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray name = parameter.mid(equals + 1).trimmed();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
            name = name.mid(1, name.size() - 2);
        // A charset that is named but unknown is read as Latin-1, like no charset at all.
        return knownCharset(name.trimmed().toLower()).value_or(Charset::latin1);
    }
    if (parts.value(0).trimmed().toLower() == "application/json")
        return Charset::utf8;
    return std::nullopt;
}

} // namespace

std::optional<EncodedText> encodedResponseText(QByteArray body, const QByteArray& contentType)
{
    if (body.startsWith("\xEF\xBB\xBF")) {
        // The mark is dropped so that it does not become the first character of the text; the
        // header is not consulted on this path.
        body.remove(0, 3);
        if (!isValidUtf8(body))
            return std::nullopt;
        return EncodedText { std::move(body), TextEncoding::utf8 };
    }
    switch (charsetOf(contentType).value_or(Charset::latin1)) {
    case Charset::utf8:
        if (!isValidUtf8(body))
            return std::nullopt;
        return EncodedText { std::move(body), TextEncoding::utf8 };
    case Charset::ascii:
        // ASCII bytes mean the same in Latin-1, so once no byte of 0x80 or above is found the body
        // can be labelled latin1.
        for (const char c : body) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return std::nullopt;
        }
        return EncodedText { std::move(body), TextEncoding::latin1 };
    case Charset::latin1:
        return EncodedText { std::move(body), TextEncoding::latin1 };
    }
    return std::nullopt;
}

std::optional<QString> decodeResponseText(const QByteArray& body, const QByteArray& contentType)
{
    std::optional<EncodedText> text = encodedResponseText(body, contentType);
    if (!text)
        return std::nullopt;
    return text->decoded();
}

bool looksLikeHtml(QStringView text)
{
    for (const QChar c : text) {
        if (c.isSpace() || c == QChar::ByteOrderMark)
            continue;
        return c == u'<';
    }
    return false;
}

bool looksLikeHtml(const EncodedText& text)
{
    // Decodes only the leading white space, in small pieces; the body may be a whole playlist.
    const QByteArray& bytes = text.bytes;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const char first = bytes[pos];
        if (first == '<')
            return true;
        if (first == ' ' || (first >= '\t' && first <= '\r')) {
            ++pos;
            continue;
        }
        if (static_cast<unsigned char>(first) < 0x80)
            return false;
        // A non-ASCII byte may begin a wide space or a byte-order mark, which only decoding can
        // tell.
        qsizetype end = std::min(bytes.size(), pos + 64);
        if (text.encoding == TextEncoding::utf8) {
            // Moves the cut past continuation bytes so that no character is split: a three-byte
            // character starting at pos + 63 pushes end from pos + 64 to pos + 66.
            while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
                ++end;
        }
        const QString piece = decodeText(QByteArrayView(bytes).sliced(pos, end - pos), text.encoding);
        for (const QChar c : piece) {
            if (!c.isSpace() && c != QChar::ByteOrderMark)
                return c == u'<';
        }
        // The whole piece was blank, so the scan goes on behind it.
        pos = end;
    }
    return false;
}
