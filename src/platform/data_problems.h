// How the loaders tell of a fault in the data.
//
// Start-up ends the program at the first fault with its box (fatal_error);
// the pack checker collects every fault and goes on. A loader reports each
// fault to the sink it was given and, when the sink returns, carries on with
// what it can still read, leaving out what depends on the fault.
#pragma once
#include <string>

#include "platform/platform.h"

namespace kw {

struct DataProblem {
    std::string file;     // the data path it concerns, as the data names it ("Objekte\Data.dat")
    std::string place;    // where in the file ("kind 2, option item 1"), or empty
    std::string reason;   // what is wrong
    std::string message;  // the box start-up shows, or empty where start-up goes on without one
    MessageIcon icon = MessageIcon::none;
    bool close_display = false;  // start-up closes the display before the box
};

class ProblemSink {
public:
    virtual void report(const DataProblem& problem) = 0;

protected:
    ~ProblemSink() = default;
};

// Start-up's sink: the first problem that has a box shows it and ends the
// program; a problem without one changes nothing.
class EndAtFirstProblem final : public ProblemSink {
public:
    explicit EndAtFirstProblem(Platform& platform) : platform_(platform) {}
    void report(const DataProblem& problem) override;

private:
    Platform& platform_;
};

// Why load_sprite failed on a path: the file is missing, or it is not a
// picture the engine reads (or its pixels would cross the picture budget).
std::string picture_fault(Platform& platform, const std::string& path);
// "W x H", a picture's size in a reason.
std::string size_text(int32_t width, int32_t height);

}  // namespace kw
