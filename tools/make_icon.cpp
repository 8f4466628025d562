// make_icon: the desktop icon, a little isometric town drawn with the default
// pack's own tile pictures, written as PNG pictures (RGBA, the colour key
// made transparent) in the sizes the icon theme asks for.
//
//   make_icon FOLDER   writes FOLDER/48x48/apps/kachelwerk.png and
//                      FOLDER/256x256/apps/kachelwerk.png
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "data_pack/canvas.h"
#include "data_pack/tiles.h"
#include "icon/png_writer.h"

namespace {

using namespace kwpack;

// Four by four tiles seen from above, back to front, on a square canvas:
// grass with a house, trees and a high-rise, as a player's first map looks.
Image town() {
    constexpr int side = 4;
    constexpr int size = side * tile_w;  // 256: the diamond fills the width
    Image canvas(size, size);
    const Image grass = grass_tile(), house = house_tile(), tree = tree_tile(), high = highrise_tile();
    // Which picture stands on each tile: 0 grass, 1 house, 2 tree, 3 high-rise.
    const int plan[side][side] = {{2, 0, 3, 0}, {0, 1, 0, 2}, {3, 0, 0, 1}, {0, 2, 1, 0}};
    const int ground_top = size - side * tile_h - 8;  // room above for the tall pictures
    for (int sum = 0; sum <= 2 * (side - 1); ++sum)
        for (int i = 0; i < side; ++i) {
            const int j = sum - i;
            if (j < 0 || j >= side) continue;
            const Image* pictures[] = {&grass, &house, &tree, &high};
            const Image& p = *pictures[plan[j][i]];
            const int x = (i - j) * (tile_w / 2) + (size - tile_w) / 2;
            const int y = ground_top + (i + j) * (tile_h / 2) - (p.h - tile_h);
            blit(canvas, p, x, y);
        }
    return canvas;
}

bool write(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) std::fprintf(stderr, "make_icon: cannot write %s\n", path.string().c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const Image big = town();
    bool ok = true;
    for (int side : {48, 256}) {
        const Image picture = side == big.w ? big : shrink(big, side, side);
        const std::string name = std::to_string(side) + "x" + std::to_string(side);
        ok = write(folder / name / "apps" / "kachelwerk.png", png_bytes(picture)) && ok;
    }
    return ok ? 0 : 1;
}
