// The bit pattern of a value read as another type of the same size:
// std::bit_cast where the standard library has it, a copy of the bytes where
// it does not (the libc++ that Emscripten bundles); both give the same bits.
#pragma once

#include <cstring>
#include <type_traits>
#include <version>

#ifdef __cpp_lib_bit_cast
#include <bit>
#endif

namespace quellivax::runtime {

template <typename To, typename From>
To bitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From), "a bit cast keeps the size");
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
#ifdef __cpp_lib_bit_cast
    return std::bit_cast<To>(from);
#else
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
#endif
}

}  // namespace quellivax::runtime
