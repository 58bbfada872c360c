#include "platform/http/BodyBudget.h"

#include <QTest>

#include <memory>
#include <vector>

using Grant = BodyBudget::Grant;

// How the bodies of several exchanges share one bound: small ones side by side, large ones one at a time, and
// none ever past the bound together.
class TestBodyBudget : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void largeBodiesTakeTurns()
    {
        BodyBudget budget(1600);
        const qint64 slot = budget.slotBytes();
        auto first = budget.open();
        auto second = budget.open();
        int secondWoken = 0;
        const auto wakeSecond = [&secondWoken] { ++secondWoken; };

        QCOMPARE(first->ask(slot, [] {}), Grant::granted);
        QCOMPARE(second->ask(slot, wakeSecond), Grant::granted);
        // Past a slot, the first takes the turn; the second must wait for it.
        QCOMPARE(first->ask(slot + 1, [] {}), Grant::granted);
        QCOMPARE(second->ask(slot + 1, wakeSecond), Grant::wait);
        QCOMPARE(second->held(), slot);
        // The turn's holder may grow up to what the other slot leaves, and no further.
        QCOMPARE(first->ask(budget.capacity() - slot, [] {}), Grant::granted);
        QCOMPARE(first->ask(budget.capacity() - slot + 1, [] {}), Grant::tooLarge);
        QCOMPARE(secondWoken, 0);

        first.reset();
        QCOMPARE(secondWoken, 1);
        QCOMPARE(second->ask(budget.capacity(), wakeSecond), Grant::granted);
        QCOMPARE(budget.peakBytes(), budget.capacity());
    }

    void readersBeyondTheSlotsWaitForOne()
    {
        BodyBudget budget(1600);
        std::vector<std::unique_ptr<BodyBudget::Share>> readers;
        for (int i = 0; i < BodyBudget::slotCount; ++i) {
            readers.push_back(budget.open());
            QCOMPARE(readers.back()->ask(1, [] {}), Grant::granted);
        }
        auto late = budget.open();
        bool woken = false;
        QCOMPARE(late->ask(1, [&woken] { woken = true; }), Grant::wait);
        QCOMPARE(late->held(), 0);
        readers.front().reset();
        QVERIFY(woken);
        QCOMPARE(late->ask(1, [] {}), Grant::granted);
    }

    // The end of a body arrives with its last bytes: taken without waiting, when they fit beside everything held.
    void theLastBytesAreTakenWithoutWaiting()
    {
        BodyBudget budget(1600);
        auto first = budget.open();
        auto second = budget.open();
        QCOMPARE(first->ask(1000, [] {}), Grant::granted);
        QCOMPARE(second->ask(600, nullptr), Grant::granted);
        QCOMPARE(second->ask(601, nullptr), Grant::tooLarge);
        // A share that outlives its budget still gives back safely.
        auto budgetGone = std::make_unique<BodyBudget>(1600);
        auto orphan = budgetGone->open();
        QCOMPARE(orphan->ask(10, [] {}), Grant::granted);
        budgetGone.reset();
        orphan.reset();
    }
};

QTEST_GUILESS_MAIN(TestBodyBudget)
#include "tst_BodyBudget.moc"
