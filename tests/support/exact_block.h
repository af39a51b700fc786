// A heap block of exactly the size asked for, so that a read or a write one
// byte past either end lands outside the allocation, where AddressSanitizer
// and valgrind report it.
#ifndef TESSORA_TESTS_SUPPORT_EXACT_BLOCK_H
#define TESSORA_TESTS_SUPPORT_EXACT_BLOCK_H

#include <cstddef>
#include <cstdlib>
#include <string>

namespace tessora_test {

class ExactBlock {
public:
    // A zero-byte block is one byte, which no correct access touches.
    explicit ExactBlock(std::size_t size) : data_(static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size))) {
        if (data_ == nullptr) std::abort();
    }
    ~ExactBlock() { std::free(data_); }
    ExactBlock(const ExactBlock&) = delete;
    ExactBlock& operator=(const ExactBlock&) = delete;
    unsigned char* data() { return data_; }
    char* chars() { return reinterpret_cast<char*>(data_); }
    // The first `length` bytes, as a string.
    std::string Prefix(std::size_t length) const {
        return length == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data_), length);
    }

private:
    unsigned char* data_;
};

}  // namespace tessora_test

#endif
