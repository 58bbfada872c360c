#pragma once

#include <QThreadPool>

// How long a pool's thread waits for more work before it ends. The program's pools work in bursts (the pieces
// of one frame's fills, a row's pictures, a screen's statements) that follow one another within milliseconds, and
// between bursts it rests for seconds or minutes; a thread kept idle for Qt's usual 30 seconds after the start's
// work keeps its stack and its share of the heap that long, and is one more thread to end when the program leaves.
// Starting a thread again after a rest costs some tens of microseconds.
inline constexpr int idleThreadExpiryMs = 500;

inline void letIdleThreadsEndSoon(QThreadPool& pool)
{
    pool.setExpiryTimeout(idleThreadExpiryMs);
}
