#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The byte encodings and the cryptography that the screen and the phone share. Everything here is synchronous,
// pure and safe to call from any thread; nothing throws. Nonces, secrets, tokens and ids are drawn from a
// RandomSource by the code that sends them.
//
// A pairing rests on a secret that never travels over the socket: the pairing secret shown by the screen, or the
// device token of a phone that paired before. Each side proves it knows the secret with an HMAC over both sides'
// fresh nonces, and both derive the same session key from it.
namespace RemoteCrypto {

inline constexpr int nonceBytes = 16;
inline constexpr int pairingSecretBytes = 20;
inline constexpr int deviceTokenBytes = 32;
inline constexpr int idBytes = 12;
inline constexpr int macBytes = 32;

inline constexpr char pairLabel[] = "kelvora-pair-v1";
inline constexpr char sessionLabel[] = "kelvora-session-v1";
inline constexpr char encryptionLabel[] = "kelvora-enc";
inline constexpr char macLabel[] = "kelvora-mac";

// Which side a proof comes from.
enum class ProofRole { client, host };

// The URL-safe alphabet of RFC 4648 section 5, always with its "=" padding.
QString encodeBase64Url(QByteArrayView bytes);
// Nothing for a missing or empty text and for any text that is not padded base64url (missing padding, a length
// that is not a multiple of four, a character outside the alphabet, bits left over in the last character).
std::optional<QByteArray> decodeBase64Url(const std::optional<QString>& text);

// HMAC (RFC 2104) with SHA-256: 32 bytes.
QByteArray hmacSha256(QByteArrayView key, QByteArrayView data);
// HKDF (RFC 5869) with SHA-256 and an output of 32 bytes; an empty salt stands for 32 zero bytes. info is the
// UTF-8 of the info text (the labels above are ASCII).
QByteArray hkdfSha256(QByteArrayView info, QByteArrayView salt, QByteArrayView inputKey);

// HMAC(HKDF(pair label, cn + hn, secret), "<role>:<b64 cn>:<b64 hn>").
QByteArray pairingProof(QByteArrayView clientNonce, QByteArrayView hostNonce, ProofRole role, QByteArrayView secret);
// HKDF(session label, cn + hn, secret).
QByteArray deriveSessionKey(QByteArrayView clientNonce, QByteArrayView hostNonce, QByteArrayView secret);
// HMAC(encKey, nonce + counter as 4 bytes big-endian) for counters 0, 1, 2 …, cut to length.
QByteArray keystream(QByteArrayView encryptionKey, QByteArrayView nonce, qsizetype length);

// Equal only when the lengths match and every byte does; the time taken does not depend on where they differ.
bool constantTimeEquals(QByteArrayView a, QByteArrayView b);
// Strict UTF-8: nothing for malformed bytes (never a replacement character).
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);

} // namespace RemoteCrypto
