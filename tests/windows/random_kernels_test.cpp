// A randomised differential run of the bulk kernels, for a bounded time, in
// the programs that run under Wine: the 32-bit build is where msvcrt's
// malloc aligns blocks to 8 bytes only and where the kernels are compiled
// for i686, and neither the fuzzers nor the sanitizer suites ever see that
// code. Each iteration takes one codec direction, a random length (most
// short, many just around the kernels' block multiples, some up to 1 MiB)
// and a random input (bytes, or decoder text of every kind the lenient
// decoders accept), placed in an exact-size heap block, at an odd offset at
// the end of one, or flush against a guard page, and then:
//   - every kernel set the processor supports converts it into an output
//     block of exactly the size the kernel contract allows, itself placed
//     exactly, between checked margins, or flush against a guard page; the
//     kernel must keep the contract (whole groups consumed, less than its
//     widest round of a long input left over, *written only added to,
//     nothing written outside its room) and its output, finished
//     by the reference loop, must be the reference loop's output byte for
//     byte;
//   - every codec operation of that direction, with each set pinned in
//     turn, must give what the independent bit-string model gives.
// A read or write past either end of a guarded buffer faults; the crash
// report then names the case and how to run it again.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "base32/base32.h"
#include "base32/base32_kernels.h"
#include "base32/base32_reference.h"
#include "base64/base64.h"
#include "base64/base64_kernels.h"
#include "base64/base64_reference.h"
#include "base64/base64_symbols.h"
#include "base32/base32_dispatch.h"
#include "base64/base64_dispatch.h"
#include "common/kernel_sets.h"
#include "common/owned_array.h"
#include "support/bit_string_model.h"
#include "windows/random_run.h"
#include "support/owned_copies.h"
#include "support/reference_outputs.h"

namespace tessora_test {
namespace {

using tessora::ByteSequence;
using tessora::KernelSet;
using tessora::Text;
using tessora_random::Placement;
using tessora_random::PlacedBuffer;
using tessora_random::Random;

// About a minute per program with Wine's start-up, on a CI machine with two
// cores that runs the rest of the suite beside it.
constexpr double kDefaultSeconds = 45;
constexpr const char* kProgram = "tessora_random_kernel_tests";

// The widest round of any kernel (Base32 encoding in AVX2, 4 x 20 bytes).
// A kernel that leaves that much of a longer input to the reference loop
// would have the rounds it skipped go unchecked.
constexpr std::size_t kWidestRound = 80;

enum class Codec { kBase64, kBase64Url, kBase32 };

struct Direction {
    const char* name;
    Codec codec;
    bool encode;
    std::size_t groupIn;   // input units per group
    std::size_t groupOut;  // output units per group
};

const Direction kDirections[] = {
    {"Base64 encode, standard alphabet", Codec::kBase64, true, 3, 4},
    {"Base64 decode, standard alphabet", Codec::kBase64, false, 4, 3},
    {"Base64 encode, URL-safe alphabet", Codec::kBase64Url, true, 3, 4},
    {"Base64 decode, URL-safe alphabet", Codec::kBase64Url, false, 4, 3},
    {"Base32 encode", Codec::kBase32, true, 5, 8},
    {"Base32 decode", Codec::kBase32, false, 8, 5},
};
constexpr std::size_t kDirectionCount = sizeof kDirections / sizeof kDirections[0];

const char* AlphabetOf(Codec codec) {
    switch (codec) {
        case Codec::kBase64:
            return tessora::kBase64Alphabet;
        case Codec::kBase64Url:
            return tessora::kBase64UrlAlphabet;
        case Codec::kBase32:
            break;
    }
    return tessora::kBase32Alphabet;
}

const tessora::DecodeTable& Base64TableOf(Codec codec) {
    return codec == Codec::kBase64Url ? tessora::Base64UrlDecodeTable : tessora::Base64DecodeTable;
}

// Characters that other codecs or variants know and this decoder must count
// as zero.
tessora_random::TextShape ShapeOf(Codec codec) {
    switch (codec) {
        case Codec::kBase64:
            return {tessora::kBase64Alphabet, 4, "-_"};
        case Codec::kBase64Url:
            return {tessora::kBase64UrlAlphabet, 4, "+/"};
        case Codec::kBase32:
            break;
    }
    return {tessora::kBase32Alphabet, 8, "abcdefghijklmnopqrstuvwxyz01890189+/-_"};
}

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The reference loop over the whole of `length` units at `in`: padded
// encodings, every decoded byte.
std::string ByReference(const Direction& direction, const unsigned char* in, std::size_t length) {
    if (direction.codec == Codec::kBase32) {
        return direction.encode ? Base32EncodedByReference(in, length, false) : Base32DecodedByReference(in, length);
    }
    return direction.encode ? Base64EncodedByReference(in, length, AlphabetOf(direction.codec), true)
                            : Base64DecodedByReference(in, length, Base64TableOf(direction.codec));
}

struct KernelOutcome {
    std::size_t consumed = 0;
    std::size_t produced = 0;
    bool loweredWritten = false;
};

// The kernels add what they wrote to *written; starting it at a value that
// is not zero shows one that stores instead of adding.
KernelOutcome RunKernel(KernelSet set, const Direction& direction, const unsigned char* in,
                        std::size_t length, char* out, std::size_t writtenBefore) {
    KernelOutcome outcome;
    std::size_t written = writtenBefore;
    switch (direction.codec) {
        case Codec::kBase64:
        case Codec::kBase64Url:
            if (direction.encode) {
                const tessora::Base64Symbols symbols = tessora::SymbolsOfAlphabet(AlphabetOf(direction.codec));
                outcome.consumed = tessora::Base64KernelsFor(set, symbols).encode(in, length, out, symbols);
                outcome.produced = outcome.consumed / 3 * 4;
                return outcome;
            }
            {
                const tessora::Base64Symbols symbols = tessora::SymbolsOfTable(Base64TableOf(direction.codec));
                outcome.consumed = tessora::Base64KernelsFor(set, symbols).decode(in, length, out, &written, symbols);
            }
            break;
        case Codec::kBase32:
            if (direction.encode) {
                outcome.consumed = tessora::Base32KernelsFor(set).encode(in, length, out, tessora::kBase32Symbols);
                outcome.produced = outcome.consumed / 5 * 8;
                return outcome;
            }
            outcome.consumed =
                tessora::Base32KernelsFor(set).decode(in, length, out, &written, tessora::kBase32Symbols);
            break;
    }
    outcome.loweredWritten = written < writtenBefore;
    outcome.produced = written - writtenBefore;
    return outcome;
}

// Where a kernel's output block lies. Between margins it sits at an offset
// into a heap block, with checked bytes on both sides: the C heap has no
// guard of its own, so a stray write past the end would go unseen there.
enum class OutputPlacement { kHeap, kBetweenMargins, kBeforeGuard, kAfterGuard };
constexpr std::size_t kMarginAfter = 64;

const char* OutputPlacementName(OutputPlacement placement) {
    switch (placement) {
        case OutputPlacement::kHeap:
            return "in an exact heap block";
        case OutputPlacement::kBetweenMargins:
            return "in a heap block between checked margins";
        case OutputPlacement::kBeforeGuard:
            return "right before a guard page";
        case OutputPlacement::kAfterGuard:
            return "right after a guard page";
    }
    return "?";
}

class OutputBlock {
public:
    OutputBlock(OutputPlacement placement, std::size_t marginBefore, std::size_t room, unsigned char fill,
                const tessora_random::GuardedArena& arena)
        : placement_(placement), room_(room), marginBefore_(marginBefore), fill_(fill) {
        switch (placement) {
            case OutputPlacement::kHeap:
                block_ = static_cast<unsigned char*>(std::malloc(room == 0 ? 1 : room));
                out_ = block_;
                break;
            case OutputPlacement::kBetweenMargins:
                block_ = static_cast<unsigned char*>(std::malloc(marginBefore + room + kMarginAfter));
                out_ = block_ == nullptr ? nullptr : block_ + marginBefore;
                if (block_ != nullptr) std::memset(block_, MarginByte(), marginBefore + room + kMarginAfter);
                break;
            case OutputPlacement::kBeforeGuard:
                out_ = arena.AtEnd(room);
                break;
            case OutputPlacement::kAfterGuard:
                out_ = arena.AtStart();
                break;
        }
        if (out_ == nullptr) {
            std::cerr << "out of memory for an output block of " << room << " bytes\n";
            std::abort();
        }
        if (block_ != nullptr) tessora_random::NoteHeapAddress(reinterpret_cast<std::uintptr_t>(block_));
        // Whatever the last set wrote here must not pass for this one's output.
        if (room != 0) std::memset(out_, fill, room);
    }
    ~OutputBlock() { std::free(block_); }
    OutputBlock(const OutputBlock&) = delete;
    OutputBlock& operator=(const OutputBlock&) = delete;

    char* chars() const { return reinterpret_cast<char*>(out_); }

    // Empty when both margins hold what they were filled with.
    std::string DamagedMargin() const {
        if (placement_ != OutputPlacement::kBetweenMargins) return std::string();
        for (std::size_t i = 0; i < marginBefore_; ++i) {
            if (block_[i] != MarginByte()) return "wrote " + std::to_string(marginBefore_ - i) + " bytes before its output";
        }
        for (std::size_t i = kMarginAfter; i-- > 0;) {
            if (out_[room_ + i] != MarginByte()) {
                return "wrote " + std::to_string(i + 1) + " bytes past the " + std::to_string(room_) +
                       " its input allows";
            }
        }
        return std::string();
    }

    std::string Describe() const {
        std::string text = std::to_string(room_) + " bytes " + OutputPlacementName(placement_);
        if (placement_ == OutputPlacement::kBetweenMargins) text += " (" + std::to_string(marginBefore_) + " before)";
        return text + " (address mod 64 = " + std::to_string(reinterpret_cast<std::uintptr_t>(out_) % 64) + ")";
    }

private:
    unsigned char MarginByte() const { return static_cast<unsigned char>(fill_ ^ 0x5A); }

    OutputPlacement placement_;
    std::size_t room_;
    std::size_t marginBefore_;
    unsigned char fill_;
    unsigned char* block_ = nullptr;
    unsigned char* out_ = nullptr;
};

struct Stats {
    std::uint64_t perDirection[kDirectionCount] = {};
    std::uint64_t kernelCalls = 0;
    std::uint64_t codecCalls = 0;
    std::uint64_t inputBytes = 0;
    std::uint64_t largeInputs = 0;  // kLargeLength and more
    std::size_t longest = 0;
};

struct RunContext {
    const tessora_random::RunSettings& settings;
    const std::vector<KernelSet>& sets;
    const tessora_random::GuardedArena& inputArena;
    const tessora_random::GuardedArena& outputArena;
    Stats& stats;
};

using tessora_test::BytesOf;
using tessora_test::TextOf;

std::string ContentOf(const Text& text) {
    return text.empty() ? std::string() : std::string(text.data(), text.size());
}

// One codec operation and what the model says it must return.
struct CodecCheck {
    const char* operation;
    const std::string* expected;
    Text (*call)(const ByteSequence& bytes, const Text& text);
};

// The operations of one direction, in a table so that each set runs the same.
std::vector<CodecCheck> CodecChecksOf(const Direction& direction, const std::string& input, std::string models[2]) {
    using tessora_model::kStandardAlphabet;
    using tessora_model::kUrlSafeAlphabet;
    std::vector<CodecCheck> checks;
    if (direction.encode) {
        switch (direction.codec) {
            case Codec::kBase64:
                models[0] = tessora_model::Base64(input, kStandardAlphabet, true);
                models[1] = tessora_model::Base64(input, kStandardAlphabet, false);
                checks.push_back({"Base64Encode(ByteSequence)", &models[0],
                                  [](const ByteSequence& b, const Text&) { return tessora::Base64Encode(b); }});
                checks.push_back({"Base64Encode(Text)", &models[0],
                                  [](const ByteSequence&, const Text& t) { return tessora::Base64Encode(t); }});
                checks.push_back({"Base64EncodeWith(standard alphabet, unpadded)", &models[1],
                                  [](const ByteSequence& b, const Text&) {
                                      return tessora::Base64EncodeWith(b, tessora::kBase64Alphabet, false);
                                  }});
                break;
            case Codec::kBase64Url:
                models[0] = tessora_model::Base64(input, kUrlSafeAlphabet, false);
                models[1] = tessora_model::Base64(input, kUrlSafeAlphabet, true);
                checks.push_back({"Base64UrlEncode(ByteSequence)", &models[0],
                                  [](const ByteSequence& b, const Text&) { return tessora::Base64UrlEncode(b); }});
                checks.push_back({"Base64UrlEncode(Text)", &models[0],
                                  [](const ByteSequence&, const Text& t) { return tessora::Base64UrlEncode(t); }});
                checks.push_back({"Base64EncodeWith(URL-safe alphabet, padded)", &models[1],
                                  [](const ByteSequence& b, const Text&) {
                                      return tessora::Base64EncodeWith(b, tessora::kBase64UrlAlphabet, true);
                                  }});
                break;
            case Codec::kBase32:
                models[0] = tessora_model::Base32(input, true);
                models[1] = tessora_model::Base32(input, false);
                checks.push_back({"Base32Encode(ByteSequence, padded)", &models[0],
                                  [](const ByteSequence& b, const Text&) { return tessora::Base32Encode(b, false); }});
                checks.push_back({"Base32Encode(Text, padded)", &models[0],
                                  [](const ByteSequence&, const Text& t) { return tessora::Base32Encode(t, false); }});
                checks.push_back({"Base32Encode(ByteSequence, unpadded)", &models[1],
                                  [](const ByteSequence& b, const Text&) { return tessora::Base32Encode(b, true); }});
                checks.push_back({"Base32Encode(Text, unpadded)", &models[1],
                                  [](const ByteSequence&, const Text& t) { return tessora::Base32Encode(t, true); }});
                break;
        }
        return checks;
    }
    switch (direction.codec) {
        case Codec::kBase64:
            models[0] = tessora_model::Base64Decode(input, kStandardAlphabet);
            checks.push_back({"Base64Decode(ByteSequence)", &models[0],
                              [](const ByteSequence& b, const Text&) { return tessora::Base64Decode(b); }});
            checks.push_back({"Base64Decode(Text)", &models[0],
                              [](const ByteSequence&, const Text& t) { return tessora::Base64Decode(t); }});
            checks.push_back({"Base64DecodeWith(standard table)", &models[0], [](const ByteSequence& b, const Text&) {
                                  return tessora::Base64DecodeWith(b, tessora::Base64DecodeTable);
                              }});
            break;
        case Codec::kBase64Url:
            models[0] = tessora_model::Base64Decode(input, kUrlSafeAlphabet);
            checks.push_back({"Base64UrlDecode(ByteSequence)", &models[0],
                              [](const ByteSequence& b, const Text&) { return tessora::Base64UrlDecode(b); }});
            checks.push_back({"Base64UrlDecode(Text)", &models[0],
                              [](const ByteSequence&, const Text& t) { return tessora::Base64UrlDecode(t); }});
            checks.push_back({"Base64DecodeWith(URL-safe table)", &models[0], [](const ByteSequence& b, const Text&) {
                                  return tessora::Base64DecodeWith(b, tessora::Base64UrlDecodeTable);
                              }});
            break;
        case Codec::kBase32:
            models[0] = tessora_model::Base32Decode(input);
            checks.push_back({"Base32Decode(ByteSequence)", &models[0],
                              [](const ByteSequence& b, const Text&) { return tessora::Base32Decode(b); }});
            checks.push_back({"Base32Decode(Text)", &models[0],
                              [](const ByteSequence&, const Text& t) { return tessora::Base32Decode(t); }});
            break;
    }
    return checks;
}

// Returns false, having reported the failure, at the first thing wrong.
bool RunIteration(const RunContext& run, std::uint64_t iteration) {
    Random random(run.settings.seed, iteration);
    const Direction& direction = kDirections[iteration % kDirectionCount];
    const std::size_t length = tessora_random::PickLength(random);
    const char* kind = "random bytes";
    const std::string input = direction.encode
                                  ? tessora_random::RandomBytes(random, length, false)
                                  : tessora_random::RandomText(random, length, ShapeOf(direction.codec), false, &kind);
    std::size_t inputOffset = 0;
    const Placement inputPlacement = tessora_random::PickPlacement(random, inputOffset);
    const PlacedBuffer in(inputPlacement, inputOffset, input, run.inputArena);
    const OutputPlacement outputPlacement = static_cast<OutputPlacement>(random.Below(4));
    const std::size_t marginBefore = random.Between(1, 32);
    const std::size_t writtenBefore = static_cast<std::size_t>(random.Next() >> 40);

    ++run.stats.perDirection[iteration % kDirectionCount];
    run.stats.inputBytes += length;
    if (length >= tessora_random::kLargeLength) ++run.stats.largeInputs;
    if (length > run.stats.longest) run.stats.longest = length;

    const std::string replay = tessora_random::ReplayHint(run.settings, iteration) + " " + kProgram;
    const auto where = [&](const char* setName, const std::string& output) {
        return std::string(direction.name) + ", kernel set " + setName + ", iteration " + std::to_string(iteration) +
               ": " + kind + ", input " + in.Describe() + (output.empty() ? "" : ", output " + output) +
               "\n  replay: " + replay;
    };

    const std::string expected = ByReference(direction, Bytes(input), length);
    const std::size_t room = length / direction.groupIn * direction.groupOut;
    for (KernelSet set : run.sets) {
        // The reference set has no bulk kernel; the codec checks below cover it.
        if (!tessora::RunsBulkKernels(set)) continue;
        const OutputBlock out(outputPlacement, marginBefore, room, random.Byte(), run.outputArena);
        tessora_random::SetCrashContext(where(tessora::KernelSetName(set), out.Describe()));
        const KernelOutcome outcome = RunKernel(set, direction, in.data(), length, out.chars(), writtenBefore);
        ++run.stats.kernelCalls;

        std::string problem;
        if (outcome.consumed > length || outcome.consumed % direction.groupIn != 0) {
            problem = "consumed " + std::to_string(outcome.consumed) + " of " + std::to_string(length) +
                      ", not whole groups of " + std::to_string(direction.groupIn) + " within its input";
        } else if (outcome.loweredWritten) {
            problem = "lowered *written below the " + std::to_string(writtenBefore) + " it was called with";
        } else if (outcome.produced > room) {
            problem = "reports " + std::to_string(outcome.produced) + " bytes written into room for " +
                      std::to_string(room);
        } else if (length >= 128 && length - outcome.consumed >= kWidestRound) {
            problem = "left " + std::to_string(length - outcome.consumed) + " of " + std::to_string(length) +
                      " to the reference loop";
        } else {
            problem = out.DamagedMargin();
        }
        if (!problem.empty()) {
            ADD_FAILURE() << "the kernel " << problem << "\n  " << where(tessora::KernelSetName(set), out.Describe());
            return false;
        }
        const std::string actual = std::string(out.chars(), outcome.produced) +
                                   ByReference(direction, in.data() + outcome.consumed, length - outcome.consumed);
        if (actual != expected) {
            ADD_FAILURE() << "the kernel's output (consumed " << outcome.consumed << ", wrote " << outcome.produced
                          << "), finished by the reference loop, differs from the reference loop's\n  "
                          << tessora_random::DescribeDifference(expected, actual) << "\n  "
                          << where(tessora::KernelSetName(set), out.Describe());
            return false;
        }
    }
    if (length != 0 && std::memcmp(in.data(), input.data(), length) != 0) {
        ADD_FAILURE() << "a kernel wrote to its input\n  " << where("(any)", std::string());
        return false;
    }

    // The codecs with each set pinned, against the model.
    std::string models[2];
    const std::vector<CodecCheck> checks = CodecChecksOf(direction, input, models);
    const ByteSequence bytes = BytesOf(input);
    const Text text = TextOf(input);
    for (KernelSet set : run.sets) {
        if (!tessora::PinKernelSet(set)) {
            ADD_FAILURE() << "cannot pin the kernel set " << tessora::KernelSetName(set)
                          << ", which the processor supports";
            return false;
        }
        for (const CodecCheck& check : checks) {
            tessora_random::SetCrashContext(std::string(check.operation) + " against the model, " +
                                            where(tessora::KernelSetName(set), std::string()));
            const Text result = check.call(bytes, text);
            ++run.stats.codecCalls;
            std::string problem;
            if (!result.IsValid()) {
                problem = "reported running out of memory";
            } else if (result.Terminated()[result.size()] != '\0') {
                problem = "returned a result with no zero element after it";
            } else if (ContentOf(result) != *check.expected) {
                problem = "differs from the model\n  " + tessora_random::DescribeDifference(*check.expected,
                                                                                            ContentOf(result));
            }
            if (!problem.empty()) {
                ADD_FAILURE() << check.operation << " " << problem << "\n  " << where(tessora::KernelSetName(set), std::string());
                return false;
            }
        }
    }
    tessora::UnpinKernelSet();
    return true;
}

TEST(RandomKernelRun, EveryKernelSetMatchesTheReferenceLoopsAndTheModel) {
    const tessora_random::RunSettings settings = tessora_random::SettingsFromEnvironment(kDefaultSeconds);
    tessora_random::InstallCrashReport();
    // Flushed now: a fault ends the process with whatever stdout still holds.
    std::cout << kProgram << ": " << tessora_random::DescribeSettings(settings) << std::endl;

    std::vector<KernelSet> sets;
    std::string supported, skipped;
    for (std::size_t i = 0; i < tessora::kKernelSetCount; ++i) {
        const KernelSet set = tessora::KernelSetAt(i);
        const bool runs = tessora::IsSupported(set);
        std::string& list = runs ? supported : skipped;
        list += std::string(list.empty() ? "" : " ") + tessora::KernelSetName(set);
        if (runs) sets.push_back(set);
    }
    std::cout << "kernel sets run: " << supported << "\n";
    if (!skipped.empty()) std::cout << "kernel sets skipped, this processor lacks them: " << skipped << "\n";
    std::cout.flush();
    ASSERT_FALSE(sets.empty());

    const tessora_random::GuardedArena inputArena(tessora_random::kHugeLength);
    // Base32 makes 8 characters of 5 bytes, the most output of any direction.
    const tessora_random::GuardedArena outputArena(tessora_random::kHugeLength / 5 * 8 + 8);
    Stats stats;
    const RunContext run{settings, sets, inputArena, outputArena, stats};
    tessora_random::Budget budget(settings);
    std::uint64_t iteration = 0;
    bool passed = true;
    while (passed && budget.Next(iteration)) passed = RunIteration(run, iteration);
    tessora::UnpinKernelSet();
    tessora_random::SetCrashContext("after the last case");

    std::cout << kProgram << ": " << budget.done() << " iterations in " << budget.ElapsedSeconds() << " s, "
              << stats.kernelCalls << " kernel calls, " << stats.codecCalls << " codec calls, " << stats.inputBytes
              << " input bytes, longest input " << stats.longest << " bytes, " << stats.largeInputs
              << " inputs of 64 KiB or more; C-heap blocks seen aligned to " << tessora_random::HeapAlignmentSeen()
              << " bytes\n";
    for (std::size_t d = 0; d < kDirectionCount; ++d) {
        std::cout << "  " << kDirections[d].name << ": " << stats.perDirection[d] << " iterations\n";
    }
    RecordProperty("iterations", std::to_string(budget.done()));
}

}  // namespace
}  // namespace tessora_test
