#pragma once

#include "support/ScriptedHttpServer.h"

#include <QByteArray>

#include <functional>

// An MPEG transport stream computed from the requested offset, so a test can serve a stream of gigabytes without
// holding it: every 188-byte packet carries a PCR whose time is given by its byte offset.
class SyntheticTransportStream
{
public:
    // secondsAt: the media time of the packet at a byte offset.
    SyntheticTransportStream(qint64 totalBytes, std::function<double(qint64 offset)> secondsAt);

    qint64 totalBytes() const { return m_total; }
    // The bytes [from, to] (inclusive, clipped to the stream).
    QByteArray bytes(qint64 from, qint64 to) const;
    // Serves the stream on the route: honours "Range: bytes=a-b" with 206 (or, when ignoreRange, answers 200 with
    // the first megabyte, as a server that does not do ranges would start to).
    void serve(ScriptedHttpServer& server, const QString& route, bool ignoreRange = false) const;

    // One packet whose adaptation field carries a PCR of the given time.
    static QByteArray packetWithPcr(double seconds);

private:
    qint64 m_total;
    std::function<double(qint64)> m_secondsAt;
};
