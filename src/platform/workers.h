// The program's worker threads: one crew, made on first use and sized once,
// that every job large enough to share runs on (the path search's journeys,
// the presenter's bands, the bands of a big map's rows, the parts of a big
// file read). A job is cut into parts that each leave their result in a
// place of their own, so what a job leaves depends neither on which thread
// ran which part nor on how many threads there are.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace kw {

// The number of processors this process may run on, at least 1.
int32_t usable_processors();

// Most threads a job is shared by, the calling thread included.
constexpr int32_t max_worker_threads = 64;

// How many threads a job is shared by, the calling thread included: what
// set_worker_threads set, else KW_THREADS (a whole number from 1 to 64, read
// once, when the crew is first asked), else the usable processors but at
// most 8. Every job cut into parts by this count gives the same result for
// any count.
int32_t worker_threads();
// Sets the count for the jobs started from now on (tests run one session
// with several counts); 0 goes back to the default. Waits until the crew's
// threads are done with the parts they have taken; parts not taken yet are
// run by their jobs' callers.
void set_worker_threads(int32_t threads);

namespace detail {
struct WorkerJob;
}

// One job started on the crew: its parts run on the crew's threads beside the
// caller until `wait`, which runs on the calling thread every part no thread
// has taken and returns once all are done. So every part runs exactly once,
// even where the crew is busy or has no thread. Parts must not throw.
class WorkerTasks {
public:
    WorkerTasks() = default;
    ~WorkerTasks() { wait(); }
    WorkerTasks(const WorkerTasks&) = delete;
    WorkerTasks& operator=(const WorkerTasks&) = delete;

    // Hands task(0) .. task(count - 1) to the crew, after waiting for the
    // job started before.
    void start(int32_t count, std::function<void(int32_t)> task);
    void wait();
    bool started() const { return job_ != nullptr; }

private:
    std::shared_ptr<detail::WorkerJob> job_;
};

// Runs task(0) .. task(count - 1) on the crew and the calling thread, and
// returns when all are done.
void run_tasks(int32_t count, const std::function<void(int32_t)>& task);

}  // namespace kw
