#include "casting/relay/SplicePump.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Big enough that a provider's burst fits while the TV's socket is busy; the kernel may grant less.
constexpr int pipeBytes = 1024 * 1024;
// Passes through the loop per wake-up before other events get their turn.
constexpr int roundsPerWake = 16;
constexpr qint64 scratchBytes = 64 * 1024;

bool wouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

bool SplicePump::available()
{
#ifdef Q_OS_LINUX
    return true;
#else
    return false;
#endif
}

SplicePump::SplicePump(qintptr rendererSocket, QObject* parent)
    : QObject(parent)
{
#ifdef Q_OS_LINUX
    // A splice into a socket whose peer is gone raises SIGPIPE (there is no flag to prevent it as with send), and
    // a TV that hangs up must not end the program. Only the default action is replaced, never someone's handler.
    static const bool sigpipeIgnored = [] {
        struct sigaction current
        {
        };
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            std::signal(SIGPIPE, SIG_IGN);
        }
        return true;
    }();
    Q_UNUSED(sigpipeIgnored);

    int ends[2] = { -1, -1 };
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
        return;
    }
    m_pipeRead = ends[0];
    m_pipeWrite = ends[1];
    ::fcntl(m_pipeWrite, F_SETPIPE_SZ, pipeBytes);
    m_pipeCapacity = ::fcntl(m_pipeWrite, F_GETPIPE_SZ);
    m_renderer = ::fcntl(int(rendererSocket), F_DUPFD_CLOEXEC, 0);
    if (m_pipeCapacity <= 0 || m_renderer < 0) {
        if (m_renderer >= 0) {
            ::close(m_renderer);
            m_renderer = -1;
        }
        return;
    }
    m_rendererWritable = new QSocketNotifier(m_renderer, QSocketNotifier::Write, this);
    m_rendererWritable->setEnabled(false);
    connect(m_rendererWritable, &QSocketNotifier::activated, this, &SplicePump::pushToRenderer);
    m_stallTimer = new QTimer(this);
    m_stallTimer->setSingleShot(true);
    connect(m_stallTimer, &QTimer::timeout, this, [this] { finish(End::stalled); });
#else
    Q_UNUSED(rendererSocket);
#endif
}

SplicePump::~SplicePump()
{
#ifdef Q_OS_LINUX
    // Notifiers go before the descriptors they watch.
    delete m_upstreamReadable;
    delete m_rendererWritable;
    for (const int fd : { m_pipeRead, m_pipeWrite, m_renderer }) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
#endif
}

void SplicePump::start(int upstream, QByteArray prefix, qint64 skip, qint64 length, std::chrono::milliseconds stall)
{
    Q_ASSERT(isValid() && m_upstream < 0);
    m_upstream = upstream;
    m_prefix = std::move(prefix);
    m_skip = std::max<qint64>(skip, 0);
    m_remaining = length;
    if (m_remaining >= 0 && m_prefix.size() > m_remaining) {
        // The provider sent more than it announced; the rest is not part of the body.
        m_prefix.truncate(m_remaining);
    }
    m_stall = stall;
    m_pipeFull = false;
    m_upstreamReadable = new QSocketNotifier(upstream, QSocketNotifier::Read, this);
    connect(m_upstreamReadable, &QSocketNotifier::activated, this, &SplicePump::pullFromUpstream);
    m_stallTimer->start(m_stall);
    pullFromUpstream();
}

void SplicePump::stop()
{
    if (m_upstream < 0) {
        return;
    }
    m_upstream = -1;
    m_stallTimer->stop();
    if (m_upstreamReadable) {
        // Possibly inside its own signal: it goes once that returned.
        m_upstreamReadable->setEnabled(false);
        m_upstreamReadable->deleteLater();
        m_upstreamReadable = nullptr;
    }
    m_prefix.clear();
}

void SplicePump::finish(End end)
{
    if (m_upstream < 0) {
        return;
    }
    stop();
    m_lastEnd = end;
    Q_EMIT ended(end);
    pushToRenderer();
}

bool SplicePump::feedPrefix()
{
#ifdef Q_OS_LINUX
    while (!m_prefix.isEmpty()) {
        if (m_skip > 0) {
            const qint64 dropped = std::min<qint64>(m_skip, m_prefix.size());
            m_prefix.remove(0, dropped);
            m_skip -= dropped;
            m_remaining -= m_remaining >= 0 ? dropped : 0;
            continue;
        }
        const qint64 room = m_pipeCapacity - m_queued;
        if (room <= 0) {
            return false;
        }
        const ssize_t n = ::write(m_pipeWrite, m_prefix.constData(), size_t(std::min<qint64>(room, m_prefix.size())));
        if (n > 0) {
            m_prefix.remove(0, n);
            m_taken += n;
            m_queued += n;
            m_remaining -= m_remaining >= 0 ? n : 0;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
#endif
    return true;
}

void SplicePump::pullFromUpstream()
{
#ifdef Q_OS_LINUX
    for (int round = 0; round < roundsPerWake && m_upstream >= 0; ++round) {
        if (!feedPrefix()) {
            m_pipeFull = true;
            break;
        }
        if (m_remaining == 0) {
            finish(End::complete);
            return;
        }
        ssize_t n = 0;
        if (m_skip > 0) {
            // Bytes the TV must not see, of a provider that ignored the range: read and dropped.
            char scratch[scratchBytes];
            qint64 want = std::min(m_skip, scratchBytes);
            want = m_remaining >= 0 ? std::min(want, m_remaining) : want;
            n = ::recv(m_upstream, scratch, size_t(want), 0);
            if (n > 0) {
                m_skip -= n;
                m_remaining -= m_remaining >= 0 ? n : 0;
                m_stallTimer->start(m_stall);
                continue;
            }
        } else {
            qint64 want = m_pipeCapacity - m_queued;
            if (want <= 0) {
                m_pipeFull = true;
                break;
            }
            want = m_remaining >= 0 ? std::min(want, m_remaining) : want;
            n = ::splice(m_upstream, nullptr, m_pipeWrite, nullptr, size_t(want), SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
            if (n > 0) {
                m_taken += n;
                m_queued += n;
                m_remaining -= m_remaining >= 0 ? n : 0;
                m_stallTimer->start(m_stall);
                pushToRenderer();
                continue;
            }
        }
        if (n == 0) {
            finish(m_remaining > 0 ? End::closedEarly : End::complete);
            return;
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (wouldBlock(error)) {
            // Either the socket has nothing or the pipe has no room; with bytes queued it may be the pipe, and
            // the socket is watched again once the TV took some.
            m_pipeFull = m_queued > 0 && m_skip == 0;
            break;
        }
        m_lastError = error;
        finish(End::failed);
        return;
    }
    pushToRenderer();
#endif
}

void SplicePump::pushToRenderer()
{
#ifdef Q_OS_LINUX
    while (m_queued > 0 && !m_rendererFailed) {
        const ssize_t n
            = ::splice(m_pipeRead, nullptr, m_renderer, nullptr, size_t(m_queued), SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (n > 0) {
            m_queued -= n;
            m_pipeFull = false;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && wouldBlock(errno)) {
            break;
        }
        m_lastError = n < 0 ? errno : EPIPE;
        m_rendererFailed = true;
    }
    updateWatching();
    if (m_rendererFailed && m_upstream >= 0) {
        finish(End::failed);
        return;
    }
    if ((m_queued == 0 || m_rendererFailed) && m_upstream < 0) {
        Q_EMIT drained();
    }
#endif
}

void SplicePump::updateWatching()
{
    const bool waitingOnUpstream = m_upstream >= 0 && !m_pipeFull;
    if (m_upstreamReadable) {
        m_upstreamReadable->setEnabled(waitingOnUpstream);
    }
    if (m_rendererWritable) {
        m_rendererWritable->setEnabled(m_queued > 0 && !m_rendererFailed);
    }
    // A stall is the provider's silence, never a TV that does not read.
    if (!waitingOnUpstream) {
        m_stallTimer->stop();
    } else if (!m_stallTimer->isActive()) {
        m_stallTimer->start(m_stall);
    }
}
