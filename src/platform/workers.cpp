#include "platform/workers.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/os.h"

namespace kw {

int32_t usable_processors() {
    if (const int32_t n = system_processors(); n >= 1) return n;
    const unsigned n = std::thread::hardware_concurrency();
    return n >= 1 ? static_cast<int32_t>(n) : 1;
}

namespace detail {

struct WorkerJob {
    std::function<void(int32_t)> task;
    int32_t count = 0;
    std::atomic<int32_t> next{0};  // the next part to take
    std::mutex mutex;
    std::condition_variable all_done;
    int32_t finished = 0;

    bool all_taken() const { return next.load(std::memory_order_relaxed) >= count; }
    // Takes parts and runs them until none is left. A part's results reach
    // the waiting caller through the mutex.
    void run_parts() {
        for (;;) {
            const int32_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= count) return;
            task(k);
            const std::lock_guard lock(mutex);
            if (++finished == count) all_done.notify_all();
        }
    }
};

}  // namespace detail

namespace {

using detail::WorkerJob;

// The threads beside the callers. They sleep until a job is handed out,
// then take its parts with the callers; the first job in line is served
// first.
class Crew {
public:
    explicit Crew(int32_t threads) {
        for (int32_t i = 1; i < threads; ++i) {
            try {
                threads_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                break;  // fewer threads: the callers run more parts
            }
        }
    }
    ~Crew() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    void hand_out(std::shared_ptr<WorkerJob> job) {
        if (threads_.empty()) return;
        {
            const std::lock_guard lock(mutex_);
            line_.push_back(std::move(job));
        }
        wake_.notify_all();
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !line_.empty(); });
            if (stop_) return;
            std::shared_ptr<WorkerJob> job = line_.front();
            if (job->all_taken()) {
                line_.pop_front();
                continue;
            }
            lock.unlock();
            job->run_parts();
            job.reset();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<WorkerJob>> line_;
    std::vector<std::thread> threads_;
    bool stop_ = false;
};

std::mutex crew_mutex;
std::shared_ptr<Crew> crew;  // made on first use
int32_t chosen_threads = 0;  // by set_worker_threads; 0: the default
int32_t default_threads = 0;  // 0 until worked out

// A process started by fork has only the thread that forked: it makes a crew
// of its own when it needs one, and leaves the parent's alone.
void before_fork() { crew_mutex.lock(); }
void after_fork_in_parent() { crew_mutex.unlock(); }
void after_fork_in_child() {
    new std::shared_ptr<Crew>(std::move(crew));  // threads that are not there cannot be joined
    crew_mutex.unlock();
}

int32_t read_default_threads() {
    const int32_t fallback = std::min(usable_processors(), 8);
    const char* text = std::getenv("KW_THREADS");
    if (text == nullptr || *text == '\0') return fallback;
    int64_t n = 0;
    bool ok = true;
    for (const char* p = text; *p != '\0' && ok; ++p) {
        ok = *p >= '0' && *p <= '9';
        n = n * 10 + (*p - '0');
        ok = ok && n <= max_worker_threads;
    }
    if (ok && n >= 1) return static_cast<int32_t>(n);
    const std::string line = "kachelwerk: KW_THREADS is not a number of threads from 1 to " +
                             std::to_string(max_worker_threads) + "; " + std::to_string(fallback) +
                             " threads are used\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return fallback;
}

// Under crew_mutex.
int32_t threads_locked() {
    if (chosen_threads != 0) return chosen_threads;
    if (default_threads == 0) default_threads = read_default_threads();
    return default_threads;
}

std::shared_ptr<Crew> the_crew() {
    static std::once_flag fork_handlers;
    std::call_once(fork_handlers, [] { ::pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child); });
    const std::lock_guard lock(crew_mutex);
    if (crew == nullptr) crew = std::make_shared<Crew>(threads_locked());
    return crew;
}

}  // namespace

int32_t worker_threads() {
    const std::lock_guard lock(crew_mutex);
    return threads_locked();
}

void set_worker_threads(int32_t threads) {
    std::shared_ptr<Crew> old;
    {
        const std::lock_guard lock(crew_mutex);
        chosen_threads = std::clamp(threads, 0, max_worker_threads);
        old = std::move(crew);
    }
    old.reset();  // the last owner joins its threads
}

void WorkerTasks::start(int32_t count, std::function<void(int32_t)> task) {
    wait();
    if (count <= 0) return;
    job_ = std::make_shared<WorkerJob>();
    job_->task = std::move(task);
    job_->count = count;
    the_crew()->hand_out(job_);
}

void WorkerTasks::wait() {
    if (job_ == nullptr) return;
    job_->run_parts();
    {
        std::unique_lock lock(job_->mutex);
        job_->all_done.wait(lock, [&] { return job_->finished == job_->count; });
    }
    job_.reset();
}

void run_tasks(int32_t count, const std::function<void(int32_t)>& task) {
    // One part needs no crew: a program that never shares a job starts no
    // thread.
    if (count == 1) {
        task(0);
        return;
    }
    WorkerTasks tasks;
    tasks.start(count, task);
    tasks.wait();
}

}  // namespace kw
