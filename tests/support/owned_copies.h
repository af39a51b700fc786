// Text and ByteSequence values built from std::string, every byte copied,
// zero bytes included: the inputs of tests, fuzzers and randomised runs.
// A failed allocation gives the array's out-of-memory state, which any codec
// passes on, so a comparison with an expected result then fails.
#ifndef TESSORA_TESTS_SUPPORT_OWNED_COPIES_H
#define TESSORA_TESTS_SUPPORT_OWNED_COPIES_H

#include <cstring>
#include <string>

#include "common/owned_array.h"

namespace tessora_test {

template <typename Array>
Array ArrayOf(const std::string& content) {
    Array array = Array::WithLength(content.size());
    if (!content.empty() && array.IsValid()) std::memcpy(array.data(), content.data(), content.size());
    return array;
}

inline tessora::Text TextOf(const std::string& content) { return ArrayOf<tessora::Text>(content); }
inline tessora::ByteSequence BytesOf(const std::string& content) { return ArrayOf<tessora::ByteSequence>(content); }

}  // namespace tessora_test

#endif
