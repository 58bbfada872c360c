#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A Cast channel carries length-prefixed protobuf messages (a 4-byte big-endian length, then a CastMessage):
// who sends, to whom, on which namespace, and a UTF-8 JSON payload. Only the string payload is used; binary
// payloads (device authentication) are read past and left out.
struct CastMessage
{
    QString sourceId;
    QString destinationId;
    QString nameSpace;
    QByteArray payload; // UTF-8 JSON text

    friend bool operator==(const CastMessage&, const CastMessage&) = default;
};

// The frame of one message, ready to write to the channel.
QByteArray encodeCastFrame(const CastMessage& message);

// Cuts the channel's bytes into messages. A receiver is a device on the network that we cannot authenticate, so
// a frame longer than maxFrameBytes, or one that is not a well-formed CastMessage, breaks the reader for good
// and the connection is to be closed.
class CastFrameReader
{
public:
    static constexpr qsizetype maxFrameBytes = 64 * 1024;

    void append(const QByteArray& bytes);
    // The next whole message; none while its bytes have not all arrived, or once the reader is broken.
    std::optional<CastMessage> next();
    bool isBroken() const { return m_broken; }

private:
    QByteArray m_buffer;
    bool m_broken = false;
};

// The message inside one frame's body (without the length); none when it is not a well-formed CastMessage.
std::optional<CastMessage> decodeCastMessage(const QByteArray& body);
