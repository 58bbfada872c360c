#include "core/sources/text/ResponseText.h"

#include <QList>
#include <QStringDecoder>

namespace {

struct ContentType
{
    QByteArray mediaType;
    QByteArray charset; // empty when none is named
};

ContentType parseContentType(const QByteArray& value)
{
    ContentType type;
    const QList<QByteArray> parts = value.split(';');
    type.mediaType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray name = parameter.mid(equals + 1).trimmed();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
            name = name.mid(1, name.size() - 2);
        type.charset = name.trimmed();
        break;
    }
    return type;
}

std::optional<EncodedText> validUtf8(QByteArray body)
{
    if (!isValidUtf8(body))
        return std::nullopt;
    return EncodedText { std::move(body), TextEncoding::utf8 };
}

} // namespace

// The same choice of charset as HttpClient::decodeBody makes (the charsets the platform's decoder knows), kept as
// bytes: UTF-8 and Latin-1 bodies stay as they came, others are re-encoded as UTF-8. Without a named charset the
// body is UTF-8 when it is valid UTF-8: real M3U and JSON is UTF-8 without a charset far more often than
// Latin-1, and reading it as Latin-1 garbles every accented or Arabic name.
std::optional<EncodedText> encodedResponseText(QByteArray body, const QByteArray& contentType)
{
    const ContentType type = parseContentType(contentType);
    if (body.startsWith("\xEF\xBB\xBF") && isValidUtf8(QByteArrayView(body).sliced(3))) {
        body.remove(0, 3);
        return EncodedText { std::move(body), TextEncoding::utf8 };
    }
    if (!type.charset.isEmpty()) {
        const std::optional<QStringConverter::Encoding> encoding
            = QStringConverter::encodingForName(type.charset.constData());
        if (!encoding || *encoding == QStringConverter::Latin1)
            return EncodedText { std::move(body), TextEncoding::latin1 };
        if (*encoding == QStringConverter::Utf8)
            return validUtf8(std::move(body));
        QStringDecoder decoder(*encoding, QStringConverter::Flag::Stateless);
        const QString text = decoder.decode(body);
        if (decoder.hasError())
            return std::nullopt;
        return EncodedText { text.toUtf8(), TextEncoding::utf8 };
    }
    if (isValidUtf8(body))
        return EncodedText { std::move(body), TextEncoding::utf8 };
    return EncodedText { std::move(body), TextEncoding::latin1 };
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
        qsizetype end = std::min(bytes.size(), pos + 64);
        if (text.encoding == TextEncoding::utf8) {
            while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
                ++end;
        }
        const QString piece = decodeText(QByteArrayView(bytes).sliced(pos, end - pos), text.encoding);
        for (const QChar c : piece) {
            if (!c.isSpace() && c != QChar::ByteOrderMark)
                return c == u'<';
        }
        pos = end;
    }
    return false;
}
