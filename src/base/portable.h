// Small pieces of the standard library that not every library the engine is
// built with has yet (the WebAssembly build's is older than g++ 12's).
#pragma once
#include <cstddef>
#include <memory>
#include <type_traits>

namespace kw {

// The bits of one value read as another type of the same size.
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

// An array of n default-initialised elements: plain values are left as the
// allocator gives them, not zeroed.
template <class T>
    requires std::is_unbounded_array_v<T>
std::unique_ptr<T> make_unique_for_overwrite(size_t n) {
    return std::unique_ptr<T>(new std::remove_extent_t<T>[n]);
}

}  // namespace kw
