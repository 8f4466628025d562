// Shared test fixtures: a scratch program folder and a game on the headless backend.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame/game.h"
#include "platform/headless/headless_backend.h"

namespace kw::test {

// A fresh folder under the system temp folder, removed again at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        static std::mt19937_64 rng{std::random_device{}()};
        path_ = std::filesystem::temp_directory_path() / ("kw-test-" + std::to_string(rng()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes bytes to a path relative to the folder ("Tiles/Gras.dat"),
    // creating folders as needed.
    void write(const std::string& relative, const std::string& bytes) const {
        auto p = path_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    void write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
        write(relative, std::string(bytes.begin(), bytes.end()));
    }

private:
    std::filesystem::path path_;
};

// The whole file's bytes (empty when it cannot be read).
inline std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Little-endian int32 bytes, for building data files in tests.
inline std::string le32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return s;
}

// A game on the headless backend over a program folder.
struct HeadlessGame {
    explicit HeadlessGame(const std::string& root) : platform(backend, root), game(platform) {}
    HeadlessBackend backend;
    Platform platform;
    Game game;
};

}  // namespace kw::test
