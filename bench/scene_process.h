// A benchmark scene in a child process of its own, so that its peak memory
// is its own. The child sends its figures as records through a pipe while it
// runs; the parent stops a child that runs far past its time or memory and
// keeps what it sent until then.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace kw::bench {

struct SceneRecord {
    int32_t kind = 0;   // what the record says, the scene's own numbering
    int32_t phase = 0;  // a second number, the scene's own
    double value = 0;
};

// The child's end: sends records to the parent.
class RecordSink {
public:
    explicit RecordSink(int fd) : fd_(fd) {}
    void send(int32_t kind, int32_t phase, double value) const {
        const SceneRecord r{kind, phase, value};
        if (write(fd_, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(3);
    }

private:
    int fd_;
};

// A process's own account of its resident memory (VmRSS, VmHWM: kB), or -1.
inline int64_t process_memory_kb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::strtoll(line.c_str() + n + 1, nullptr, 10);
    return -1;
}

// Sets the process's resident high-water mark back to what it holds now
// (false where the kernel does not allow it).
inline bool reset_peak_memory() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

struct SceneOutcome {
    std::vector<SceneRecord> records;
    bool finished = false;        // the child ended on its own, with status 0
    bool stopped = false;         // the parent stopped it
    bool over_memory = false;     // ... because it held more than the memory cap
    double stopped_peak_kb = -1;  // its high-water mark just before
    double since_last_ms = 0;     // the time from its last record to being stopped
    double rusage_peak_kb = 0;    // the kernel's peak for the child, whatever ended it
};

// Runs `scene(sink)` in a child. The parent stops the child once
// `kill_after_s` seconds have passed since the first record of kind
// `clock_kind`, or once it holds more than `memory_cap_kb`.
inline SceneOutcome run_scene_process(const std::function<void(const RecordSink&)>& scene, int32_t clock_kind,
                                      double kill_after_s, int64_t memory_cap_kb) {
    using Clock = std::chrono::steady_clock;
    SceneOutcome out;
    int fds[2];
    if (pipe(fds) != 0) return out;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return out;
    if (pid == 0) {
        close(fds[0]);
        scene(RecordSink(fds[1]));
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    bool clock_started = false;
    Clock::time_point started{}, last = Clock::now();
    std::vector<char> pending;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, 200);
        if (ready > 0) {
            char buffer[4096];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;  // the child closed its end
            pending.insert(pending.end(), buffer, buffer + n);
            size_t used = 0;
            for (; pending.size() - used >= sizeof(SceneRecord); used += sizeof(SceneRecord)) {
                SceneRecord r;
                std::memcpy(&r, pending.data() + used, sizeof r);
                out.records.push_back(r);
                if (r.kind == clock_kind && !clock_started) {
                    clock_started = true;
                    started = Clock::now();
                }
            }
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
            last = Clock::now();
        }
        const Clock::time_point now = Clock::now();
        const int64_t rss = process_memory_kb(pid, "VmRSS");
        const bool too_long =
            clock_started && std::chrono::duration<double>(now - started).count() > kill_after_s;
        const bool too_big = memory_cap_kb > 0 && rss > memory_cap_kb;
        if (too_long || too_big) {
            out.stopped_peak_kb = static_cast<double>(process_memory_kb(pid, "VmHWM"));
            out.since_last_ms = std::chrono::duration<double, std::milli>(now - last).count();
            out.stopped = true;
            out.over_memory = too_big;
            kill(pid, SIGKILL);
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    out.rusage_peak_kb = static_cast<double>(usage.ru_maxrss);
    out.finished = !out.stopped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

}  // namespace kw::bench
