#include "platform/http/HttpBodyText.h"

#include "platform/http/HttpError.h"

#include <QList>
#include <QStringDecoder>

namespace {

struct ContentType
{
    QByteArray mediaType; // lower case, without parameters
    QByteArray charset; // as named, quotes removed; empty when missing
};

ContentType parseContentType(const QByteArray& value)
{
    ContentType result;
    const QList<QByteArray> parts = value.split(';');
    result.mediaType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        const qsizetype equals = part.indexOf('=');
        if (equals < 0 || part.left(equals).trimmed().toLower() != "charset") {
            continue;
        }
        QByteArray name = part.mid(equals + 1).trimmed();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"')) {
            name = name.mid(1, name.size() - 2).trimmed();
        }
        result.charset = name;
        break;
    }
    return result;
}

QString decodeStrictly(QStringDecoder& decoder, QByteArray body)
{
    const bool utf8 = decoder.name() && qstricmp(decoder.name(), "UTF-8") == 0;
    if (utf8 && body.startsWith("\xEF\xBB\xBF")) {
        body.remove(0, 3);
    }
    // Qt's UTF-16 and UTF-32 decoders drop a cut-off last unit without reporting it.
    const QByteArray name = QByteArray(decoder.name()).toUpper();
    const bool truncatedUnit
        = (name.startsWith("UTF-16") && body.size() % 2 != 0) || (name.startsWith("UTF-32") && body.size() % 4 != 0);
    QString text = decoder.decode(body);
    if (decoder.hasError() || truncatedUnit) {
        throw HttpError(HttpError::Kind::decoding,
            QStringLiteral("Response body is not valid %1").arg(QString::fromLatin1(decoder.name())));
    }
    return text;
}

} // namespace

QString decodeHttpBody(const QByteArray& body, const QByteArray& contentType)
{
    const ContentType type = parseContentType(contentType);
    if (!type.charset.isEmpty()) {
        // Stateless, so a sequence cut off at the end of the body counts as an error instead of waiting for more.
        QStringDecoder decoder(type.charset.constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid()) {
            return decodeStrictly(decoder, body);
        }
        return QString::fromLatin1(body);
    }
    // No charset named: UTF-8 when the bytes are valid UTF-8 (real answers without a charset are UTF-8 far more
    // often than Latin-1), else Latin-1.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QByteArrayView text = body.startsWith("\xEF\xBB\xBF") ? QByteArrayView(body).sliced(3) : QByteArrayView(body);
    QString decoded = decoder.decode(text);
    if (!decoder.hasError())
        return decoded;
    return QString::fromLatin1(body);
}
