// Work spread over the processors the program may use: for the few jobs
// large enough to pay for a thread (loading a big map).
#pragma once
#include <cstdint>
#include <functional>

namespace kw {

// The number of processors this process may run on, at least 1.
int32_t usable_processors();
// Runs task(0) .. task(count - 1) at the same time, task 0 on the calling
// thread and each other on a thread of its own, and returns when all are
// done. Where no thread can be started, its task runs on the calling thread
// after the others, so every task runs exactly once in any case. Tasks
// must not throw.
void run_tasks(int32_t count, const std::function<void(int32_t)>& task);

}  // namespace kw
