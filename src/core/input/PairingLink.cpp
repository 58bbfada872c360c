#include "core/input/PairingLink.h"

#include "core/input/PlaylistInput.h"

#include <QUrl>

namespace {

std::optional<QUrl> pairUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("kelvora") || url.host() != QLatin1String("pair"))
        return std::nullopt;
    return url;
}

std::optional<qint64> integerText(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    // toLongLong skips blanks around a number, so " 80" would convert; this test refuses it.
    if (!ok || text->contains(QLatin1Char(' ')))
        return std::nullopt;
    return value;
}

// Padded base64url only: a missing pad, a length that is not a multiple of four or a stray character fails.
std::optional<QByteArray> decodeBase64Url(const QString& text)
{
    if (text.isEmpty() || text.size() % 4 != 0)
        return std::nullopt;
    // Without the abort flag Qt would skip stray characters and decode the rest.
    const auto result = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    // Qt accepts unpadded input; the link format always pads, so a re-encoding must give the same text.
    if (QString::fromLatin1(result.decoded.toBase64(QByteArray::Base64UrlEncoding)) != text)
        return std::nullopt;
    return result.decoded;
}

// A real "+" is already "%2B" when blanks are replaced, so the two stay distinct: "Room 1+"
// becomes "Room+1%2B".
QString queryComponent(const QString& value)
{
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value));
    encoded.replace(QLatin1String("%20"), QLatin1String("+"));
    return encoded;
}

} // namespace

QString pairingLinkOf(const PairingOffer& offer)
{
    const QString secret = QString::fromLatin1(offer.secret.toBase64(QByteArray::Base64UrlEncoding));
    // Concatenated, not arg()-substituted: an encoded value holds "%" followed by digits.
    return QStringLiteral("kelvora://pair?v=") + QString::number(offer.version) + QStringLiteral("&h=")
        + queryComponent(offer.host) + QStringLiteral("&p=") + QString::number(offer.port) + QStringLiteral("&s=")
        + queryComponent(secret) + QStringLiteral("&n=") + queryComponent(offer.name);
}

std::optional<PairingOffer> parsePairingLink(const QString& text)
{
    const auto url = pairUrl(text);
    if (!url)
        return std::nullopt;
    const auto version = integerText(formQueryValue(*url, QStringLiteral("v")));
    if (!version || *version >= 2)
        return std::nullopt;
    const QString host = formQueryValue(*url, QStringLiteral("h")).value_or(QString()).trimmed();
    if (host.isEmpty())
        return std::nullopt;
    const auto port = integerText(formQueryValue(*url, QStringLiteral("p")));
    // Checked as a 64-bit value, so the narrowing to int below cannot change it; 65536 is refused.
    if (!port || *port < 1 || *port > 65535)
        return std::nullopt;
    const auto secret = decodeBase64Url(formQueryValue(*url, QStringLiteral("s")).value_or(QString()));
    // Sixteen bytes are 24 characters of padded base64; a 20-character text holds at most 15 bytes
    // and is refused.
    if (!secret || secret->size() < 16)
        return std::nullopt;
    QString name = formQueryValue(*url, QStringLiteral("n")).value_or(QString()).trimmed();
    // The name is the one field that may be missing or blank.
    if (name.isEmpty())
        name = QStringLiteral("Kelvora");
    return PairingOffer { host, int(*port), *secret, name, int(*version) };
}

PairingScanResult classifyPairingLink(const QString& text)
{
    const auto url = pairUrl(text);
    if (!url)
        return PairingScanResult::notKelvora;
    const auto version = integerText(formQueryValue(*url, QStringLiteral("v")));
    // Tested before the full parse, which answers a newer version and a damaged link alike with
    // nothing. So v=2 is unsupported even if its other fields are unreadable, while v=abc ends as
    // malformed.
    if (version && *version > 1)
        return PairingScanResult::unsupportedVersion;
    if (parsePairingLink(text))
        return PairingScanResult::valid;
    return PairingScanResult::malformed;
}
