/*
 * Each kick() restarts a single-shot timer, and its expiry aborts a stream that has not finished.
 */
#include "downloads/engine/StreamWatchdog.h"

#include "platform/http/HttpClient.h"

StreamWatchdog::StreamWatchdog(HttpStream* stream, std::chrono::milliseconds limit)
    : m_stream(stream)
    , m_limit(limit)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_stream && !m_stream->isFinished()) {
            // Set before abort(), so code that the abort wakes already sees fired().
            m_fired = true;
            m_stream->abort();
        }
    });
    m_timer.start(m_limit);
}

void StreamWatchdog::kick()
{
    m_timer.start(m_limit);
}

void StreamWatchdog::stop()
{
    m_timer.stop();
}
