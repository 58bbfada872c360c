#include "remote/protocol/RemoteCrypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <QStringDecoder>

namespace RemoteCrypto {

QString encodeBase64Url(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toBase64(QByteArray::Base64UrlEncoding));
}

std::optional<QByteArray> decodeBase64Url(const std::optional<QString>& text)
{
    if (!text || text->isEmpty() || text->size() % 4 != 0)
        return std::nullopt;
    for (const QChar c : *text) {
        const char16_t u = c.unicode();
        const bool inAlphabet = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-'
            || u == '_' || u == '=';
        if (!inAlphabet)
            return std::nullopt;
    }
    const auto result = QByteArray::fromBase64Encoding(
        text->toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    // Qt also takes unpadded text, "=" in the middle and stray bits; the one canonical form re-encodes to itself.
    if (encodeBase64Url(result.decoded) != *text)
        return std::nullopt;
    return result.decoded;
}

std::optional<QByteArray> secureRandomBytes(int n)
{
    if (n < 0)
        return std::nullopt;
    QByteArray bytes(n, Qt::Uninitialized);
    if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), n) != 1)
        return std::nullopt;
    return bytes;
}

QByteArray hmacSha256(QByteArrayView key, QByteArrayView data)
{
    QByteArray out(macBytes, Qt::Uninitialized);
    unsigned int length = 0;
    // An empty key or message still needs a valid pointer.
    static const unsigned char empty = 0;
    const auto* keyBytes = key.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(key.data());
    const auto* dataBytes = data.isEmpty() ? &empty : reinterpret_cast<const unsigned char*>(data.data());
    if (!HMAC(EVP_sha256(), keyBytes, int(key.size()), dataBytes, size_t(data.size()),
            reinterpret_cast<unsigned char*>(out.data()), &length)
        || length != macBytes)
        return QByteArray(macBytes, '\0');
    return out;
}

QByteArray hkdfSha256(QByteArrayView info, QByteArrayView salt, QByteArrayView inputKey)
{
    const QByteArray zeroSalt(macBytes, '\0');
    const QByteArray prk = hmacSha256(salt.isEmpty() ? QByteArrayView(zeroSalt) : salt, inputKey);
    QByteArray block = info.toByteArray();
    block.append(char(1));
    return hmacSha256(prk, block);
}

namespace {

QByteArray nonces(QByteArrayView clientNonce, QByteArrayView hostNonce)
{
    QByteArray salt = clientNonce.toByteArray();
    salt.append(hostNonce);
    return salt;
}

} // namespace

QByteArray pairingProof(QByteArrayView clientNonce, QByteArrayView hostNonce, ProofRole role, QByteArrayView secret)
{
    const QByteArray key = hkdfSha256(pairLabel, nonces(clientNonce, hostNonce), secret);
    const QString message = (role == ProofRole::client ? QStringLiteral("client") : QStringLiteral("host"))
        + QLatin1Char(':') + encodeBase64Url(clientNonce) + QLatin1Char(':') + encodeBase64Url(hostNonce);
    return hmacSha256(key, message.toUtf8());
}

QByteArray deriveSessionKey(QByteArrayView clientNonce, QByteArrayView hostNonce, QByteArrayView secret)
{
    return hkdfSha256(sessionLabel, nonces(clientNonce, hostNonce), secret);
}

QByteArray keystream(QByteArrayView encryptionKey, QByteArrayView nonce, qsizetype length)
{
    QByteArray stream;
    stream.reserve(length + macBytes);
    QByteArray block = nonce.toByteArray();
    block.append(4, '\0');
    const qsizetype counterAt = nonce.size();
    for (quint32 counter = 0; stream.size() < length; ++counter) {
        block[counterAt] = char((counter >> 24) & 0xff);
        block[counterAt + 1] = char((counter >> 16) & 0xff);
        block[counterAt + 2] = char((counter >> 8) & 0xff);
        block[counterAt + 3] = char(counter & 0xff);
        stream.append(hmacSha256(encryptionKey, block));
    }
    stream.truncate(length);
    return stream;
}

bool constantTimeEquals(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    if (a.isEmpty())
        return true;
    return CRYPTO_memcmp(a.data(), b.data(), size_t(a.size())) == 0;
}

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace RemoteCrypto
