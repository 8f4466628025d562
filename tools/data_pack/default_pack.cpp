/*
 * Builds the data pack in memory as an ordered list of paths and bytes, which the caller gets
 * back. One collector is passed by reference through the helpers for tiles, interface, map and
 * objects; each only appends, so the call order sets the list order. Pictures are encoded as BMP
 * on entry, and numbers become four little-endian bytes. The object kinds drive both the
 * definition file and the folders, frame counts and timings, which keeps the two in step.
 */
#include "data_pack/default_pack.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "data_pack/buildings.h"
#include "data_pack/canvas.h"
#include "data_pack/figures.h"
#include "data_pack/kinds.h"
#include "data_pack/marks.h"
#include "data_pack/tiles.h"
#include "platform/text_encoding.h"

namespace kwpack {

namespace {

struct PackFiles {
    std::vector<PackFile> files;
    void add(std::string path, std::string bytes) { files.push_back({std::move(path), std::move(bytes)}); }
    void add_bmp(std::string path, const Image& img) { add(std::move(path), bmp_bytes(img)); }
};

std::string le32(int32_t v) {
    std::string s;
    put_le32(s, v);
    return s;
}

void add_tiles(PackFiles& out) {
    out.add_bmp("Tiles/Gras.bmp", grass_tile());
    out.add_bmp("Tiles/Haus.bmp", house_tile());
    out.add_bmp("Tiles/Baum.bmp", tree_tile());
    out.add_bmp("Tiles/Hochhaus.bmp", highrise_tile());
    // Minimap colours, 0x00BBGGRR.
    out.add("Tiles/Gras.dat", le32(0x00369248));
    // Stored low byte first, so this becomes C4 2C 30 00: red, green, blue, zero.
    out.add("Tiles/Haus.dat", le32(0x00302CC4));
    out.add("Tiles/Baum.dat", le32(0x00246A28));
    out.add("Tiles/Hochhaus.dat", le32(0x00A8A0A0));
}

void add_interface(PackFiles& out) {
    out.add_bmp("Sprites/Cursor.bmp", cursor_picture());
    out.add_bmp("Sprites/NewZiel.bmp", marker_picture());
    out.add_bmp("GUI/Button_Load.bmp", button_picture("LADEN"));
    out.add_bmp("GUI/Button_Save.bmp", button_picture("SPEICHERN"));
    out.add_bmp("GUI/Button_Neu.bmp", button_picture("NEU"));
    out.add_bmp("GUI/Button_Generate.bmp", button_picture("GENERIEREN"));
}

// Takes a zero-based index but numbers files from one: 0 gives "01.bmp", 7 gives "08.bmp".
std::string frame_name(int k) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.bmp", k + 1);
    return buf;
}

// A thumbnail of 28 x 28 for the 30-pixel menu grid: the picture shrunk to fit, centred.
Image thumbnail(const Image& picture) {
    const int side = 28;
    // The tighter side decides: a 22 x 38 figure scales by 28/38, giving a width of 16.
    float scale = std::min(static_cast<float>(side) / static_cast<float>(picture.w), static_cast<float>(side) / static_cast<float>(picture.h));
    // Truncation could turn a very thin picture into zero width, hence the minimum of one.
    int w = std::max(1, static_cast<int>(static_cast<float>(picture.w) * scale));
    int h = std::max(1, static_cast<int>(static_cast<float>(picture.h) * scale));
    Image small = shrink(picture, w, h);
    Image out(side, side);
    // Centred across only; vertically the picture rests on the bottom edge.
    blit(out, small, (side - w) / 2, side - h);
    return out;
}

void add_unit(PackFiles& out, const std::string& dir, const KindSpec& k, const Outfit& outfit) {
    for (int d = 1; d <= 4; ++d) {
        const std::string walk = dir + "/Walk/D" + std::to_string(d) + "/";
        const std::string wait = dir + "/Wait/D" + std::to_string(d) + "/";
        // The phase stops short of 1, which would repeat frame 0; with 8 frames, frame 2 has phase
        // 0.25, the widest stride.
        for (int f = 0; f < k.walk_frames; ++f)
            out.add_bmp(walk + frame_name(f),
                        figure_frame(outfit, d, true, static_cast<float>(f) / static_cast<float>(k.walk_frames), 0));
        // Standing: a slow breath, the body sinking a pixel in the second half.
        for (int f = 0; f < k.wait_frames; ++f)
            out.add_bmp(wait + frame_name(f), figure_frame(outfit, d, false, 0.0f, f >= 2 ? 1 : 0));
    }
    out.add(dir + "/Walk/TimePerFrame.dat", le32(k.walk_ms));
    out.add(dir + "/Wait/TimePerFrame.dat", le32(k.wait_ms));
    out.add_bmp(dir + "/thumb.bmp", thumbnail(figure_frame(outfit, 2, false, 0.0f, 0)));
}

// Buildings get a single standing frame in D1 and no Walk folder.
void add_building(PackFiles& out, const std::string& dir, const KindSpec& k, const Image& picture) {
    out.add_bmp(dir + "/Wait/D1/" + frame_name(0), picture);
    out.add(dir + "/Wait/TimePerFrame.dat", le32(k.wait_ms));
    out.add_bmp(dir + "/thumb.bmp", thumbnail(picture));
}

void add_objects(PackFiles& out) {
    const auto kinds = pack_kinds();
    // Folder lines are Windows-1252 text; the disk names them in UTF-8.
    auto folder = [&](const KindSpec& k) { return "Objekte/" + kw::cp1252_to_utf8(k.folder); };
    out.add("Objekte/Data.dat", kinds_file(kinds));
    // Outfits and pictures are matched to kinds by position, so reordering pack_kinds() means
    // changing these indices too.
    add_unit(out, folder(kinds[0]), kinds[0], builder_outfit());
    add_unit(out, folder(kinds[1]), kinds[1], runner_outfit());
    add_building(out, folder(kinds[2]), kinds[2], workshop_picture());
    add_building(out, folder(kinds[3]), kinds[3], dwelling_picture());
}

}  // namespace

std::vector<PackFile> default_pack_files(const kw::GeneratedMap& start_map) {
    PackFiles out;
    add_tiles(out);
    add_interface(out);
    out.add("Maps/TestMap.map", kw::map_text(start_map));
    add_objects(out);
    // A member is not moved implicitly on return; without the move every file's bytes would be
    // copied.
    return std::move(out.files);
}

}  // namespace kwpack
