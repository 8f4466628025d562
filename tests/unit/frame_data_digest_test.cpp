#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "frame/data_digest.h"
#include "frame/start_up.h"
#include "support/test_game.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

// The default pack copied into a scratch folder, with one byte of one file
// changed when a file is named: its last byte, or its first when from_start.
uint64_t digest_of_copy(const char* changed_file = nullptr, bool from_start = false) {
    test::ScratchFolder folder;
    for (const char* part : {"Objekte", "Sprites", "GUI", "Tiles", "Maps"})
        fs::copy(fs::path(KW_DATA_DIR) / part, folder.path() / part, fs::copy_options::recursive);
    if (changed_file != nullptr) {
        std::fstream f(folder.path() / changed_file, std::ios::in | std::ios::out | std::ios::binary);
        const auto where = from_start ? std::ios::beg : std::ios::end;
        f.seekg(from_start ? 0 : -1, where);
        const char byte = static_cast<char>(f.get());
        f.seekp(from_start ? 0 : -1, where);
        f.put(static_cast<char>(byte ^ 1));
    }
    test::HeadlessGame h(folder.path().string());
    EXPECT_NO_THROW(start_up(h.game)) << (changed_file ? changed_file : "");
    return data_digest(h.game);
}

// The same files in another folder give the same digest; a change of one
// byte in a timing file, a picture, a tile's colour file or the map gives
// another.
TEST(FrameDataDigest, FollowsEveryDataFile) {
    const uint64_t same = digest_of_copy();
    EXPECT_NE(same, 0u);
    EXPECT_EQ(digest_of_copy(), same);
    for (const char* file : {"Objekte/Bauarbeiter/Wait/TimePerFrame.dat", "Objekte/Bauarbeiter/Wait/D1/01.bmp",
                             "Tiles/Gras.bmp", "Tiles/Haus.dat", "Sprites/Cursor.bmp"})
        EXPECT_NE(digest_of_copy(file), same) << file;
    EXPECT_NE(digest_of_copy("Maps/TestMap.map", true), same);  // its first tile '0' becomes '1'
}

}  // namespace
}  // namespace kw
