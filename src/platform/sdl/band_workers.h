// A few threads that share the rows of one scaling job.
//
// The job is split into bands of rows; band 0 runs on the calling thread
// and the others on threads started once, so a frame starts no thread and
// allocates nothing. run returns when every band is done.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace kw::sdl {

class BandWorkers {
public:
    using Job = void (*)(void* context, int band, int bands);

    explicit BandWorkers(int bands);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int bands() const { return static_cast<int>(threads_.size()) + 1; }
    void run(Job job, void* context);

    // How many bands suit this process: one per processor it may run on,
    // at most `most`.
    static int suitable_bands(int most);

private:
    void serve(int band);

    std::mutex mutex_;
    std::condition_variable start_, done_;
    uint64_t generation_ = 0;
    int pending_ = 0;
    bool stopping_ = false;
    Job job_ = nullptr;
    void* context_ = nullptr;
    std::vector<std::thread> threads_;
};

}  // namespace kw::sdl
