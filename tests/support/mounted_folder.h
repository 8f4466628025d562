// A folder on a tmpfs of its own, for the faults only a file system can
// give: a full disk, a read-only folder (root may write any folder whose
// rights would refuse it). Mounting needs root: a test skips without it.
#pragma once
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace kw::test {

class MountedFolder {
public:
    explicit MountedFolder(std::filesystem::path at) : at_(std::move(at)) { std::filesystem::create_directories(at_); }
    ~MountedFolder() {
        if (mounted_) ::umount(at_.c_str());
    }
    MountedFolder(const MountedFolder&) = delete;
    MountedFolder& operator=(const MountedFolder&) = delete;
    bool mount(const char* options) {
        mounted_ = ::mount("kw-test", at_.c_str(), "tmpfs", 0, options) == 0;
        if (!mounted_) error_ = std::strerror(errno);
        return mounted_;
    }
    bool make_read_only() {
        if (::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0) return true;
        error_ = std::strerror(errno);
        return false;
    }
    const std::filesystem::path& path() const { return at_; }
    const std::string& error() const { return error_; }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string error_;
};

}  // namespace kw::test
