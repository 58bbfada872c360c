#include "settings/PinHash.h"

#include "platform/AppException.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <dlfcn.h>

#include <mutex>

namespace {

const QString scheme = QStringLiteral("pbkdf2-sha256");
constexpr int digestBytes = 32;
// A stored record naming more rounds than this is refused rather than hashed: it would freeze the window.
constexpr qint64 maxIterations = 10'000'000;

// OpenSSL's entry points, loaded the first time a PIN is hashed: the PIN is the only user of the library, and
// linking it would make every start load it.
struct Crypto
{
    decltype(&::PKCS5_PBKDF2_HMAC) pbkdf2 = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::RAND_bytes) randomBytes = nullptr;
    decltype(&::CRYPTO_memcmp) memcmp = nullptr;
};

// Throws AppException when the library or one of its entry points is missing; the next call tries again.
const Crypto& crypto()
{
    static std::mutex loadMutex;
    static Crypto table;
    const std::lock_guard lock(loadMutex);
    if (table.pbkdf2)
        return table;
    void* library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw AppException(QStringLiteral("Could not hash the PIN: the cryptography library could not be loaded."));
    Crypto found;
    found.pbkdf2 = reinterpret_cast<decltype(found.pbkdf2)>(dlsym(library, "PKCS5_PBKDF2_HMAC"));
    found.sha256 = reinterpret_cast<decltype(found.sha256)>(dlsym(library, "EVP_sha256"));
    found.randomBytes = reinterpret_cast<decltype(found.randomBytes)>(dlsym(library, "RAND_bytes"));
    found.memcmp = reinterpret_cast<decltype(found.memcmp)>(dlsym(library, "CRYPTO_memcmp"));
    if (!found.pbkdf2 || !found.sha256 || !found.randomBytes || !found.memcmp) {
        dlclose(library);
        throw AppException(QStringLiteral("Could not hash the PIN: the cryptography library could not be loaded."));
    }
    // The library stays loaded for the rest of the process.
    table = found;
    return table;
}

QByteArray derive(const QString& pin, const QByteArray& salt, int rounds)
{
    const Crypto& calls = crypto();
    const QByteArray secret = pin.toUtf8();
    QByteArray digest(digestBytes, '\0');
    const int ok
        = calls.pbkdf2(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
            int(salt.size()), rounds, calls.sha256(), digestBytes, reinterpret_cast<unsigned char*>(digest.data()));
    if (ok != 1)
        throw AppException(QStringLiteral("Could not hash the PIN."));
    return digest;
}

} // namespace

namespace PinHash {

QString hash(const QString& pin)
{
    QByteArray salt(saltBytes, '\0');
    if (crypto().randomBytes(reinterpret_cast<unsigned char*>(salt.data()), saltBytes) != 1)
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
    return crypto().memcmp(actual.constData(), expected.decoded.constData(), digestBytes) == 0;
}

} // namespace PinHash
