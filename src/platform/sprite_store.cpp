// The sprite store: pictures by slot number, loaded, made, copied, clipped,
// drawn onto the screen and saved. Identical picture files share one decoded
// picture; a slot's own copy is made the moment it is written.
#include <algorithm>
#include <cstring>

#include "base/stamps.h"
#include "platform/blitter.h"
#include "platform/bmp.h"
#include "platform/platform.h"

namespace kw {
namespace {

// Slots below this number live in a vector; others (never used by the
// engine's own slot plan, but accepted) in a map.
constexpr SpriteSlot dense_slots = 1 << 16;

// A BMP larger than the largest picture accepted cannot be one.
constexpr int64_t max_bmp_file_bytes = max_bmp_pixels * 4 + (1 << 20);

}  // namespace

std::shared_ptr<Surface>& Platform::slot_holder(SpriteSlot slot) {
    slot_changed(slot);  // whoever takes the holder may change what the slot shows
    if (slot >= 0 && slot < dense_slots) {
        if (static_cast<size_t>(slot) >= sprites_.size()) sprites_.resize(static_cast<size_t>(slot) + 1);
        return sprites_[static_cast<size_t>(slot)];
    }
    return far_sprites_[slot];
}

const Surface* Platform::find_sprite(SpriteSlot slot) const {
    const Surface* s = nullptr;
    if (slot >= 0 && slot < dense_slots) {
        if (static_cast<size_t>(slot) < sprites_.size()) s = sprites_[static_cast<size_t>(slot)].get();
    } else {
        auto it = far_sprites_.find(slot);
        if (it != far_sprites_.end()) s = it->second.get();
    }
    return (s && s->width > 0 && s->height > 0) ? s : nullptr;
}

Surface* Platform::own_sprite(SpriteSlot slot) {
    if (!find_sprite(slot)) return nullptr;
    std::shared_ptr<Surface>& holder = slot_holder(slot);
    if (holder.use_count() > 1) holder = std::make_shared<Surface>(*holder);
    return holder.get();
}

// Whoever asks for a writable picture may change its pixels.
Surface* Platform::sprite(SpriteSlot slot) {
    Surface* s = own_sprite(slot);
    if (s) s->forget_runs();
    return s;
}
const Surface* Platform::sprite(SpriteSlot slot) const { return find_sprite(slot); }

void Platform::set_colour_key(int32_t r, int32_t g, int32_t b) {
    key_stamp_ = fresh_stamp();
    key_ = ((static_cast<uint32_t>(r) & 0xFFu) << 16) | ((static_cast<uint32_t>(g) & 0xFFu) << 8) |
           (static_cast<uint32_t>(b) & 0xFFu);
}

namespace {
// Puts a picture into a slot, reusing the slot's record (when no other slot
// shares it) so that pointers to it stay valid.
void store(std::shared_ptr<Surface>& holder, Surface&& picture) {
    reset_clip(picture);
    if (holder && holder.use_count() == 1) *holder = std::move(picture);
    else holder = std::make_shared<Surface>(std::move(picture));
}

// A loaded picture: shared with every slot loaded from the same bytes, unless
// the slot holds a picture of its own, whose record takes a copy so that
// pointers to it stay valid (as store does).
void put_loaded(std::shared_ptr<Surface>& holder, const std::shared_ptr<Surface>& picture) {
    if (holder && holder.use_count() == 1) *holder = *picture;
    else holder = picture;
}

// Whole gibibytes of decoded pictures are never needed by a pack; beyond the
// share that the pack's own picture bytes pay for, a file is taken to be a
// decompression bomb.
constexpr int64_t max_decoded_bytes = int64_t{1} << 30;
constexpr int64_t decoded_bytes_free = int64_t{32} << 20;
constexpr int64_t decoded_bytes_per_file_byte = 32;
}  // namespace

int64_t Platform::decoded_picture_budget() const {
    return std::min(max_decoded_bytes, decoded_bytes_free + decoded_bytes_per_file_byte * picture_file_bytes_);
}

bool Platform::load_sprite(SpriteSlot slot, const std::string& path) {
    auto bytes = files_.read_file(path, static_cast<size_t>(max_bmp_file_bytes));
    if (!bytes || bytes->empty()) return false;
    const size_t hash = std::hash<std::string>{}(*bytes);
    auto range = loaded_files_.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.bytes != *bytes) continue;
        if (!it->second.picture) return false;  // decoded before and refused
        put_loaded(slot_holder(slot), it->second.picture);
        return true;
    }
    picture_file_bytes_ += static_cast<int64_t>(bytes->size());
    // The header's size is checked against the budget before any pixel is made.
    int32_t w = 0, h = 0;
    std::shared_ptr<Surface> shared;
    if (bmp_size(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), w, h) &&
        decoded_bytes_ + int64_t{w} * h * 4 <= decoded_picture_budget()) {
        auto picture = decode_bmp(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
        if (picture) {
            reset_clip(*picture);
            decoded_bytes_ += static_cast<int64_t>(picture->pixels.size()) * 4;
            shared = std::make_shared<Surface>(std::move(*picture));
        }
    }
    loaded_files_.emplace(hash, LoadedFile{std::move(*bytes), shared});
    if (!shared) return false;
    put_loaded(slot_holder(slot), shared);
    return true;
}

void Platform::create_sprite(SpriteSlot slot, int32_t w, int32_t h) {
    if (!sensible_size(w, h)) {
        free_sprite(slot);
        return;
    }
    store(slot_holder(slot), Surface(w, h));
}

// Lazy stamps: a picture drawn on many times a frame (the minimap) costs a
// store each time.
LazyStamp& Platform::slot_stamp(SpriteSlot slot) const {
    if (slot >= 0 && slot < dense_slots) {
        if (static_cast<size_t>(slot) >= slot_stamps_.size()) slot_stamps_.resize(static_cast<size_t>(slot) + 1);
        return slot_stamps_[static_cast<size_t>(slot)];
    }
    return far_slot_stamps_[slot];
}

void Platform::slot_changed(SpriteSlot slot) { slot_stamp(slot).changed(); }

uint64_t Platform::picture_stamp(SpriteSlot slot) const { return std::max(slot_stamp(slot).get(), key_stamp_); }

void Platform::free_sprite(SpriteSlot slot) {
    slot_changed(slot);
    if (slot >= 0 && slot < dense_slots) {
        if (static_cast<size_t>(slot) < sprites_.size()) sprites_[static_cast<size_t>(slot)].reset();
    } else {
        far_sprites_.erase(slot);
    }
}

void Platform::copy_sprite(SpriteSlot source, SpriteSlot destination) {
    const Surface* from = find_sprite(source);
    if (!from || source == destination) return;
    Surface copy = *from;
    store(slot_holder(destination), std::move(copy));
}

int32_t Platform::sprite_width(SpriteSlot slot) const {
    const Surface* s = find_sprite(slot);
    return s ? s->width : 0;
}

int32_t Platform::sprite_height(SpriteSlot slot) const {
    const Surface* s = find_sprite(slot);
    return s ? s->height : 0;
}

void Platform::clip_sprite(SpriteSlot slot, int32_t left, int32_t top, int32_t w, int32_t h) {
    // The pixels stay as they are, and so do their runs; a picture shared with
    // other slots is clipped in this slot's own copy.
    const Surface* shown = find_sprite(slot);
    if (!shown) return;
    if (shown->clip_left == left && shown->clip_top == top && shown->clip_width == std::max(w, 0) &&
        shown->clip_height == std::max(h, 0))
        return;
    Surface* s = own_sprite(slot);
    s->clip_left = left;
    s->clip_top = top;
    s->clip_width = std::max(w, 0);
    s->clip_height = std::max(h, 0);
}

void Platform::draw_sprite(SpriteSlot slot, int32_t x, int32_t y) {
    if (!screen_drawing_) return;
    if (const Surface* s = find_sprite(slot)) blit(*s, shown_part(*s), screen_, x, y, false, key_);
}

void Platform::draw_sprite_keyed(SpriteSlot slot, int32_t x, int32_t y) {
    if (!screen_drawing_) return;
    const Surface* s = find_sprite(slot);
    if (s == nullptr) return;
    if (caches_on_) blit_keyed(*s, screen_, x, y, key_);
    else blit(*s, shown_part(*s), screen_, x, y, true, key_);
}

void Platform::grab_screen(SpriteSlot slot, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!sensible_size(w, h)) {
        free_sprite(slot);
        return;
    }
    Surface picture(w, h);  // black where the rectangle leaves the screen
    blit(screen_, Rect{x, y, w, h}, picture, 0, 0, false, key_);
    store(slot_holder(slot), std::move(picture));
}

bool Platform::save_sprite_bmp(SpriteSlot slot, const std::string& path, bool* in_user_folder) {
    const Surface* s = find_sprite(slot);
    if (!s) return false;
    // A fresh temporary beside the target, renamed over it: a reader never
    // sees half a file, a failed write leaves the old one, and a link standing
    // where the file or one of its folders is cannot lead the write elsewhere.
    const auto bytes = bmp24_bytes(*s);
    return bytes && files_.write_file(path, bytes->data(), bytes->size(), nullptr, in_user_folder);
}

}  // namespace kw
