#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class HttpStream;

// Ends a body read that receives nothing for a while: after the limit without a kick() it aborts the stream
// and remembers that it did, so the reader can tell a stall from a pause, a cancellation or a network error.
class StreamWatchdog : public QObject
{
    Q_OBJECT
public:
    StreamWatchdog(HttpStream* stream, std::chrono::milliseconds limit);

    // Data arrived: the limit counts again from now.
    void kick();
    void stop();
    bool fired() const { return m_fired; }

private:
    QPointer<HttpStream> m_stream;
    QTimer m_timer;
    std::chrono::milliseconds m_limit;
    bool m_fired = false;
};
