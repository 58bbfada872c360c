/*
 * Hands the pieces of one transaction from producers to a single writer through a map ordered by
 * piece number, with one mutex over all state. The first piece starts the writer, which calls
 * next() until told to commit or roll back and then reports through ended(). That finishes the
 * promise written() waits for.
 */
#include "core/catalog/CatalogBatchStream.h"

#include <QCoroFuture>

CatalogBatchStream::CatalogBatchStream(Start start)
    : m_start(std::move(start))
{
    m_doneFuture = m_done.future();
    m_done.start();
}

void CatalogBatchStream::startLocked()
{
    if (m_started || m_aborted)
        return;
    m_started = true;
    // The mutex is held and not recursive, so m_start must only pass the stream on; calling back
    // into it from here would deadlock.
    m_start(shared_from_this());
}

void CatalogBatchStream::endLocked(std::exception_ptr error)
{
    if (m_ended)
        return;
    m_ended = true;
    // The first error wins: one given to abort() is not replaced by what the writer reports later.
    if (error && !m_error)
        m_error = error;
    m_pieces.clear();
    m_done.finish();
}

void CatalogBatchStream::add(qsizetype index, CatalogBatch piece)
{
    std::lock_guard lock(m_mutex);
    if (m_aborted || m_ended)
        return;
    m_pieces.emplace(index, std::move(piece));
    startLocked();
    m_changed.notify_all();
}

void CatalogBatchStream::finish(qsizetype pieceCount)
{
    std::lock_guard lock(m_mutex);
    if (m_aborted || m_ended)
        return;
    m_pieceCount = pieceCount;
    if (!m_started && pieceCount == 0) {
        endLocked({});
        return;
    }
    startLocked();
    m_changed.notify_all();
}

void CatalogBatchStream::abort(std::exception_ptr error)
{
    std::lock_guard lock(m_mutex);
    if (m_aborted || m_ended)
        return;
    m_aborted = true;
    if (error)
        m_error = error;
    // The writer, when there is one, rolls back and ends the stream; otherwise it ends here.
    if (!m_started)
        endLocked({});
    m_changed.notify_all();
}

bool CatalogBatchStream::isStopped() const
{
    std::lock_guard lock(m_mutex);
    return m_aborted || (m_ended && m_error);
}

QCoro::Task<> CatalogBatchStream::written()
{
    QFuture<void> done = m_doneFuture;
    co_await qCoro(done).waitForFinished();
    std::exception_ptr error;
    {
        std::lock_guard lock(m_mutex);
        error = m_error;
    }
    if (error)
        std::rethrow_exception(error);
}

CatalogBatchStream::Next CatalogBatchStream::next(CatalogBatch& piece)
{
    std::unique_lock lock(m_mutex);
    while (true) {
        // Checked before the map, so an abort overrides pieces that are already waiting.
        if (m_aborted)
            return Next::rollback;
        const auto found = m_pieces.find(m_nextIndex);
        if (found != m_pieces.end()) {
            piece = std::move(found->second);
            m_pieces.erase(found);
            ++m_nextIndex;
            return Next::piece;
        }
        // With a count of 3 and pieces 0 and 2 present, the writer gets 0, waits for 1, then takes
        // 2 and commits at index 3.
        if (m_pieceCount >= 0 && m_nextIndex >= m_pieceCount)
            return Next::commit;
        m_changed.wait(lock);
    }
}

void CatalogBatchStream::ended(std::exception_ptr error)
{
    std::lock_guard lock(m_mutex);
    endLocked(error);
}
