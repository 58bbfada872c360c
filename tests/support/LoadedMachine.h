#pragma once

// How long a test waits for work done somewhere it does not control: a worker thread, another process, a
// server's answer, the window system. Shared CI machines run many test programs at once, and such work has
// taken over ten times longer there than at a desk, so the bound is far beyond any normal run: a passing test
// goes on the moment the work is done and never depends on how fast the machine is; only a failing one takes
// longer to say so. A wait that is meant to run out (to show that something does not happen) keeps its own
// short time.
namespace LoadedMachine {

inline constexpr int waitMs = 60000;

} // namespace LoadedMachine

// Every QTRY_ check of the tests waits up to that bound, whatever time-out it names: the condition is polled
// as before and the check passes as soon as it holds, and a time-out is never the expected outcome of such a
// check. This header is given to every test program ahead of its own includes (see tests/CMakeLists.txt), so
// the checks keep Qt's names. Unlike Qt's, a check that runs out does not wait twice as long again to suggest
// a better time-out.
#include <QtTest/qtestcase.h>

#include <algorithm>

#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout)                                                                                       \
    const int qt_test_step = 50;                                                                                       \
    const int qt_test_timeoutValue = std::max(int(timeout), LoadedMachine::waitMs);                                    \
    {                                                                                                                  \
        QTRY_LOOP_IMPL(expr, qt_test_timeoutValue, qt_test_step)                                                       \
    }
