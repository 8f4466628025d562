// The program's crew of worker threads: every part of a job runs exactly
// once whatever the count, beside a busy crew, across a change of count and
// inside another job's part.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/workers.h"
#include "support/worker_threads.h"

namespace kw {
namespace {

struct Runs {
    explicit Runs(int32_t n) : count(static_cast<size_t>(n)) {}
    std::vector<std::atomic<int32_t>> count;
    std::function<void(int32_t)> part() {
        return [this](int32_t k) { count[static_cast<size_t>(k)].fetch_add(1); };
    }
    bool each_once() const {
        for (const auto& c : count)
            if (c.load() != 1) return false;
        return true;
    }
};

TEST(Workers, EveryPartRunsOnceWithAnyCount) {
    for (int32_t threads : test::thread_counts) {
        const test::WorkerThreadsScope scope(threads);
        EXPECT_EQ(worker_threads(), threads);
        for (int32_t parts : {0, 1, 3, 8, 61}) {
            Runs runs(parts);
            run_tasks(parts, runs.part());
            EXPECT_TRUE(runs.each_once()) << parts << " parts on " << threads << " threads";
        }
    }
}

TEST(Workers, OneThreadRunsEveryPartOnTheCaller) {
    const test::WorkerThreadsScope scope(1);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> ran_on(5);
    WorkerTasks tasks;
    tasks.start(5, [&](int32_t k) { ran_on[static_cast<size_t>(k)] = std::this_thread::get_id(); });
    tasks.wait();
    for (const std::thread::id& id : ran_on) EXPECT_EQ(id, caller);
}

TEST(Workers, StartedJobsFinishBesideOtherJobsAndAcrossACountChange) {
    const test::WorkerThreadsScope scope(4);
    // A job started, another shared while the crew has the first.
    Runs started(40), shared(40);
    WorkerTasks tasks;
    tasks.start(40, started.part());
    run_tasks(40, shared.part());
    tasks.wait();
    EXPECT_TRUE(started.each_once());
    EXPECT_TRUE(shared.each_once());
    // The count changed with a job under way: what no thread took runs at
    // the wait.
    Runs across(200);
    tasks.start(200, across.part());
    set_worker_threads(2);
    tasks.wait();
    EXPECT_TRUE(across.each_once());
    EXPECT_EQ(worker_threads(), 2);
    // Parts that share jobs of their own.
    Runs inner(64);
    run_tasks(8, [&](int32_t k) { run_tasks(8, [&](int32_t j) { inner.count[static_cast<size_t>(8 * k + j)]++; }); });
    EXPECT_TRUE(inner.each_once());
}

}  // namespace
}  // namespace kw
