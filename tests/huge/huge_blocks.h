// What both huge-input tests need: blocks of committed pages straight from
// the system, and a check of padded Base64 text against the bytes it
// encodes that keeps no copy of the expected text (there is no memory for
// one).
#ifndef TESSORA_TESTS_HUGE_HUGE_BLOCKS_H
#define TESSORA_TESTS_HUGE_HUGE_BLOCKS_H

#include <cstddef>

namespace tessora_test {

constexpr std::size_t kNoDifference = static_cast<std::size_t>(-1);

// Releasing one gives the address space back at once, whatever the C heap
// keeps for itself.
class BigBlock {
public:
    BigBlock() = default;
    explicit BigBlock(std::size_t size) { Allocate(size); }
    ~BigBlock() { Release(); }
    BigBlock(const BigBlock&) = delete;
    BigBlock& operator=(const BigBlock&) = delete;

    bool Allocate(std::size_t size);
    void Release();
    bool allocated() const { return data_ != nullptr; }
    unsigned char* bytes() const { return data_; }
    char* chars() const { return reinterpret_cast<char*>(data_); }

private:
    unsigned char* data_ = nullptr;
};

// The position of the first character of `text` that is not the padded
// Base64 of `bytes` (terminating zero included), or kNoDifference. Reads
// `text` character by character, so a text shorter than expected is never
// read past its terminating zero.
std::size_t FirstDifferenceFromBase64(const unsigned char* bytes, std::size_t count, const char* text);

}  // namespace tessora_test

#endif
