/*
 * Accepts or refuses a signed request by recomputing its signature. check reads three headers,
 * tests their form and the age of the time stamp, then has sign compute the HMAC over the joined
 * parts and compares it with the one sent. The first test that fails decides the verdict, so no
 * HMAC is computed for a request with a malformed or stale header.
 */
#include "SignatureCheck.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace enrichd {

namespace {

QByteArray headerValue(const QList<QPair<QByteArray, QByteArray>>& headers, const char* name)
{
    // The first header of that name wins; a missing one and a blank one both come back empty,
    // which check reports as missingHeader.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value.trimmed();
    }
    return {};
}

bool isUrlSafe(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

} // namespace

SignatureCheck::SignatureCheck(QByteArray key, qint64 maxSkewSeconds)
    : m_key(std::move(key))
    , m_maxSkewSeconds(maxSkewSeconds)
{
}

QByteArray SignatureCheck::sign(const QByteArray& key, const QByteArray& message)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char*>(message.constData()),
        size_t(message.size()), digest, &length);
    return QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex();
}

bool SignatureCheck::isValidKey(const QByteArray& key)
{
    return key.size() == 43 && std::all_of(key.begin(), key.end(), isUrlSafe);
}

SignatureCheck::Verdict SignatureCheck::check(const QList<QPair<QByteArray, QByteArray>>& headers,
    const QByteArray& method, const QByteArray& pathAndQuery, qint64 nowSeconds) const
{
    const QByteArray ts = headerValue(headers, "x-kelvora-ts");
    const QByteArray device = headerValue(headers, "x-kelvora-device");
    const QByteArray signature = headerValue(headers, "x-kelvora-sig").toLower();
    if (ts.isEmpty() || device.isEmpty() || signature.isEmpty())
        return Verdict::missingHeader;
    // At most 12 digits, so toLongLong below cannot overflow; a sign is refused too.
    if (ts.size() > 12 || !std::all_of(ts.begin(), ts.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return Verdict::badTimestamp;
    // The limit is inclusive and works both ways: with a skew of 300 and the clock at 1000, 700
    // and 1300 pass and 699 is stale.
    if (qAbs(ts.toLongLong() - nowSeconds) > m_maxSkewSeconds)
        return Verdict::staleTimestamp;
    if (device.size() < 16 || device.size() > 64 || !std::all_of(device.begin(), device.end(), isUrlSafe))
        return Verdict::badDevice;
    const QByteArray expected = sign(m_key, ts + '.' + method + '.' + pathAndQuery + '.' + device);
    // CRYPTO_memcmp reads expected.size() bytes from both sides, so a signature of another length
    // must be turned away first.
    if (signature.size() != expected.size())
        return Verdict::badSignature;
    // Constant time: how much of a guess was right must not show in how long the answer takes.
    if (CRYPTO_memcmp(signature.constData(), expected.constData(), size_t(expected.size())) != 0)
        return Verdict::badSignature;
    return Verdict::accepted;
}

} // namespace enrichd
