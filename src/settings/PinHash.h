#pragma once

#include <QString>

// The stored form of the parental PIN: a salted one-way hash, never the PIN itself.
//
// A record reads "pbkdf2-sha256$<iterations>$<salt, Base64>$<digest, Base64>": PBKDF2-HMAC-SHA256 (OpenSSL) over
// the PIN's UTF-8 bytes with a fresh random 16-byte salt from the secure random source. A record is never exactly
// four characters long, so it cannot be mistaken for a PIN that an earlier version stored in the clear.
//
// Hashing costs some tens of milliseconds on purpose (a four-digit PIN has only 10,000 values); it runs on the
// event loop, once per PIN entered.
namespace PinHash {

inline constexpr int iterations = 100'000;
inline constexpr int saltBytes = 16;

// Throws AppException when the secure random source fails or OpenSSL cannot be loaded.
QString hash(const QString& pin);
// Whether pin hashes to the record's digest with its salt and iterations (compared in constant time). False for
// a record that does not read as one. Throws AppException when OpenSSL cannot be loaded.
bool verify(const QString& record, const QString& pin);
// A PIN kept in the clear by an earlier version: a stored value of exactly four characters.
inline bool isLegacyRecord(const QString& record)
{
    return record.size() == 4;
}

} // namespace PinHash
