/*
 * Hand-written encoder and decoder for the part of the protobuf wire format that a CastMessage
 * needs, with a reader that cuts a byte stream into messages. Encoding builds the body first and
 * then puts its length in front. Going the other way, append collects bytes, and next checks the
 * length, cuts out one body and hands it to decodeCastMessage. Once a bad length or body has set
 * m_broken, the reader takes and returns nothing more, so a caller drains next and then looks at
 * isBroken.
 */
#include "casting/chromecast/CastFrames.h"

#include <QtEndian>

namespace {

// CastMessage's fields, as the Cast protocol numbers them.
enum Field : quint32 {
    protocolVersion = 1,
    sourceId = 2,
    destinationId = 3,
    nameSpace = 4,
    payloadType = 5,
    payloadUtf8 = 6,
};
constexpr quint32 wireVarint = 0;
constexpr quint32 wireFixed64 = 1;
constexpr quint32 wireLength = 2;
constexpr quint32 wireFixed32 = 5;

void putVarint(QByteArray& out, quint64 value)
{
    // Seven bits go out per byte, lowest first, with the top bit set on each byte but the last:
    // 300 becomes 0xAC 0x02. Zero skips the loop and still writes one byte.
    while (value >= 0x80) {
        out.append(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

void putString(QByteArray& out, quint32 field, const QByteArray& bytes)
{
    // The key is the field number above three bits of wire type, so sourceId gives (2 << 3) | 2 =
    // 0x12.
    putVarint(out, (field << 3) | wireLength);
    putVarint(out, quint64(bytes.size()));
    out.append(bytes);
}

// Reads a varint at pos; false when it runs past the end or past 64 bits.
bool readVarint(const QByteArray& in, qsizetype& pos, quint64& value)
{
    value = 0;
    // Shifts 0 to 63 allow ten bytes; a tenth that still has its top bit set ends in false. pos
    // has moved even on failure, so the caller must give up on the whole body.
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos >= in.size())
            return false;
        const auto byte = quint8(in.at(pos++));
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

} // namespace

QByteArray encodeCastFrame(const CastMessage& message)
{
    QByteArray body;
    putVarint(body, (protocolVersion << 3) | wireVarint);
    putVarint(body, 0); // CASTV2_1_0
    putString(body, sourceId, message.sourceId.toUtf8());
    putString(body, destinationId, message.destinationId.toUtf8());
    putString(body, nameSpace, message.nameSpace.toUtf8());
    putVarint(body, (payloadType << 3) | wireVarint);
    putVarint(body, 0); // STRING
    putString(body, payloadUtf8, message.payload);

    QByteArray frame(4, Qt::Uninitialized);
    // The length counts the body alone, not these four bytes: a body of 300 bytes starts with 00
    // 00 01 2C.
    qToBigEndian(quint32(body.size()), frame.data());
    return frame + body;
}

std::optional<CastMessage> decodeCastMessage(const QByteArray& body)
{
    CastMessage message;
    qsizetype pos = 0;
    while (pos < body.size()) {
        quint64 key = 0;
        if (!readVarint(body, pos, key))
            return std::nullopt;
        const quint64 field = key >> 3;
        const quint32 wire = quint32(key & 7);
        // Version and payload type are read just to move pos; their values are not checked.
        if (wire == wireVarint) {
            quint64 ignored = 0;
            if (!readVarint(body, pos, ignored))
                return std::nullopt;
        } else if (wire == wireLength) {
            quint64 length = 0;
            // Compared as unsigned before the cast to qsizetype, where a huge length would turn
            // negative.
            if (!readVarint(body, pos, length) || length > quint64(body.size() - pos))
                return std::nullopt;
            const QByteArray bytes = body.mid(pos, qsizetype(length));
            pos += qsizetype(length);
            // A repeated field overwrites the earlier one, and an absent field stays empty, so an
            // empty body decodes to an empty message.
            switch (field) {
            case sourceId:
                message.sourceId = QString::fromUtf8(bytes);
                break;
            case destinationId:
                message.destinationId = QString::fromUtf8(bytes);
                break;
            case nameSpace:
                message.nameSpace = QString::fromUtf8(bytes);
                break;
            case payloadUtf8:
                message.payload = bytes;
                break;
            default:
                break; // the binary payload and anything newer
            }
        } else if (wire == wireFixed64 || wire == wireFixed32) {
            const qsizetype width = wire == wireFixed64 ? 8 : 4;
            if (body.size() - pos < width)
                return std::nullopt;
            pos += width;
        } else {
            // The size of an unknown wire type cannot be told, so the next key cannot be found.
            return std::nullopt;
        }
    }
    return message;
}

void CastFrameReader::append(const QByteArray& bytes)
{
    if (m_broken)
        return;
    m_buffer.append(bytes);
    // Never hold more than one frame and its length waiting: a peer that streams a huge frame is cut off early.
    if (m_buffer.size() >= 4 && qFromBigEndian<quint32>(m_buffer.constData()) > quint32(maxFrameBytes))
        m_broken = true;
}

std::optional<CastMessage> CastFrameReader::next()
{
    if (m_broken || m_buffer.size() < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    // append looks only at the length at the front of the buffer. After a frame is removed, the
    // following length reaches the front here and needs the same check.
    if (length > quint32(maxFrameBytes)) {
        m_broken = true;
        return std::nullopt;
    }
    if (m_buffer.size() - 4 < qsizetype(length))
        return std::nullopt;
    std::optional<CastMessage> message = decodeCastMessage(m_buffer.mid(4, qsizetype(length)));
    m_buffer.remove(0, 4 + qsizetype(length));
    if (!message) {
        m_broken = true;
        m_buffer.clear();
    }
    return message;
}
