#include "platform/workers.h"

#include <sched.h>

#include <system_error>
#include <thread>
#include <vector>

namespace kw {

int32_t usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n >= 1) return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n >= 1 ? static_cast<int32_t>(n) : 1;
}

void run_tasks(int32_t count, const std::function<void(int32_t)>& task) {
    std::vector<std::thread> threads;
    std::vector<int32_t> left;
    threads.reserve(static_cast<size_t>(count));
    left.reserve(static_cast<size_t>(count));
    for (int32_t i = 1; i < count; ++i) {
        try {
            threads.emplace_back(task, i);
        } catch (const std::system_error&) {
            left.push_back(i);
        }
    }
    if (count >= 1) task(0);
    for (int32_t i : left) task(i);
    for (std::thread& t : threads) t.join();
}

}  // namespace kw
