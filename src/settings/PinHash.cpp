#include "settings/PinHash.h"

#include "platform/AppException.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

const QString scheme = QStringLiteral("pbkdf2-sha256");
constexpr int digestBytes = 32;
// A stored record naming more rounds than this is refused rather than hashed: it would freeze the window.
constexpr qint64 maxIterations = 10'000'000;

QByteArray derive(const QString& pin, const QByteArray& salt, int rounds)
{
    const QByteArray secret = pin.toUtf8();
    QByteArray digest(digestBytes, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
        reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), rounds, EVP_sha256(), digestBytes,
        reinterpret_cast<unsigned char*>(digest.data()));
    if (ok != 1)
        throw AppException(QStringLiteral("Could not hash the PIN."));
    return digest;
}

} // namespace

namespace PinHash {

QString hash(const QString& pin)
{
    QByteArray salt(saltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), saltBytes) != 1)
        throw AppException(QStringLiteral("Could not hash the PIN."));
    const QByteArray digest = derive(pin, salt, iterations);
    return scheme + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
        + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(digest.toBase64());
}

bool verify(const QString& record, const QString& pin)
{
    const QStringList parts = record.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != scheme)
        return false;
    bool numeric = false;
    const qint64 rounds = parts.at(1).toLongLong(&numeric);
    if (!numeric || rounds < 1 || rounds > maxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto expected
        = QByteArray::fromBase64Encoding(parts.at(3).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !expected || salt.decoded.isEmpty() || expected.decoded.size() != digestBytes)
        return false;
    const QByteArray actual = derive(pin, salt.decoded, int(rounds));
    return CRYPTO_memcmp(actual.constData(), expected.decoded.constData(), digestBytes) == 0;
}

} // namespace PinHash
