// Writes the engine's default data pack into a program folder: tile pictures with their
// minimap colours, cursor, target marker, interface buttons, the start map and the object
// kinds with their animation frames. Usage: make_data_pack OUTDIR
//
// Everything is drawn here from code with a fixed seed, so every run writes the same bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "data_pack/buildings.h"
#include "data_pack/canvas.h"
#include "data_pack/figures.h"
#include "data_pack/kinds.h"
#include "data_pack/marks.h"
#include "data_pack/tiles.h"
#include "mapgen/map_generator.h"
#include "platform/text_encoding.h"

namespace fs = std::filesystem;
using namespace kwpack;

namespace {

bool ok = true;

void write_file(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_data_pack: cannot write %s\n", path.string().c_str());
        ok = false;
    }
}

void write_bmp(const fs::path& path, const Image& img) { write_file(path, bmp_bytes(img)); }

std::string le32(int32_t v) {
    std::string s;
    put_le32(s, v);
    return s;
}

void write_tiles(const fs::path& root) {
    const fs::path dir = root / "Tiles";
    write_bmp(dir / "Gras.bmp", grass_tile());
    write_bmp(dir / "Haus.bmp", house_tile());
    write_bmp(dir / "Baum.bmp", tree_tile());
    write_bmp(dir / "Hochhaus.bmp", highrise_tile());
    // Minimap colours, 0x00BBGGRR.
    write_file(dir / "Gras.dat", le32(0x00369248));
    write_file(dir / "Haus.dat", le32(0x00302CC4));
    write_file(dir / "Baum.dat", le32(0x00246A28));
    write_file(dir / "Hochhaus.dat", le32(0x00A8A0A0));
}

void write_interface(const fs::path& root) {
    write_bmp(root / "Sprites" / "Cursor.bmp", cursor_picture());
    write_bmp(root / "Sprites" / "NewZiel.bmp", marker_picture());
    write_bmp(root / "GUI" / "Button_Load.bmp", button_picture("LADEN"));
    write_bmp(root / "GUI" / "Button_Save.bmp", button_picture("SPEICHERN"));
    write_bmp(root / "GUI" / "Button_Neu.bmp", button_picture("NEU"));
    write_bmp(root / "GUI" / "Button_Generate.bmp", button_picture("GENERIEREN"));
}

std::string frame_name(int k) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.bmp", k + 1);
    return buf;
}

// A thumbnail of 28 x 28 for the 30-pixel menu grid: the picture shrunk to fit, centred.
Image thumbnail(const Image& picture) {
    const int side = 28;
    float scale = std::min(static_cast<float>(side) / static_cast<float>(picture.w), static_cast<float>(side) / static_cast<float>(picture.h));
    int w = std::max(1, static_cast<int>(static_cast<float>(picture.w) * scale));
    int h = std::max(1, static_cast<int>(static_cast<float>(picture.h) * scale));
    Image small = shrink(picture, w, h);
    Image out(side, side);
    blit(out, small, (side - w) / 2, side - h);
    return out;
}

void write_unit(const fs::path& dir, const KindSpec& k, const Outfit& outfit) {
    for (int d = 1; d <= 4; ++d) {
        const fs::path walk = dir / "Walk" / ("D" + std::to_string(d));
        const fs::path wait = dir / "Wait" / ("D" + std::to_string(d));
        for (int f = 0; f < k.walk_frames; ++f)
            write_bmp(walk / frame_name(f),
                      figure_frame(outfit, d, true, static_cast<float>(f) / static_cast<float>(k.walk_frames), 0));
        // Standing: a slow breath, the body sinking a pixel in the second half.
        for (int f = 0; f < k.wait_frames; ++f) write_bmp(wait / frame_name(f), figure_frame(outfit, d, false, 0.0f, f >= 2 ? 1 : 0));
    }
    write_file(dir / "Walk" / "TimePerFrame.dat", le32(k.walk_ms));
    write_file(dir / "Wait" / "TimePerFrame.dat", le32(k.wait_ms));
    write_bmp(dir / "thumb.bmp", thumbnail(figure_frame(outfit, 2, false, 0.0f, 0)));
}

void write_building(const fs::path& dir, const KindSpec& k, const Image& picture) {
    write_bmp(dir / "Wait" / "D1" / frame_name(0), picture);
    write_file(dir / "Wait" / "TimePerFrame.dat", le32(k.wait_ms));
    write_bmp(dir / "thumb.bmp", thumbnail(picture));
}

void write_objects(const fs::path& root) {
    const fs::path dir = root / "Objekte";
    const auto kinds = pack_kinds();
    // Folder lines are Windows-1252 text; the disk names them in UTF-8.
    auto folder = [&](const KindSpec& k) { return dir / kw::cp1252_to_utf8(k.folder); };
    write_file(dir / "Data.dat", kinds_file(kinds));
    for (const KindSpec& k : kinds) {
        // Frames left over from an older pack would be counted as frames of this one.
        std::error_code ec;
        fs::remove_all(folder(k), ec);
    }
    // The fast unit's folder from before it was named with its umlaut.
    std::error_code ec;
    fs::remove_all(dir / "Laeufer", ec);
    write_unit(folder(kinds[0]), kinds[0], builder_outfit());
    write_unit(folder(kinds[1]), kinds[1], runner_outfit());
    write_building(folder(kinds[2]), kinds[2], workshop_picture());
    write_building(folder(kinds[3]), kinds[3], dwelling_picture());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_data_pack OUTDIR\n");
        return 2;
    }
    const fs::path root = argv[1];
    write_tiles(root);
    write_interface(root);
    write_file(root / "Maps" / "TestMap.map", kw::map_text(kw::default_start_map()));
    write_objects(root);
    return ok ? 0 : 1;
}
