/*
 * Shares one byte capacity among several bodies through a pool that the budget and its shares own
 * jointly. A growing body first needs a slot, then fits within the slot's size or takes the single
 * turn to go beyond it. Destroying a share returns its bytes, slot and turn, and wakes the waiters
 * to ask again.
 */
#include "platform/http/BodyBudget.h"

#include <algorithm>
#include <utility>

BodyBudget::BodyBudget(qint64 capacity)
    : m_pool(std::make_shared<Pool>())
{
    // Integer division would make a smaller capacity's slots zero bytes: 15 / 16 is 0.
    Q_ASSERT(capacity >= slotCount);
    m_pool->capacity = capacity;
}

BodyBudget::~BodyBudget() = default;

std::unique_ptr<BodyBudget::Share> BodyBudget::open()
{
    return std::unique_ptr<Share>(new Share(m_pool));
}

qint64 BodyBudget::capacity() const
{
    return m_pool->capacity;
}

qint64 BodyBudget::slotBytes() const
{
    return m_pool->slotBytes();
}

qint64 BodyBudget::peakBytes() const
{
    return m_pool->peak;
}

BodyBudget::Share::~Share()
{
    m_pool->giveBack(*this);
}

namespace {

void enqueue(std::deque<BodyBudget::Share*>& waiting, BodyBudget::Share* share)
{
    if (std::find(waiting.begin(), waiting.end(), share) == waiting.end())
        waiting.push_back(share);
}

} // namespace

BodyBudget::Grant BodyBudget::Share::ask(qint64 total, std::function<void()> resume)
{
    Pool& pool = *m_pool;
    if (total <= m_held)
        return Grant::granted;
    // This path takes neither slot nor turn, so a share may hold more than its slot's size; the
    // checks against pool.held below account for that.
    if (!resume) {
        if (pool.held - m_held + total > pool.capacity)
            return Grant::tooLarge;
        pool.hold(*this, total);
        return Grant::granted;
    }
    if (!m_hasSlot) {
        if (pool.slotsInUse >= slotCount) {
            m_resume = std::move(resume);
            enqueue(pool.waitingForSlot, this);
            return Grant::wait;
        }
        m_hasSlot = true;
        ++pool.slotsInUse;
    }
    if (total <= pool.slotBytes() && pool.held - m_held + total <= pool.capacity) {
        pool.hold(*this, total);
        return Grant::granted;
    }
    if (!m_hasTurn) {
        if (pool.turn) {
            m_resume = std::move(resume);
            enqueue(pool.waitingForTurn, this);
            return Grant::wait;
        }
        m_hasTurn = true;
        pool.turn = this;
    }
    // Every other reader may still fill its slot.
    const qint64 othersMayHold = qint64(pool.slotsInUse - 1) * pool.slotBytes();
    // With capacity 1600 and three slots in use, the other two may need 200, so the turn holder
    // stops at 1400.
    if (total > pool.capacity - othersMayHold || pool.held - m_held + total > pool.capacity)
        return Grant::tooLarge;
    pool.hold(*this, total);
    return Grant::granted;
}

void BodyBudget::Pool::hold(Share& share, qint64 total)
{
    held += total - share.m_held;
    share.m_held = total;
    peak = std::max(peak, held);
}

void BodyBudget::Pool::giveBack(Share& share)
{
    held -= share.m_held;
    share.m_held = 0;
    // Leaving both queues before waking anyone keeps pointers to the dying share out of the pool.
    std::erase(waitingForSlot, &share);
    std::erase(waitingForTurn, &share);
    if (share.m_hasTurn) {
        share.m_hasTurn = false;
        turn = nullptr;
        wakeAll(waitingForTurn);
    }
    if (share.m_hasSlot) {
        share.m_hasSlot = false;
        --slotsInUse;
        wakeAll(waitingForSlot);
    }
}

// Every waiter asks again, in the order they came: one woken alone might have ended meanwhile and never ask,
// leaving the rest asleep.
void BodyBudget::Pool::wakeAll(std::deque<Share*>& waiting)
{
    // The queue is emptied first because a resumed share may ask at once and join it again.
    const std::deque<Share*> woken = std::exchange(waiting, {});
    for (Share* share : woken) {
        if (std::function<void()> resume = std::exchange(share->m_resume, {}))
            resume();
    }
}
