// The engine's one hash of bytes: XXH64 (64-bit xxHash), written out here.
// It tells data sets and saved games apart and finds damaged files; it is no
// protection against a file made to fool it, so every reader still checks
// what it reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kw {

namespace hash_detail {

inline constexpr uint64_t p1 = 0x9E3779B185EBCA87ull;
inline constexpr uint64_t p2 = 0xC2B2AE3D27D4EB4Full;
inline constexpr uint64_t p3 = 0x165667B19E3779F9ull;
inline constexpr uint64_t p4 = 0x85EBCA77C2B2AE63ull;
inline constexpr uint64_t p5 = 0x27D4EB2F165667C5ull;

inline uint64_t rotl(uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }
// Little-endian reads, whatever the machine.
inline uint64_t read64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
inline uint64_t read32(const unsigned char* p) {
    return uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16 | uint64_t{p[3]} << 24;
}
inline uint64_t mix(uint64_t acc, uint64_t input) { return rotl(acc + input * p2, 31) * p1; }
inline uint64_t merge(uint64_t acc, uint64_t v) { return (acc ^ mix(0, v)) * p1 + p4; }

}  // namespace hash_detail

inline uint64_t hash64(const void* data, size_t size, uint64_t seed = 0) {
    using namespace hash_detail;
    const auto* p = static_cast<const unsigned char*>(data);
    const unsigned char* const end = p + size;
    uint64_t h;
    if (size >= 32) {
        uint64_t v1 = seed + p1 + p2, v2 = seed + p2, v3 = seed, v4 = seed - p1;
        for (; end - p >= 32; p += 32) {
            v1 = mix(v1, read64(p));
            v2 = mix(v2, read64(p + 8));
            v3 = mix(v3, read64(p + 16));
            v4 = mix(v4, read64(p + 24));
        }
        h = rotl(v1, 1) + rotl(v2, 7) + rotl(v3, 12) + rotl(v4, 18);
        h = merge(merge(merge(merge(h, v1), v2), v3), v4);
    } else {
        h = seed + p5;
    }
    h += static_cast<uint64_t>(size);
    for (; end - p >= 8; p += 8) h = rotl(h ^ mix(0, read64(p)), 27) * p1 + p4;
    if (end - p >= 4) {
        h = rotl(h ^ (read32(p) * p1), 23) * p2 + p3;
        p += 4;
    }
    for (; p < end; ++p) h = rotl(h ^ (*p * p5), 11) * p1;
    h ^= h >> 33;
    h *= p2;
    h ^= h >> 29;
    h *= p3;
    h ^= h >> 32;
    return h;
}

inline uint64_t hash64(std::string_view bytes, uint64_t seed = 0) { return hash64(bytes.data(), bytes.size(), seed); }

}  // namespace kw
