#pragma once

#include "platform/process/HugePages.h"

#include <QList>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

// Work on a large playlist shared among a few threads of its own for the time of one step: the step stays a
// plain call that returns when all of it is done, so nothing outlives it on another thread.

// One for each core, at most six. Most of what the steps shared out spend is the first touch of fresh memory
// (the system clears every new page, and a virtual machine's host may first have to supply it), which goes
// about as many times faster as there are cores touching: the large lists and texts are made in huge pages, so
// that the threads seldom wait for one another's changes to the process's memory map. A core or two is left to
// the rest of the program: a step waits for its slowest thread, and one that another thread holds off its core
// then holds up the whole step.
inline int sideBySideThreads()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 1U, 6U));
}

// Runs work(i) for every i below count on up to threads threads, the calling one among them, each taking the
// next i as it becomes free, so that a thread slowed by other work leaves the rest to the others; work(i, thread)
// is also told which of the threads (from 0) runs it, to reuse what that thread made before. The first exception
// thrown is rethrown here once every thread has stopped.
template <typename Work> void runSideBySide(std::size_t count, int threads, const Work& work)
{
    std::atomic<std::size_t> next = 0;
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto worker = [&](int thread) {
        try {
            for (std::size_t i = next++; i < count; i = next++) {
                if constexpr (std::is_invocable_v<const Work&, std::size_t, int>)
                    work(i, thread);
                else
                    work(i);
            }
        } catch (...) {
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            next = count;
        }
    };
    const std::size_t helperCount = std::min(std::size_t(std::max(threads, 1)), std::max<std::size_t>(count, 1)) - 1;
    std::vector<std::thread> helpers;
    helpers.reserve(helperCount);
    for (std::size_t i = 0; i < helperCount; ++i)
        helpers.emplace_back(worker, int(i) + 1);
    worker(0);
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}

// A list of count elements, element k made by make(k) in its place, runs of runLength elements made side by side
// on up to threads threads. A long list is tens of megabytes of fresh memory, which the kernel clears page by page
// at the first touch: filled on one thread (as resizing a list and then assigning its elements would) that alone
// takes several milliseconds. make must be safe to call from several threads at once and should not throw (the
// elements already made would then be lost without being destroyed).
template <typename T, typename Make>
QList<T> makeListSideBySide(qsizetype count, int threads, qsizetype runLength, const Make& make)
{
    if (count <= 0)
        return {};
    QArrayDataPointer<T> made(QTypedArrayData<T>::allocate(count));
    adviseHugePages(made.data(), size_t(count) * sizeof(T));
    T* const room = made.data();
    runSideBySide(
        size_t((count + runLength - 1) / runLength), count < 4 * runLength ? 1 : threads, [&](std::size_t run) {
            const qsizetype end = std::min(count, qsizetype(run + 1) * runLength);
            for (qsizetype k = qsizetype(run) * runLength; k < end; ++k)
                new (room + k) T(make(k));
        });
    made.size = count;
    return QList<T>(std::move(made));
}
