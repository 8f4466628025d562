// Scaling the back buffer into the window's picture area.
//
// Shrinking averages the source pixels each window pixel covers (an area,
// or box, filter), so one-pixel strokes and small text stay whole instead
// of losing rows and columns. Enlarging, or an exact 1:1 copy, takes the
// nearest source pixel, which keeps the pixels sharp. Everything that
// depends only on the two sizes (which source pixels and with what weights)
// is worked out once in configure; a frame then runs on integers only and
// allocates nothing. Rows are independent, so a frame can be split into
// bands of rows for several threads, each with its own Scratch.
//
// Pixels are 32-bit XRGB (0x00RRGGBB); the byte above blue, green and red
// is written as 0.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kw::sdl {

class Scaler {
public:
    // The weights of one axis: for each target pixel the first source pixel
    // and the weights (summing to weight_one) of it and the ones after it.
    struct Axis {
        int32_t taps = 0;                 // weights per target pixel (the widest)
        std::vector<int32_t> first;       // target pixel -> first source pixel
        std::vector<uint16_t> weights;    // target pixel * taps + k
    };
    static constexpr uint32_t weight_one = 256;

    // Working rows of one band of a filtered frame.
    struct Scratch {
        std::vector<uint32_t> rows;    // ring of horizontally filtered source rows
        std::vector<int32_t> row_of;   // source row held in each ring slot, -1 none
        std::vector<const uint32_t*> row_pointers;  // the rows one target row blends
    };

    void configure(int32_t source_w, int32_t source_h, int32_t target_w, int32_t target_h);
    bool configured() const { return target_w_ > 0; }
    // Area-averaged (shrinking) rather than nearest-pixel.
    bool filtered() const { return filtered_; }
    int32_t target_w() const { return target_w_; }
    int32_t target_h() const { return target_h_; }
    int32_t source_w() const { return source_w_; }
    int32_t source_h() const { return source_h_; }
    // Sizes a band's scratch for this configuration (allocates; call once).
    void prepare(Scratch& scratch) const;

    // Writes target rows row_begin .. row_end - 1, of them only those marked
    // in only_rows (by target row) when it is given. Pitches count pixels.
    void scale(const uint32_t* source, size_t source_pitch, uint32_t* target, size_t target_pitch,
               int32_t row_begin, int32_t row_end, Scratch& scratch, const uint8_t* only_rows = nullptr) const;
    // The source rows a target row is made from: first .. first + count - 1.
    void source_rows(int32_t target_row, int32_t& first, int32_t& count) const;

    // Weights of an area filter shrinking or stretching `size` pixels to `shown`.
    static Axis area_axis(int32_t size, int32_t shown);

private:
    void scale_nearest(const uint32_t* source, size_t source_pitch, uint32_t* target, size_t target_pitch,
                       int32_t row_begin, int32_t row_end, const uint8_t* only_rows) const;
    void scale_area(const uint32_t* source, size_t source_pitch, uint32_t* target, size_t target_pitch,
                    int32_t row_begin, int32_t row_end, Scratch& scratch, const uint8_t* only_rows) const;

    int32_t source_w_ = 0, source_h_ = 0, target_w_ = 0, target_h_ = 0;
    bool filtered_ = false;
    std::vector<int32_t> column_source_, row_source_;  // nearest: target -> source pixel
    Axis columns_, rows_;                              // area filter
};

}  // namespace kw::sdl
