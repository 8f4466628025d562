// A thread that swaps two names (a folder and a link) again and again, in one
// step each time, until it is stopped: the race a writer must survive.
#pragma once
#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace kw::test {

class FolderSwapper {
public:
    FolderSwapper(std::filesystem::path a, std::filesystem::path b) : a_(std::move(a)), b_(std::move(b)) {
        thread_ = std::thread([this] {
            while (!stop_)
                if (::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0) ++swaps_;
        });
    }
    ~FolderSwapper() { stop(); }
    // The exchanges made so far.
    int swaps() const { return swaps_; }
    // Stops swapping and leaves both names as they were at the start.
    int stop() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
            if (swaps_ % 2 != 0) ::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE);
        }
        return swaps_;
    }

private:
    std::filesystem::path a_, b_;
    std::atomic<bool> stop_{false};
    std::atomic<int> swaps_{0};
    std::thread thread_;
};

}  // namespace kw::test
