#pragma once

#include <QByteArray>
#include <QObject>

#include <chrono>

class QSocketNotifier;
class QTimer;

// Moves a provider's body from a socket of the relay's own to the TV's socket through a kernel pipe (splice), so
// the bytes never enter this process: the relay's whole cost per byte is the kernel's.
//
// One pump serves one TV connection for its whole response; the pipe keeps its bytes across upstream connections,
// so a reconnect continues exactly where the last one stopped. The pump takes from the provider only while the
// pipe has room, and the pipe empties only as fast as the TV reads: a paused TV holds at most the pipe's size here.
//
// Linux only (available() says so). Event loop only: the sockets are watched with socket notifiers and nothing
// runs on another thread. The pump never closes the provider's socket; it owns a duplicate of the TV's.
class SplicePump : public QObject
{
    Q_OBJECT
public:
    enum class End {
        complete, // the announced length, or the end of a body without one
        closedEarly, // the provider closed before the announced length
        failed, // reading from the provider failed
        stalled, // nothing came from the provider within the stall time while there was room for it
    };

    // rendererSocket is duplicated: the pump's writes stay safe after Qt closes its own descriptor.
    explicit SplicePump(qintptr rendererSocket, QObject* parent = nullptr);
    ~SplicePump() override;

    // Whether splicing works here; false on systems without it.
    static bool available();
    bool isValid() const { return m_pipeRead >= 0 && m_renderer >= 0; }

    // Starts taking one answer's body from upstream (not owned, non-blocking; must stay open until ended() or
    // stop()). prefix is the body's beginning that arrived with the head; the first `skip` bytes of the body are
    // dropped; length is the body's announced length, or -1 when it ends with the connection.
    void start(int upstream, QByteArray prefix, qint64 skip, qint64 length, std::chrono::milliseconds stall);
    // Stops taking from upstream (no ended() follows); what is in the pipe still goes to the TV.
    void stop();
    bool isRunning() const { return m_upstream >= 0; }
    // How the last body ended (meaningful once it did).
    End lastEnd() const { return m_lastEnd; }

    // Body bytes taken from upstream for the TV since construction (dropped ones not counted).
    qint64 taken() const { return m_taken; }
    // Of those, still waiting in the pipe for the TV.
    qint64 queued() const { return m_queued; }
    // The errno of a failed read (End::failed) or of the TV's socket (rendererFailed()).
    int lastError() const { return m_lastError; }
    bool rendererFailed() const { return m_rendererFailed; }

Q_SIGNALS:
    // The body from start() ended; the pump takes nothing more until the next start().
    void ended(SplicePump::End end);
    // The pipe emptied into the TV's socket (and nothing is being taken), or the TV's socket failed.
    void drained();

private:
    void pullFromUpstream();
    void pushToRenderer();
    void finish(End end);
    void updateWatching();
    // Puts pending prefix bytes into the pipe; false while some are left.
    bool feedPrefix();

    int m_pipeRead = -1;
    int m_pipeWrite = -1;
    qint64 m_pipeCapacity = 0;
    int m_renderer = -1;
    QSocketNotifier* m_rendererWritable = nullptr;

    int m_upstream = -1;
    QSocketNotifier* m_upstreamReadable = nullptr;
    QTimer* m_stallTimer = nullptr;
    std::chrono::milliseconds m_stall { 0 };
    QByteArray m_prefix;
    qint64 m_skip = 0;
    qint64 m_remaining = -1; // of the announced length; -1 without one
    // The last splice into the pipe found it without room (the kernel says so only with EAGAIN).
    bool m_pipeFull = false;
    End m_lastEnd = End::complete;

    qint64 m_taken = 0;
    qint64 m_queued = 0;
    int m_lastError = 0;
    bool m_rendererFailed = false;
};
