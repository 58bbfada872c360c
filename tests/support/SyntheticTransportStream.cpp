/*
 * Computes slices of a made-up transport stream from byte offsets and plugs them into a scripted
 * server. A request's range goes to bytes(), which builds each packet it touches through
 * packetWithPcr() and keeps the wanted part, so nothing is stored between requests.
 */
#include "support/SyntheticTransportStream.h"

#include <QRegularExpression>

#include <cmath>

namespace {
constexpr qint64 packetBytes = 188;
}

SyntheticTransportStream::SyntheticTransportStream(qint64 totalBytes, std::function<double(qint64)> secondsAt)
    : m_total(totalBytes)
    , m_secondsAt(std::move(secondsAt))
{
}

QByteArray SyntheticTransportStream::packetWithPcr(double seconds)
{
    QByteArray packet(packetBytes, char(0xff));
    // The PCR base counts 90 kHz ticks in 33 bits, so it wraps after about 26.5 hours. One second
    // is 90000, which bytes 6 to 10 hold as 00 00 AF C8 7E.
    const quint64 base = quint64(std::llround(seconds * 90000.0)) & ((quint64(1) << 33) - 1);
    packet[0] = char(0x47);
    packet[1] = char(0x01);
    packet[2] = char(0x00);
    packet[3] = char(0x30); // adaptation field and payload
    // Seven bytes follow: one of flags and six of PCR. The rest of the packet stays 0xff as
    // payload.
    packet[4] = char(7);
    packet[5] = char(0x10); // PCR present
    packet[6] = char(base >> 25);
    packet[7] = char(base >> 17);
    packet[8] = char(base >> 9);
    packet[9] = char(base >> 1);
    packet[10] = char(((base & 1) << 7) | 0x7e);
    packet[11] = char(0);
    return packet;
}

QByteArray SyntheticTransportStream::bytes(qint64 from, qint64 to) const
{
    to = std::min(to, m_total - 1);
    QByteArray out;
    if (to < from) {
        return out;
    }
    out.reserve(to - from + 1);
    // Step back to the start of the packet holding from. For 200 to 400 that is 188: its bytes 12
    // to 187 are kept, then 0 to 24 of the next, 201 in all.
    qint64 packetStart = from - from % packetBytes;
    while (packetStart <= to) {
        const QByteArray packet = packetWithPcr(m_secondsAt(packetStart));
        const qint64 begin = std::max(from, packetStart) - packetStart;
        const qint64 end = std::min(to, packetStart + packetBytes - 1) - packetStart;
        out.append(packet.mid(begin, end - begin + 1));
        packetStart += packetBytes;
    }
    return out;
}

void SyntheticTransportStream::serve(ScriptedHttpServer& server, const QString& route, bool ignoreRange) const
{
    // The handler captures this, so the stream must outlive the route.
    server.setHandler(route, [this, ignoreRange](const RecordedRequest& request) {
        static const QRegularExpression range(QStringLiteral("bytes=(\\d+)-(\\d*)"));
        const QRegularExpressionMatch match = range.match(QString::fromLatin1(request.range()));
        ScriptedAnswer answer;
        answer.contentType = "video/mp2t";
        if (ignoreRange || !match.hasMatch()) {
            // Announces the full length but sends at most the first megabyte, then closes. A
            // request without a matching range lands here too.
            answer.body = bytes(0, 1024 * 1024 - 1);
            answer.declaredLength = m_total;
            answer.dropAfterBytes = answer.body.size();
            return answer;
        }
        const qint64 from = match.captured(1).toLongLong();
        const qint64 to
            = match.captured(2).isEmpty() ? m_total - 1 : std::min(match.captured(2).toLongLong(), m_total - 1);
        answer.status = 206;
        answer.body = bytes(from, to);
        answer.headers.append(qMakePair(
            QByteArray("Content-Range"), QStringLiteral("bytes %1-%2/%3").arg(from).arg(to).arg(m_total).toLatin1()));
        return answer;
    });
}
