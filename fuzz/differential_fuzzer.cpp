// Differential fuzzing of the bulk kernels. For every codec direction, each
// kernel set the processor supports, finished by the reference loop on what
// the kernel left, must give exactly what the reference loop gives alone; so
// must every codec operation with each set pinned. The kernel is called on
// its own, in blocks of exactly the size it may touch, so that
// AddressSanitizer sees any read or write past either end; the codec call
// then checks the same split inside one output block, as the codecs make it.
//
// The reference loops are in turn compared with the bit-string model in
// tests/support on every input: it shares no code with them, so a misreading
// common to the reference and the kernels, which the comparisons above
// cannot see, shows there.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base32/base32.h"
#include "base32/base32_kernels.h"
#include "base32/base32_reference.h"
#include "base64/base64.h"
#include "base64/base64_kernels.h"
#include "base64/base64_reference.h"
#include "base64/base64_symbols.h"
#include "common/decode_table.h"
#include "base32/base32_dispatch.h"
#include "base64/base64_dispatch.h"
#include "common/kernel_sets.h"
#include "common/owned_array.h"
#include "hex_dump.h"
#include "support/bit_string_model.h"
#include "support/exact_block.h"
#include "support/owned_copies.h"
#include "support/reference_outputs.h"

namespace {

using tessora::Base64Symbols;
using tessora::ByteSequence;
using tessora::DecodeTable;
using tessora::KernelSet;
using tessora_test::Base32DecodedByReference;
using tessora_test::Base32EncodedByReference;
using tessora_test::Base64DecodedByReference;
using tessora_test::Base64EncodedByReference;
using tessora_test::ExactBlock;
using tessora::Text;

// Same letters and digits as the library's alphabets, other characters for
// 62 and 63: the vector encoders still take it, so they must honour them.
constexpr char kOtherSpecials[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*$";
// No standard letters at all: the codecs must fall back to the scalar kernels.
constexpr char kReversed[65] = "/+9876543210zyxwvutsrqponmlkjihgfedcbaZYXWVUTSRQPONMLKJIHGFEDCBA";
constexpr DecodeTable kOtherSpecialsTable = tessora::DecodeTableFromAlphabet(kOtherSpecials);
constexpr DecodeTable kReversedTable = tessora::DecodeTableFromAlphabet(kReversed);

struct Base64Alphabet {
    const char* name;
    const char* characters;
    const DecodeTable* table;
};

const Base64Alphabet kBase64Alphabets[] = {
    {"standard", tessora::kBase64Alphabet, &tessora::Base64DecodeTable},
    {"URL-safe", tessora::kBase64UrlAlphabet, &tessora::Base64UrlDecodeTable},
    {"\"*$\" specials", kOtherSpecials, &kOtherSpecialsTable},
    {"reversed", kReversed, &kReversedTable},
};

using tessora_fuzz::HexDump;

// What is being compared, for the report; only put into words on failure.
struct Case {
    const char* setName;
    const char* direction;
    const char* variant;
    const std::string& input;
};

[[noreturn]] void Fail(const Case& c, const std::string& problem, const std::string& expected,
                       const std::string& actual) {
    std::fprintf(stderr, "\n%s (%s): kernel set %s, %s\n", c.direction, c.variant, c.setName, problem.c_str());
    HexDump("input", c.input);
    HexDump("reference", expected);
    HexDump(c.setName, actual);
    std::abort();
}

void ExpectSame(const Case& c, const std::string& expected, const std::string& actual) {
    if (actual != expected) Fail(c, "output differs from the reference", expected, actual);
}

void ExpectKernelContract(const Case& c, std::size_t length, std::size_t consumed, std::size_t group,
                          std::size_t produced, std::size_t room) {
    if (consumed <= length && consumed % group == 0 && produced <= room) return;
    Fail(c,
         "kernel broke its contract: consumed " + std::to_string(consumed) + " of " + std::to_string(length) +
             ", wrote " + std::to_string(produced) + " into room for " + std::to_string(room),
         std::string(), std::string());
}

// The kernels add to *written rather than store it; a count that does not
// start at zero shows a kernel that overwrites it.
constexpr std::size_t kWrittenBefore = 1000;

constexpr std::size_t kAlphabetCount = sizeof kBase64Alphabets / sizeof kBase64Alphabets[0];

// What the reference loops alone make of one input, in every direction.
struct Expected {
    std::string base64Padded[kAlphabetCount];
    std::string base64Unpadded[kAlphabetCount];
    std::string base64Decoded[kAlphabetCount];
    std::string base32Padded;
    std::string base32Unpadded;
    std::string base32Decoded;
};

Expected ExpectedOf(const std::string& input) {
    const auto* in = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t length = input.size();
    Expected expected;
    for (std::size_t a = 0; a < kAlphabetCount; ++a) {
        expected.base64Padded[a] = Base64EncodedByReference(in, length, kBase64Alphabets[a].characters, true);
        expected.base64Unpadded[a] = Base64EncodedByReference(in, length, kBase64Alphabets[a].characters, false);
        expected.base64Decoded[a] = Base64DecodedByReference(in, length, *kBase64Alphabets[a].table);
    }
    expected.base32Padded = Base32EncodedByReference(in, length, false);
    expected.base32Unpadded = Base32EncodedByReference(in, length, true);
    expected.base32Decoded = Base32DecodedByReference(in, length);
    return expected;
}

void ExpectModel(const char* direction, const char* variant, const std::string& input, const std::string& model,
                 const std::string& reference) {
    if (reference == model) return;
    std::fprintf(stderr, "\n%s (%s): the reference loop differs from the bit-string model\n", direction, variant);
    HexDump("input", input);
    HexDump("model", model);
    HexDump("reference", reference);
    std::abort();
}

void CheckReferenceAgainstModel(const std::string& input, const Expected& expected) {
    for (std::size_t a = 0; a < kAlphabetCount; ++a) {
        const Base64Alphabet& alphabet = kBase64Alphabets[a];
        ExpectModel("Base64 encode, padded", alphabet.name, input,
                    tessora_model::Base64(input, alphabet.characters, true), expected.base64Padded[a]);
        ExpectModel("Base64 encode, unpadded", alphabet.name, input,
                    tessora_model::Base64(input, alphabet.characters, false), expected.base64Unpadded[a]);
        ExpectModel("Base64 decode", alphabet.name, input, tessora_model::Base64Decode(input, alphabet.characters),
                    expected.base64Decoded[a]);
    }
    ExpectModel("Base32 encode", "padded", input, tessora_model::Base32(input, true), expected.base32Padded);
    ExpectModel("Base32 encode", "unpadded", input, tessora_model::Base32(input, false), expected.base32Unpadded);
    ExpectModel("Base32 decode", "its table", input, tessora_model::Base32Decode(input), expected.base32Decoded);
}

void CheckBase64EncodeKernel(const Case& c, KernelSet set, const char* alphabet, bool pad,
                             const unsigned char* in, const std::string& expected) {
    const std::size_t length = c.input.size();
    const Base64Symbols symbols = tessora::SymbolsOfAlphabet(alphabet);
    const std::size_t room = length / 3 * 4;
    ExactBlock bulk(room);
    const std::size_t consumed = tessora::Base64KernelsFor(set, symbols).encode(in, length, bulk.chars(), symbols);
    ExpectKernelContract(c, length, consumed, 3, consumed / 3 * 4, room);
    ExpectSame(c, expected,
               bulk.Prefix(consumed / 3 * 4) +
                   Base64EncodedByReference(in + consumed, length - consumed, alphabet, pad));
}

void CheckBase64DecodeKernel(const Case& c, KernelSet set, const DecodeTable& table, const unsigned char* in,
                             const std::string& expected) {
    const std::size_t length = c.input.size();
    const Base64Symbols symbols = tessora::SymbolsOfTable(table);
    const std::size_t room = length / 4 * 3;
    ExactBlock bulk(room);
    std::size_t written = kWrittenBefore;
    const std::size_t consumed =
        tessora::Base64KernelsFor(set, symbols).decode(in, length, bulk.chars(), &written, symbols);
    const std::size_t produced = written - kWrittenBefore;
    ExpectKernelContract(c, length, consumed, 4, produced, room);
    ExpectSame(c, expected, bulk.Prefix(produced) + Base64DecodedByReference(in + consumed, length - consumed, table));
}

void CheckBase32EncodeKernel(const Case& c, KernelSet set, bool omitPadding, const unsigned char* in,
                             const std::string& expected) {
    const std::size_t length = c.input.size();
    const std::size_t room = length / 5 * 8;
    ExactBlock bulk(room);
    const std::size_t consumed =
        tessora::Base32KernelsFor(set).encode(in, length, bulk.chars(), tessora::kBase32Symbols);
    ExpectKernelContract(c, length, consumed, 5, consumed / 5 * 8, room);
    ExpectSame(c, expected,
               bulk.Prefix(consumed / 5 * 8) + Base32EncodedByReference(in + consumed, length - consumed, omitPadding));
}

void CheckBase32DecodeKernel(const Case& c, KernelSet set, const unsigned char* in,
                             const std::string& expected) {
    const std::size_t length = c.input.size();
    const std::size_t room = length / 8 * 5;
    ExactBlock bulk(room);
    std::size_t written = kWrittenBefore;
    const std::size_t consumed =
        tessora::Base32KernelsFor(set).decode(in, length, bulk.chars(), &written, tessora::kBase32Symbols);
    const std::size_t produced = written - kWrittenBefore;
    ExpectKernelContract(c, length, consumed, 8, produced, room);
    ExpectSame(c, expected, bulk.Prefix(produced) + Base32DecodedByReference(in + consumed, length - consumed));
}

// `in` holds the input at the placement under test.
void CheckKernels(KernelSet set, const unsigned char* in, const std::string& input, const Expected& expected) {
    // A vector kernel may only be handed symbols with the standard letters;
    // the codecs give the others to the scalar kernels.
    for (std::size_t a = 0; a < kAlphabetCount; ++a) {
        const Base64Alphabet& alphabet = kBase64Alphabets[a];
        if (tessora::SymbolsOfAlphabet(alphabet.characters).standardLetters) {
            CheckBase64EncodeKernel({tessora::KernelSetName(set), "Base64 encode kernel, padded", alphabet.name, input}, set,
                                    alphabet.characters, true, in, expected.base64Padded[a]);
            CheckBase64EncodeKernel({tessora::KernelSetName(set), "Base64 encode kernel, unpadded", alphabet.name, input}, set,
                                    alphabet.characters, false, in, expected.base64Unpadded[a]);
        }
        if (tessora::SymbolsOfTable(*alphabet.table).standardLetters) {
            CheckBase64DecodeKernel({tessora::KernelSetName(set), "Base64 decode kernel", alphabet.name, input}, set, *alphabet.table,
                                    in, expected.base64Decoded[a]);
        }
    }
    CheckBase32EncodeKernel({tessora::KernelSetName(set), "Base32 encode kernel", "padded", input}, set, false, in,
                            expected.base32Padded);
    CheckBase32EncodeKernel({tessora::KernelSetName(set), "Base32 encode kernel", "unpadded", input}, set, true, in,
                            expected.base32Unpadded);
    CheckBase32DecodeKernel({tessora::KernelSetName(set), "Base32 decode kernel", "its table", input}, set, in, expected.base32Decoded);
}

using tessora_test::BytesOf;
using tessora_test::TextOf;

void CheckCodec(const Case& c, const std::string& expected, const Text& actual) {
    if (!actual.IsValid()) Fail(c, "result is in the out-of-memory state", expected, std::string());
    if (actual.Terminated()[actual.size()] != '\0') {
        Fail(c, "result has no zero element after its last character", expected, std::string());
    }
    ExpectSame(c, expected, actual.empty() ? std::string() : std::string(actual.data(), actual.size()));
}

// With `set` pinned. The expectations come from the reference loops alone,
// so the reference set is checked too, for the codecs' own split of the
// work and the size of their output blocks.
void CheckCodecs(KernelSet set, const std::string& input, const Expected& expected) {
    if (!tessora::PinKernelSet(set)) std::abort();
    const ByteSequence bytes = BytesOf(input);
    const Text text = TextOf(input);
    const auto check = [&](const char* operation, const char* variant, const std::string& wanted, const Text& actual) {
        CheckCodec({tessora::KernelSetName(set), operation, variant, input}, wanted, actual);
    };

    for (std::size_t a = 0; a < kAlphabetCount; ++a) {
        const Base64Alphabet& alphabet = kBase64Alphabets[a];
        check("Base64EncodeWith, padded", alphabet.name, expected.base64Padded[a],
              tessora::Base64EncodeWith(bytes, alphabet.characters, true));
        check("Base64EncodeWith, unpadded", alphabet.name, expected.base64Unpadded[a],
              tessora::Base64EncodeWith(bytes, alphabet.characters, false));
        check("Base64DecodeWith", alphabet.name, expected.base64Decoded[a],
              tessora::Base64DecodeWith(bytes, *alphabet.table));
    }
    // The library's own variants are the first two alphabets.
    check("Base64Encode", "ByteSequence", expected.base64Padded[0], tessora::Base64Encode(bytes));
    check("Base64Encode", "Text", expected.base64Padded[0], tessora::Base64Encode(text));
    check("Base64Decode", "ByteSequence", expected.base64Decoded[0], tessora::Base64Decode(bytes));
    check("Base64Decode", "Text", expected.base64Decoded[0], tessora::Base64Decode(text));
    check("Base64UrlEncode", "ByteSequence", expected.base64Unpadded[1], tessora::Base64UrlEncode(bytes));
    check("Base64UrlEncode", "Text", expected.base64Unpadded[1], tessora::Base64UrlEncode(text));
    check("Base64UrlDecode", "ByteSequence", expected.base64Decoded[1], tessora::Base64UrlDecode(bytes));
    check("Base64UrlDecode", "Text", expected.base64Decoded[1], tessora::Base64UrlDecode(text));
    check("Base32Encode, padded", "ByteSequence", expected.base32Padded, tessora::Base32Encode(bytes, false));
    check("Base32Encode, unpadded", "ByteSequence", expected.base32Unpadded, tessora::Base32Encode(bytes, true));
    check("Base32Encode, padded", "Text", expected.base32Padded, tessora::Base32Encode(text, false));
    check("Base32Encode, unpadded", "Text", expected.base32Unpadded, tessora::Base32Encode(text, true));
    check("Base32Decode", "ByteSequence", expected.base32Decoded, tessora::Base32Decode(bytes));
    check("Base32Decode", "Text", expected.base32Decoded, tessora::Base32Decode(text));
}

// Asked once: each question is a CPUID, which a virtual machine may trap.
const std::vector<KernelSet>& SupportedKernelSets() {
    static const std::vector<KernelSet> supported = [] {
        std::vector<KernelSet> found;
        for (std::size_t i = 0; i < tessora::kKernelSetCount; ++i) {
            if (tessora::IsSupported(tessora::KernelSetAt(i))) found.push_back(tessora::KernelSetAt(i));
        }
        return found;
    }();
    return supported;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
    const Expected expected = ExpectedOf(input);
    CheckReferenceAgainstModel(input, expected);

    // Once where malloc aligns the start, once misaligned by an amount that
    // varies with the length; the end of the input is the end of the block
    // both times.
    const std::size_t offsets[] = {0, 1 + size % 63};
    for (std::size_t offset : offsets) {
        ExactBlock block(offset + size);
        if (size != 0) std::memcpy(block.data() + offset, data, size);
        for (KernelSet set : SupportedKernelSets()) {
            // Its kernels convert nothing: the check would only run the
            // reference loops against themselves.
            if (tessora::RunsBulkKernels(set)) CheckKernels(set, block.data() + offset, input, expected);
        }
    }
    for (KernelSet set : SupportedKernelSets()) CheckCodecs(set, input, expected);
    return 0;
}
