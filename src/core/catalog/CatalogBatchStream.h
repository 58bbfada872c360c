#pragma once

#include "core/catalog/CatalogBatch.h"

#include <QCoroTask>
#include <QFuture>
#include <QPromise>

#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

// One transaction whose statements arrive while it is written: a table's rows, read from a provider's list of tens
// of megabytes, go to the database piece by piece while the rest of the list is still being read. Made by
// CatalogDatabase::openBatchStream; always held by a std::shared_ptr.
//
// Pieces are numbered from 0 and may arrive from any thread in any order; they are written in their numbers'
// order. The database thread takes the stream up when the first piece arrives (never earlier: a slow provider
// must not hold back everyone else's statements while it sends), keeps the transaction open until every piece
// below the count given to finish() is written, then commits. Nothing else runs on the database thread in
// between, so the transaction is never interleaved with another caller's statement. abort(), a failed statement
// or the database's end rolls the whole transaction back; pieces that arrive after that are dropped.
//
// Threads: add, finish, abort and isStopped may be called from any thread; written() is awaited on the event loop.
class CatalogBatchStream : public std::enable_shared_from_this<CatalogBatchStream>
{
public:
    // Hands the stream's writing to the database thread; called once, with the stream's lock held.
    using Start = std::function<void(std::shared_ptr<CatalogBatchStream> stream)>;

    explicit CatalogBatchStream(Start start);
    CatalogBatchStream(const CatalogBatchStream&) = delete;
    CatalogBatchStream& operator=(const CatalogBatchStream&) = delete;

    void add(qsizetype index, CatalogBatch piece);
    // No pieces beyond pieceCount will come: commit once they are written. A stream finished without any piece
    // writes nothing.
    void finish(qsizetype pieceCount);
    // Rolls back what was written; error, when given, is what written() throws.
    void abort(std::exception_ptr error = {});
    // Aborted or failed: pieces are no longer wanted.
    bool isStopped() const;

    // Resumes once the transaction is committed or rolled back (at once when nothing was ever started). Throws the
    // failure of a statement, or the error given to abort().
    QCoro::Task<> written();

    // The database thread's side.
    enum class Next { piece, commit, rollback };
    // Waits for the next piece in order (moved into piece), for the end, or for an abort.
    Next next(CatalogBatch& piece);
    // The writer has committed or rolled back; error is its failure.
    void ended(std::exception_ptr error);

private:
    void startLocked();
    void endLocked(std::exception_ptr error);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Start m_start;
    std::map<qsizetype, CatalogBatch> m_pieces;
    qsizetype m_nextIndex = 0;
    qsizetype m_pieceCount = -1; // known once finished
    bool m_started = false;
    bool m_aborted = false;
    bool m_ended = false;
    std::exception_ptr m_error;
    QPromise<void> m_done;
    QFuture<void> m_doneFuture;
};
