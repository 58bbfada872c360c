/*
 * Seals texts into authenticated envelopes and opens them again. Sealing derives two keys from the
 * session key and the nonce, XORs the UTF-8 text with a keystream and then tags the ciphertext;
 * opening derives the same keys, compares the tag and only then decrypts. The free functions keep
 * no state. RemoteChannel adds the counters: one for what it has sent, one for the highest it has
 * opened, with the opposite direction expected on what comes in.
 */
#include "remote/protocol/SealedEnvelope.h"

#include "platform/RandomSource.h"
#include "remote/protocol/RemoteCrypto.h"

using nlohmann::ordered_json;

namespace {

std::optional<QByteArray> decodedField(const ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return RemoteCrypto::decodeBase64Url(QString::fromStdString(it->get<std::string>()));
}

struct EnvelopeKeys
{
    QByteArray encryption;
    QByteArray mac;
};

// The nonce goes into both derivations, so both keys change with it; the two labels keep the
// encryption key apart from the tag key.
EnvelopeKeys keysFor(const QByteArray& sessionKey, const QByteArray& nonce)
{
    return { RemoteCrypto::hkdfSha256(RemoteCrypto::encryptionLabel, nonce, sessionKey),
        RemoteCrypto::hkdfSha256(RemoteCrypto::macLabel, nonce, sessionKey) };
}

QByteArray tagOf(const QByteArray& macKey, RemoteDirection direction, quint64 counter, const QByteArray& nonce,
    const QByteArray& ciphertext)
{
    QByteArray data;
    // One direction byte and eight counter bytes precede the nonce and the ciphertext.
    data.reserve(9 + nonce.size() + ciphertext.size());
    data.append(char(direction == RemoteDirection::phoneToScreen ? 0x01 : 0x02));
    // Highest byte first: counter 258 is written as 00 00 00 00 00 00 01 02. Both sides must build
    // these bytes alike, or no tag matches.
    for (int shift = 56; shift >= 0; shift -= 8)
        data.append(char((counter >> shift) & 0xff));
    data.append(nonce);
    data.append(ciphertext);
    return RemoteCrypto::hmacSha256(macKey, data);
}

// XOR undoes itself, so this serves both sealing and opening. The stream must be at least as long
// as the bytes, since it is indexed without a check.
QByteArray xored(const QByteArray& bytes, const QByteArray& stream)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = char(bytes[i] ^ stream[i]);
    return out;
}

RemoteDirection opposite(RemoteDirection direction)
{
    return direction == RemoteDirection::phoneToScreen ? RemoteDirection::screenToPhone
                                                       : RemoteDirection::phoneToScreen;
}

} // namespace

std::optional<SealedEnvelope> SealedEnvelope::fromJson(const ordered_json& object)
{
    if (!object.is_object())
        return std::nullopt;
    auto nonce = decodedField(object, "n");
    auto ciphertext = decodedField(object, "c");
    auto tag = decodedField(object, "t");
    const auto counter = object.find("q");
    // The parser stores 1 as unsigned but -1 as signed and 1.0 as floating point, so the latter
    // two are refused here; 0 falls to the range check below.
    if (!nonce || !ciphertext || !tag || counter == object.end() || !counter->is_number_unsigned())
        return std::nullopt;
    const quint64 value = counter->get<quint64>();
    if (value < 1 || value > maxEnvelopeCounter)
        return std::nullopt;
    return SealedEnvelope { std::move(*nonce), std::move(*ciphertext), std::move(*tag), value };
}

ordered_json SealedEnvelope::toJson() const
{
    ordered_json object = ordered_json::object();
    object["n"] = RemoteCrypto::encodeBase64Url(nonce).toStdString();
    object["c"] = RemoteCrypto::encodeBase64Url(ciphertext).toStdString();
    object["t"] = RemoteCrypto::encodeBase64Url(tag).toStdString();
    object["q"] = counter;
    return object;
}

// A nonce must not serve twice under one session key: the keystream depends on these two alone, so
// two texts would be XORed with the same bytes.
SealedEnvelope sealWithNonce(const QByteArray& sessionKey, RemoteDirection direction, quint64 counter,
    const QByteArray& nonce, const QString& text)
{
    const EnvelopeKeys keys = keysFor(sessionKey, nonce);
    const QByteArray plaintext = text.toUtf8();
    SealedEnvelope envelope;
    envelope.nonce = nonce;
    envelope.counter = counter;
    envelope.ciphertext = xored(plaintext, RemoteCrypto::keystream(keys.encryption, nonce, plaintext.size()));
    envelope.tag = tagOf(keys.mac, direction, counter, nonce, envelope.ciphertext);
    return envelope;
}

std::optional<QString> openEnvelope(
    const QByteArray& sessionKey, RemoteDirection direction, const SealedEnvelope& envelope)
{
    const EnvelopeKeys keys = keysFor(sessionKey, envelope.nonce);
    const QByteArray expected = tagOf(keys.mac, direction, envelope.counter, envelope.nonce, envelope.ciphertext);
    // Nothing is decrypted before this holds. A changed nonce, counter, direction or ciphertext
    // changes the expected tag.
    if (!RemoteCrypto::constantTimeEquals(expected, envelope.tag))
        return std::nullopt;
    const QByteArray plaintext = xored(
        envelope.ciphertext, RemoteCrypto::keystream(keys.encryption, envelope.nonce, envelope.ciphertext.size()));
    return RemoteCrypto::decodeUtf8Strict(plaintext);
}

RemoteChannel::RemoteChannel(QByteArray sessionKey, RemoteDirection outgoing, RandomSource& random)
    : m_sessionKey(std::move(sessionKey))
    , m_outgoing(outgoing)
    , m_random(random)
{
}

std::optional<SealedEnvelope> RemoteChannel::seal(const QString& text)
{
    // The counter is raised after this test, so the last envelope carries exactly
    // maxEnvelopeCounter and the next call returns nothing.
    if (m_sent >= maxEnvelopeCounter)
        return std::nullopt;
    const auto nonce = m_random.secureRandomBytes(RemoteCrypto::nonceBytes);
    if (!nonce)
        return std::nullopt;
    // Raised once a nonce is at hand, so a failed random source uses up no number; the first
    // envelope carries 1.
    ++m_sent;
    return sealWithNonce(m_sessionKey, m_outgoing, m_sent, *nonce, text);
}

std::optional<QString> RemoteChannel::open(const SealedEnvelope& envelope)
{
    // Gaps are allowed, steps back are not: after 5, an envelope with 8 may open, and 6 and 7 are
    // then refused.
    if (envelope.counter <= m_received)
        return std::nullopt;
    auto text = openEnvelope(m_sessionKey, opposite(m_outgoing), envelope);
    // The mark moves only for an envelope that opened. Were it moved earlier, a bad envelope with
    // a high counter would shut out the good ones after it.
    if (text)
        m_received = envelope.counter;
    return text;
}
