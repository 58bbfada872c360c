#pragma once

#include <QtGlobal>

#include <deque>
#include <functional>
#include <memory>

// One bound on the bodies of several exchanges together: a catalog's lists are fetched side by side and retried,
// and a bound per body alone would let six endless answers hold six bounds at once.
//
// Each body takes its bytes from the budget as they arrive and gives them all back when its exchange ends. A body
// reads at most a slot's worth (capacity / slotCount) while others read beside it; to grow past that it needs the
// one turn, so large bodies are read one at a time. The body holding the turn may grow up to what the other
// readers' slots leave of the capacity and fails beyond it (the caller reports "Response too large"); it never
// waits, so the turn always passes on. A body without a slot or the turn waits, without reading, until one is
// given back. At most slotCount bodies read at once; the others wait for a slot before they read anything.
//
// Not thread-safe: used on the event loop only. Resume callbacks are called synchronously from the destruction of
// the share that gave back what they wait for; callers only queue their real work there. A resumed body asks again
// and may have to wait again.
class BodyBudget
{
public:
    static constexpr int slotCount = 16;

    enum class Grant {
        granted, // the body may now hold the bytes asked for
        wait, // not yet: resume is called once it may ask again
        tooLarge, // never: the body would not fit beside the others
    };

    struct Pool;

    // One body's part of the budget; gives everything back when destroyed. It may outlive the BodyBudget (an
    // exchange that ends after its owner is gone).
    class Share
    {
    public:
        ~Share();
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

        // Asks to hold total bytes in all (the body so far and what arrived). Without resume nothing waits: the
        // bytes are granted when they fit in the capacity beside everything held, else tooLarge.
        Grant ask(qint64 total, std::function<void()> resume);
        qint64 held() const { return m_held; }

    private:
        friend class BodyBudget;
        friend struct Pool;
        explicit Share(std::shared_ptr<Pool> pool)
            : m_pool(std::move(pool))
        {
        }

        const std::shared_ptr<Pool> m_pool;
        qint64 m_held = 0;
        bool m_hasSlot = false;
        bool m_hasTurn = false;
        std::function<void()> m_resume;
    };

    explicit BodyBudget(qint64 capacity);
    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;
    ~BodyBudget();

    std::unique_ptr<Share> open();

    qint64 capacity() const;
    qint64 slotBytes() const;
    // The most held by all bodies together at any time so far.
    qint64 peakBytes() const;

    // What the shares of one budget have in common.
    struct Pool
    {
        qint64 capacity = 0;
        qint64 held = 0;
        qint64 peak = 0;
        int slotsInUse = 0;
        Share* turn = nullptr;
        std::deque<Share*> waitingForSlot;
        std::deque<Share*> waitingForTurn;

        qint64 slotBytes() const { return capacity / slotCount; }
        void hold(Share& share, qint64 total);
        void giveBack(Share& share);
        static void wakeAll(std::deque<Share*>& waiting);
    };

private:
    const std::shared_ptr<Pool> m_pool;
};
