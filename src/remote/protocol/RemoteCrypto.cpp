/*
 * Turns nonces and a shared secret into proofs, session keys and keystream, with HMAC-SHA256 as
 * the one primitive beneath them. pairingProof() and deriveSessionKey() run the same HKDF over the
 * same nonces and differ in the label, which keeps their keys apart. The base64url and UTF-8
 * decoders report bad input as none instead of repairing it.
 */
#include "remote/protocol/RemoteCrypto.h"

#include <QMessageAuthenticationCode>
#include <QStringDecoder>

namespace RemoteCrypto {

QString encodeBase64Url(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toBase64(QByteArray::Base64UrlEncoding));
}

// Length and alphabet are checked first, then the decoded bytes are encoded again and compared.
// For example, "QQ==" gives the byte 0x41, while "QR==" has a stray bit in its second character
// and is refused.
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

QByteArray hmacSha256(QByteArrayView key, QByteArrayView data)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key.toByteArray());
    mac.addData(data.data(), data.size());
    return mac.result();
}

QByteArray hkdfSha256(QByteArrayView info, QByteArrayView salt, QByteArrayView inputKey)
{
    const QByteArray zeroSalt(macBytes, '\0');
    const QByteArray prk = hmacSha256(salt.isEmpty() ? QByteArrayView(zeroSalt) : salt, inputKey);
    QByteArray block = info.toByteArray();
    // The expand step numbers its blocks from 1. One block is already the full 32 bytes of output,
    // so there is no loop.
    block.append(char(1));
    return hmacSha256(prk, block);
}

namespace {

QByteArray nonces(QByteArrayView clientNonce, QByteArrayView hostNonce)
{
    // The client's nonce comes first; both sides must join them in this order or their keys will
    // not match.
    QByteArray salt = clientNonce.toByteArray();
    salt.append(hostNonce);
    return salt;
}

} // namespace

QByteArray pairingProof(QByteArrayView clientNonce, QByteArrayView hostNonce, ProofRole role, QByteArrayView secret)
{
    const QByteArray key = hkdfSha256(pairLabel, nonces(clientNonce, hostNonce), secret);
    // The role keeps one side's proof from being valid as the other's. The colon is outside the
    // base64url alphabet, so the fields cannot run into each other.
    const QString message = (role == ProofRole::client ? QStringLiteral("client") : QStringLiteral("host"))
        + QLatin1Char(':') + encodeBase64Url(clientNonce) + QLatin1Char(':') + encodeBase64Url(hostNonce);
    return hmacSha256(key, message.toUtf8());
}

QByteArray deriveSessionKey(QByteArrayView clientNonce, QByteArrayView hostNonce, QByteArrayView secret)
{
    return hkdfSha256(sessionLabel, nonces(clientNonce, hostNonce), secret);
}

// The same key and nonce give the same stream, so a nonce must not be used twice under one key. A
// length of 40 takes two 32-byte blocks, cut from 64 bytes to 40; a length of 0 gives an empty
// result.
QByteArray keystream(QByteArrayView encryptionKey, QByteArrayView nonce, qsizetype length)
{
    QByteArray stream;
    stream.reserve(length + macBytes);
    QByteArray block = nonce.toByteArray();
    block.append(4, '\0');
    const qsizetype counterAt = nonce.size();
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, encryptionKey.toByteArray());
    for (quint32 counter = 0; stream.size() < length; ++counter) {
        // The counter is written high byte first: 258 becomes 0, 0, 1, 2.
        block[counterAt] = char((counter >> 24) & 0xff);
        block[counterAt + 1] = char((counter >> 16) & 0xff);
        block[counterAt + 2] = char((counter >> 8) & 0xff);
        block[counterAt + 3] = char(counter & 0xff);
        // Clears the message data but keeps the key, so one object serves all the blocks.
        mac.reset();
        mac.addData(block.constData(), block.size());
        stream.append(mac.result());
    }
    stream.truncate(length);
    return stream;
}

bool constantTimeEquals(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    // Every byte is looked at, whatever the first difference.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

std::optional<QString> decodeUtf8Strict(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of holding it for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts lazily, so it must be assigned to a QString before hasError() is asked;
    // with auto the check would run too early.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace RemoteCrypto
