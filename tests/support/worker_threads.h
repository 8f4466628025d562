// The thread counts every differential test of threaded code runs with, and
// a scope that sets the program's worker threads to one of them.
#pragma once
#include <cstdint>

#include "platform/workers.h"

namespace kw::test {

inline constexpr int32_t thread_counts[] = {1, 2, 4, 8};

// The count for the life of the scope; the default again afterwards.
struct WorkerThreadsScope {
    explicit WorkerThreadsScope(int32_t threads) { set_worker_threads(threads); }
    ~WorkerThreadsScope() { set_worker_threads(0); }
    WorkerThreadsScope(const WorkerThreadsScope&) = delete;
    WorkerThreadsScope& operator=(const WorkerThreadsScope&) = delete;
};

}  // namespace kw::test
