#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <optional>

class RandomSource;

// Which way an envelope travels. It is bound under the tag, so an envelope sent back to its own sender (a
// reflection) never opens there.
enum class RemoteDirection { phoneToScreen, screenToPhone };

// One message after pairing, as the JSON object {"n", "c", "t", "q"}: "n" the 16-byte nonce, "c" the ciphertext
// (as long as the UTF-8 plaintext), "t" the 32-byte tag (all three base64url) and "q" the sender's counter in
// this direction (a whole number from 1 up).
//
// Sealing: encKey = HKDF("kelvora-enc", n, session key), macKey = HKDF("kelvora-mac", n, session key);
// c = plaintext XOR keystream(encKey, n); t = HMAC(macKey, direction byte + q as 8 bytes big-endian + n + c),
// where the direction byte is 0x01 from the phone to the screen and 0x02 from the screen to the phone.
struct SealedEnvelope
{
    QByteArray nonce;
    QByteArray ciphertext;
    QByteArray tag;
    quint64 counter = 0;

    // Nothing unless "n", "c" and "t" are present and decode and "q" is a whole number from 1 up.
    static std::optional<SealedEnvelope> fromJson(const nlohmann::ordered_json& object);
    nlohmann::ordered_json toJson() const;
};

// The highest counter an envelope may carry: JSON numbers are exact up to 2^53.
inline constexpr quint64 maxEnvelopeCounter = (quint64(1) << 53);

// Seals text with a given nonce (the random one in use; fixed ones in known-answer tests).
SealedEnvelope sealWithNonce(const QByteArray& sessionKey, RemoteDirection direction, quint64 counter,
    const QByteArray& nonce, const QString& text);
// Nothing when the tag does not match (in constant time; a tag of another length fails) or the plaintext is not
// strict UTF-8. Checks no counter: RemoteChannel does.
std::optional<QString> openEnvelope(
    const QByteArray& sessionKey, RemoteDirection direction, const SealedEnvelope& envelope);

// One side of a paired connection: it seals what this side sends with a counter that grows by one per message,
// and opens only envelopes of the other direction whose counter is higher than every one opened before, so a
// replayed or reordered envelope is refused. Lives as long as its connection.
class RemoteChannel
{
public:
    // outgoing: the direction of what this side sends; random: where each envelope's nonce comes from (it must
    // outlive the channel).
    RemoteChannel(QByteArray sessionKey, RemoteDirection outgoing, RandomSource& random);

    // Nothing when the random source fails or the counter is spent (the connection should then end).
    std::optional<SealedEnvelope> seal(const QString& text);
    // The plaintext, or nothing for an envelope that does not open or comes out of order.
    std::optional<QString> open(const SealedEnvelope& envelope);

    RemoteDirection outgoing() const { return m_outgoing; }

private:
    QByteArray m_sessionKey;
    RemoteDirection m_outgoing;
    RandomSource& m_random;
    quint64 m_sent = 0;
    quint64 m_received = 0;
};
