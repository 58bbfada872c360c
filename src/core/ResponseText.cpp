#include "core/ResponseText.h"

#include <QList>
#include <QStringDecoder>

namespace {

enum class Charset { utf8, latin1, ascii };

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

std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QString> decodeResponseText(const QByteArray& body, const QByteArray& contentType)
{
    if (body.startsWith("\xEF\xBB\xBF"))
        return decodeUtf8(QByteArrayView(body).sliced(3));

    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mimeType = parts.value(0).trimmed().toLower();
    std::optional<Charset> charset;
    bool named = false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray name = parameter.mid(equals + 1).trimmed();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
            name = name.mid(1, name.size() - 2);
        named = true;
        charset = knownCharset(name.trimmed().toLower());
        break;
    }
    if (!named && mimeType == "application/json")
        charset = Charset::utf8;

    switch (charset.value_or(Charset::latin1)) {
    case Charset::utf8:
        return decodeUtf8(body);
    case Charset::ascii:
        for (const char c : body) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return std::nullopt;
        }
        return QString::fromLatin1(body);
    case Charset::latin1:
        return QString::fromLatin1(body);
    }
    return std::nullopt;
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
