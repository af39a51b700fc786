// Every bulk kernel against the scalar reference: at every length from 0 to
// 300 at every start offset from 0 to 63, and at long lengths, where the
// vector loops run for hundreds or thousands of rounds: multiples of every
// kernel's block and unrolled round, every tail after a few kilobytes, and a
// few random lengths up to 1 MiB. Input and output live in heap blocks of
// exactly the size a kernel may touch, so a read or write past either end is
// caught under AddressSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base32/base32.h"
#include "base32/base32_dispatch.h"
#include "base32/base32_reference.h"
#include "base64/base64.h"
#include "base64/base64_dispatch.h"
#include "base64/base64_reference.h"
#include "base64/base64_symbols.h"
#include "common/kernel_sets.h"
#include "support/exact_block.h"
#include "support/random_text.h"

namespace tessora {
namespace {

using tessora_test::ExactBlock;
using tessora_test::TextMix;

constexpr std::size_t kMaxLength = 300;
constexpr std::size_t kOffsets = 64;

// What one block and one unrolled round of each kernel consume, in the
// direction's input units, with the scalar kernels' group first. A length
// just below, at or just above a multiple of one of them ends a loop on its
// last round, or one element short of it.
// AVX-512 VBMI: Base64 encoding 48 and 4 x 48, decoding 64 and 2 x 64.
const std::vector<std::size_t> kBase64EncodeSteps = {3, 12, 24, 48, 192};  // SSSE3 12 and 4 x 12, AVX2 24 and 2 x 24
const std::vector<std::size_t> kBase64DecodeSteps = {4, 16, 32, 64, 128};  // SSSE3 16 and 2 x 16, AVX2 32 and 2 x 32
const std::vector<std::size_t> kBase32EncodeSteps = {5, 10, 20, 40, 80};  // SSSE3 10 and 4 x 10, AVX2 20 and 4 x 20
const std::vector<std::size_t> kBase32DecodeSteps = {8, 16, 32, 64};      // SSSE3 16 and 2 x 16, AVX2 32 and 2 x 32
// The widest round of all, Base32 encoding in AVX2.
constexpr std::size_t kWidestStep = 80;

// 255 to 257 and 512 rounds reach past where a byte-wide count would wrap
// and into tens of KiB.
constexpr std::size_t kStepMultiples[] = {2, 3, 64, 65, 255, 256, 257, 512};
// Every length within the widest round of this one: each tail the loops can
// leave, after thousands of bytes and across a page's end.
constexpr std::size_t kLongSweepCentre = 4096;
constexpr std::size_t kRandomLengthsPerVariant = 2;
constexpr std::size_t kLongestRandomLength = std::size_t{1} << 20;
constexpr unsigned kDefaultLongSeed = 4648;

const TextMix kMixes[] = {
    {"alphabet only", 0.0, 0.0},
    {"with foreign bytes", 0.0, 0.1},
    {"with sparse padding", 0.01, 0.05},
    {"with dense padding", 0.2, 0.1},
};

std::string Hex(const unsigned char* bytes, std::size_t length) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < length; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0xF];
        hex += ' ';
    }
    return hex;
}

// A short input is shown whole; of a long one, only the bytes around where
// the outputs part, since a megabyte of hex would bury the report.
std::string Excerpt(const unsigned char* bytes, std::size_t length, std::size_t around) {
    if (length <= kMaxLength) return Hex(bytes, length);
    constexpr std::size_t kContext = 24;
    const std::size_t from = around > kContext ? around - kContext : 0;
    const std::size_t to = std::min(length, around + kContext);
    return "[" + std::to_string(from) + ", " + std::to_string(to) + "): " + Hex(bytes + from, to - from);
}

// One direction of one codec, seen from the test: how groups map, how to
// make an input, and how the kernel and the reference convert it.
struct Direction {
    std::size_t groupIn;
    std::size_t groupOut;
    const std::vector<std::size_t>* steps;
    std::function<void(std::mt19937&, unsigned char*, std::size_t)> makeInput;
    // Returns consumed; sets produced to the number of output bytes.
    std::function<std::size_t(const unsigned char*, std::size_t, unsigned char*, std::size_t&)> kernel;
    // Converts whole groups; returns the number of output bytes.
    std::function<std::size_t(const unsigned char*, std::size_t, unsigned char*)> reference;
};

// Runs the kernel on `input` placed `offset` bytes into a block that ends
// with it, and compares what it wrote with the reference over what it
// consumed. Reports the fault and returns false at the first difference,
// which says more than a thousand repeats.
bool MatchesReference(const char* kernelName, const Direction& direction, const unsigned char* input,
                      std::size_t length, std::size_t offset) {
    ExactBlock in(offset + length);
    if (length != 0) std::memcpy(in.data() + offset, input, length);
    const std::size_t room = length / direction.groupIn * direction.groupOut;
    ExactBlock out(room);

    std::size_t produced = 0;
    const std::size_t consumed = direction.kernel(in.data() + offset, length, out.data(), produced);
    const auto where = [&](std::size_t outputPosition) {
        return std::string(kernelName) + ", length " + std::to_string(length) + ", offset " +
               std::to_string(offset) + ", input " +
               Excerpt(input, length, outputPosition / direction.groupOut * direction.groupIn);
    };
    if (consumed > length || consumed % direction.groupIn != 0 || produced > room) {
        ADD_FAILURE() << "consumed " << consumed << ", produced " << produced << ": " << where(0);
        return false;
    }
    // What a kernel leaves, the reference converts and this test does not
    // see: a kernel that gave up early would hide its later rounds.
    if (RunsBulkKernels(ActiveKernelSet()) && length >= 128 && length - consumed >= kWidestStep) {
        ADD_FAILURE() << "the kernel left " << length - consumed << " to the reference: " << where(0);
        return false;
    }
    std::vector<unsigned char> expected(room + 1);
    const std::size_t expectedLength = direction.reference(input, consumed, expected.data());
    if (produced != expectedLength || std::memcmp(out.data(), expected.data(), produced) != 0) {
        const std::size_t common = std::min(produced, expectedLength);
        const std::size_t firstDifference = static_cast<std::size_t>(
            std::mismatch(out.data(), out.data() + common, expected.data()).first - out.data());
        ADD_FAILURE() << "output differs from the reference at byte " << firstDifference << " of " << expectedLength
                      << " (kernel: " << produced << "): " << where(firstDifference)
                      << "\n  kernel:    " << Excerpt(out.data(), produced, firstDifference)
                      << "\n  reference: " << Excerpt(expected.data(), expectedLength, firstDifference);
        return false;
    }
    return true;
}

void ExpectMatchesReference(const char* kernelName, const Direction& direction, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> input(kMaxLength);
    for (std::size_t length = 0; length <= kMaxLength; ++length) {
        for (std::size_t offset = 0; offset < kOffsets; ++offset) {
            direction.makeInput(random, input.data(), length);
            if (!MatchesReference(kernelName, direction, input.data(), length, offset)) return;
        }
    }
}

// Printed, and taken from TESSORA_KERNEL_TEST_SEED when set, so that a
// failure at a random length can be replayed and other lengths tried.
unsigned LongSeed() {
    static const unsigned seed = [] {
        const char* text = std::getenv("TESSORA_KERNEL_TEST_SEED");
        const unsigned chosen = text != nullptr && *text != '\0'
                                    ? static_cast<unsigned>(std::strtoul(text, nullptr, 10))
                                    : kDefaultLongSeed;
        std::printf("random long lengths from seed %u (TESSORA_KERNEL_TEST_SEED)\n", chosen);
        return chosen;
    }();
    return seed;
}

// One long random input per variant, shared by every kernel set and cut
// into the cases: making a megabyte of random text per case would cost more
// than checking it.
const std::vector<unsigned char>& PoolFor(const Direction& direction, unsigned variantSeed) {
    static std::map<unsigned, std::vector<unsigned char>> pools;
    auto found = pools.find(variantSeed);
    if (found == pools.end()) {
        std::mt19937 random(variantSeed);
        std::vector<unsigned char> pool(kLongestRandomLength);
        direction.makeInput(random, pool.data(), pool.size());
        found = pools.emplace(variantSeed, std::move(pool)).first;
    }
    return found->second;
}

std::vector<std::size_t> LongLengths(const std::vector<std::size_t>& steps) {
    std::set<std::size_t> lengths;
    for (std::size_t step : steps) {
        for (std::size_t multiple : kStepMultiples) {
            lengths.insert({multiple * step - 1, multiple * step, multiple * step + 1});
        }
    }
    for (std::size_t length = kLongSweepCentre - kWidestStep; length <= kLongSweepCentre + kWidestStep; ++length) {
        lengths.insert(length);
    }
    return std::vector<std::size_t>(lengths.begin(), lengths.end());
}

void ExpectMatchesReferenceAtLongLengths(const char* kernelName, const Direction& direction, unsigned variantSeed) {
    const std::vector<unsigned char>& pool = PoolFor(direction, variantSeed);
    std::size_t index = 0;
    for (std::size_t length : LongLengths(*direction.steps)) {
        if (length <= kMaxLength) continue;
        // Each length aligned and misaligned, from its own part of the pool.
        const unsigned char* input = pool.data() + index * 4099 % (pool.size() - length);
        if (!MatchesReference(kernelName, direction, input, length, 0)) return;
        if (!MatchesReference(kernelName, direction, input, length, 1 + index % (kOffsets - 1))) return;
        ++index;
    }
    std::mt19937 random(LongSeed() ^ variantSeed);
    SCOPED_TRACE("random long lengths from seed " + std::to_string(LongSeed()));
    for (std::size_t i = 0; i < kRandomLengthsPerVariant; ++i) {
        const std::size_t length = std::uniform_int_distribution<std::size_t>(kMaxLength + 1, pool.size())(random);
        const std::size_t start = std::uniform_int_distribution<std::size_t>(0, pool.size() - length)(random);
        const std::size_t offset = std::uniform_int_distribution<std::size_t>(0, kOffsets - 1)(random);
        if (!MatchesReference(kernelName, direction, pool.data() + start, length, offset)) return;
    }
}

// The kernels of the set the test program runs on (see
// support/kernel_environment.cpp): ctest runs it once for every set. The
// reference set's kernels consume nothing, which the contract allows.
class KernelDifferential : public ::testing::Test {
protected:
    static KernelSet set() { return ActiveKernelSet(); }
    static const char* name() { return KernelSetName(ActiveKernelSet()); }
};

Direction Base64Encoding(KernelSet set, const char* alphabet) {
    const Base64Symbols symbols = SymbolsOfAlphabet(alphabet);
    const Base64Kernels kernels = Base64KernelsFor(set, symbols);
    return Direction{
        3, 4, &kBase64EncodeSteps, tessora_test::FillRandomBytes,
        [kernels, symbols](const unsigned char* in, std::size_t length, unsigned char* out, std::size_t& produced) {
            const std::size_t consumed = kernels.encode(in, length, reinterpret_cast<char*>(out), symbols);
            produced = consumed / 3 * 4;
            return consumed;
        },
        [alphabet](const unsigned char* in, std::size_t length, unsigned char* out) {
            Base64EncodeReference(in, length, reinterpret_cast<char*>(out), alphabet, true);
            return (length + 2) / 3 * 4;
        }};
}

Direction Base64Decoding(KernelSet set, const char* alphabet, const DecodeTable& table, const TextMix& mix) {
    const Base64Symbols symbols = SymbolsOfTable(table);
    const Base64Kernels kernels = Base64KernelsFor(set, symbols);
    return Direction{
        4, 3, &kBase64DecodeSteps,
        [alphabet, mix](std::mt19937& random, unsigned char* out, std::size_t length) {
            tessora_test::FillRandomText(random, alphabet, mix, out, length);
        },
        [kernels, symbols](const unsigned char* in, std::size_t length, unsigned char* out, std::size_t& produced) {
            return kernels.decode(in, length, reinterpret_cast<char*>(out), &produced, symbols);
        },
        [&table](const unsigned char* in, std::size_t length, unsigned char* out) {
            return Base64DecodeReference(in, length, reinterpret_cast<char*>(out), table);
        }};
}

Direction Base32Encoding(KernelSet set) {
    const Base32Kernels kernels = Base32KernelsFor(set);
    return Direction{
        5, 8, &kBase32EncodeSteps, tessora_test::FillRandomBytes,
        [kernels](const unsigned char* in, std::size_t length, unsigned char* out, std::size_t& produced) {
            const std::size_t consumed = kernels.encode(in, length, reinterpret_cast<char*>(out), kBase32Symbols);
            produced = consumed / 5 * 8;
            return consumed;
        },
        [](const unsigned char* in, std::size_t length, unsigned char* out) {
            Base32EncodeReference(in, length, reinterpret_cast<char*>(out), false);
            return (length + 4) / 5 * 8;
        }};
}

Direction Base32Decoding(KernelSet set, const TextMix& mix) {
    const Base32Kernels kernels = Base32KernelsFor(set);
    return Direction{
        8, 5, &kBase32DecodeSteps,
        [mix](std::mt19937& random, unsigned char* out, std::size_t length) {
            tessora_test::FillRandomText(random, kBase32Alphabet, mix, out, length);
        },
        [kernels](const unsigned char* in, std::size_t length, unsigned char* out, std::size_t& produced) {
            return kernels.decode(in, length, reinterpret_cast<char*>(out), &produced, kBase32Symbols);
        },
        [](const unsigned char* in, std::size_t length, unsigned char* out) {
            return Base32DecodeReference(in, length, reinterpret_cast<char*>(out));
        }};
}

TEST_F(KernelDifferential, Base64EncodeMatchesTheReference) {
    ExpectMatchesReference(name(), Base64Encoding(set(), kBase64Alphabet), 1);
    ExpectMatchesReference(name(), Base64Encoding(set(), kBase64UrlAlphabet), 2);
}

TEST_F(KernelDifferential, Base64DecodeMatchesTheReference) {
    unsigned seed = 10;
    for (const TextMix& mix : kMixes) {
        SCOPED_TRACE(mix.name);
        ExpectMatchesReference(name(), Base64Decoding(set(), kBase64Alphabet, Base64DecodeTable, mix), ++seed);
        ExpectMatchesReference(name(), Base64Decoding(set(), kBase64UrlAlphabet, Base64UrlDecodeTable, mix),
                               ++seed);
    }
}

TEST_F(KernelDifferential, Base32EncodeMatchesTheReference) {
    ExpectMatchesReference(name(), Base32Encoding(set()), 20);
}

TEST_F(KernelDifferential, Base32DecodeMatchesTheReference) {
    unsigned seed = 30;
    for (const TextMix& mix : kMixes) {
        SCOPED_TRACE(mix.name);
        ExpectMatchesReference(name(), Base32Decoding(set(), mix), ++seed);
    }
}

// The variants' seeds differ from those above, so that the long inputs are
// not the short ones grown.
TEST_F(KernelDifferential, Base64EncodeMatchesTheReferenceAtLongLengths) {
    ExpectMatchesReferenceAtLongLengths(name(), Base64Encoding(set(), kBase64Alphabet), 101);
    ExpectMatchesReferenceAtLongLengths(name(), Base64Encoding(set(), kBase64UrlAlphabet), 102);
}

TEST_F(KernelDifferential, Base64DecodeMatchesTheReferenceAtLongLengths) {
    unsigned seed = 110;
    for (const TextMix& mix : kMixes) {
        SCOPED_TRACE(mix.name);
        ExpectMatchesReferenceAtLongLengths(name(), Base64Decoding(set(), kBase64Alphabet, Base64DecodeTable, mix),
                                            ++seed);
        ExpectMatchesReferenceAtLongLengths(
            name(), Base64Decoding(set(), kBase64UrlAlphabet, Base64UrlDecodeTable, mix), ++seed);
    }
}

TEST_F(KernelDifferential, Base32EncodeMatchesTheReferenceAtLongLengths) {
    ExpectMatchesReferenceAtLongLengths(name(), Base32Encoding(set()), 120);
}

TEST_F(KernelDifferential, Base32DecodeMatchesTheReferenceAtLongLengths) {
    unsigned seed = 130;
    for (const TextMix& mix : kMixes) {
        SCOPED_TRACE(mix.name);
        ExpectMatchesReferenceAtLongLengths(name(), Base32Decoding(set(), mix), ++seed);
    }
}

}  // namespace
}  // namespace tessora
