/*
 * Hands one job at a time to waiting threads through a generation counter. run stores the job
 * under the mutex and raises the counter, each serve loop wakes when the counter differs from the
 * value it last saw, and the last band to finish wakes run again. As job, context and pending
 * count are shared, run must not be called from two threads at once or from inside a job.
 */
#include "platform/sdl/band_workers.h"

#include <algorithm>

#include "platform/workers.h"

namespace kw::sdl {

BandWorkers::BandWorkers(int bands) {
    bands = std::max(bands, 1);
    threads_.reserve(static_cast<size_t>(bands - 1));
    for (int band = 1; band < bands; ++band) threads_.emplace_back([this, band] { serve(band); });
}

BandWorkers::~BandWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    start_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void BandWorkers::run(Job job, void* context) {
    const int count = bands();
    if (count > 1) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = job;
            context_ = context;
            pending_ = count - 1;
            ++generation_;
        }
        start_.notify_all();
    }
    job(context, 0, count);
    if (count > 1) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
    }
}

void BandWorkers::serve(int band) {
    uint64_t seen = 0;
    for (;;) {
        Job job = nullptr;
        void* context = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Testing the counter, not the wake-up, means a job posted before this thread first
            // waits is still picked up.
            start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            job = job_;
            context = context_;
        }
        job(context, band, bands());
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            last = --pending_ == 0;
        }
        if (last) done_.notify_one();
    }
}

int BandWorkers::suitable_bands(int most) { return std::clamp(usable_processors(), 1, std::max(most, 1)); }

}  // namespace kw::sdl
