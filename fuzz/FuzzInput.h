// Reads a fuzzer's input bytes as the choices of a run: small numbers, flags
// and byte strings, with fixed answers once the input is used up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quellivax::fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return position_ >= size_; }
    size_t remaining() const { return size_ - position_; }

    uint8_t byte() { return empty() ? 0 : data_[position_++]; }

    // A number from low to high, both included.
    int number(int low, int high) {
        unsigned span = unsigned(high - low) + 1;
        unsigned value = byte();
        if (span > 256) value = value << 8 | byte();
        return low + int(value % span);
    }

    // A string of at most `maxLength` bytes, its length taken first.
    std::string bytes(size_t maxLength) {
        size_t length = std::min<size_t>(size_t(number(0, 255)) % (maxLength + 1), remaining());
        std::string text(reinterpret_cast<const char*>(data_ + position_), length);
        position_ += length;
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Reports a broken invariant and stops the run, so that the fuzzer keeps the input.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what) {
    if (!holds) fail(what);
}

}  // namespace quellivax::fuzz
