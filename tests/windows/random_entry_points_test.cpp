// A randomised run, for a bounded time, of the four functions that the
// shipped library exports, loaded the way a host loads it, against the
// independent bit-string model. Each iteration calls one of them on a random
// argument (bytes without a zero for the encoders; for the decoders text of
// every kind, anything but a zero byte) placed in an exact-size heap block,
// at an odd offset at the end of one, or flush against a guard page; now and
// then the argument is the latest result of either buffer instead, as a host
// that chains calls passes it. Each call must return its buffer with exactly
// the model's result in it, every decoded byte counted, zero bytes included,
// and the terminating NUL after them; the pointer last handed out for the
// other buffer must still show that buffer's result; the argument must be as
// it was.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "support/bit_string_model.h"
#include "support/shipped_library.h"
#include "windows/random_run.h"

namespace tessora_test {
namespace {

using tessora_random::Placement;
using tessora_random::PlacedBuffer;
using tessora_random::Random;

// About a minute per program with Wine's start-up, on a CI machine with two
// cores that runs the rest of the suite beside it.
constexpr double kDefaultSeconds = 45;
constexpr const char* kProgram = "tessora_random_entry_point_tests";

enum BufferName { kEncodeBuffer, kDecodeBuffer };
const char* const kBufferNames[] = {"encode", "decode"};

std::string Base32DecodeModel(const std::string& text) { return tessora_model::Base32Decode(text); }
std::string Base32EncodeModel(const std::string& bytes) { return tessora_model::Base32(bytes, true); }
std::string Base64DecodeModel(const std::string& text) {
    return tessora_model::Base64Decode(text, tessora_model::kStandardAlphabet);
}
std::string Base64EncodeModel(const std::string& bytes) {
    return tessora_model::Base64(bytes, tessora_model::kStandardAlphabet, true);
}

struct Function {
    const char* name;
    EntryPoint EntryPoints::*entryPoint;
    BufferName buffer;
    std::string (*model)(const std::string& argument);
    tessora_random::TextShape shape;  // of a decoder's argument
};

const Function kFunctions[] = {
    {"GetBase32Decode", &EntryPoints::base32Decode, kDecodeBuffer, Base32DecodeModel,
     {tessora_model::kBase32Alphabet, 8, "abcdefghijklmnopqrstuvwxyz01890189+/-_"}},
    {"GetBase32Encode", &EntryPoints::base32Encode, kEncodeBuffer, Base32EncodeModel, {}},
    {"GetBase64Decode", &EntryPoints::base64Decode, kDecodeBuffer, Base64DecodeModel,
     {tessora_model::kStandardAlphabet, 4, "-_"}},
    {"GetBase64Encode", &EntryPoints::base64Encode, kEncodeBuffer, Base64EncodeModel, {}},
};
constexpr std::size_t kFunctionCount = sizeof kFunctions / sizeof kFunctions[0];

// What a buffer must hold, and the pointer last handed out for it.
struct BufferModel {
    bool known = false;
    std::string content;
    const char* pointer = nullptr;
};

struct Stats {
    std::uint64_t perFunction[kFunctionCount] = {};
    std::uint64_t perPlacement[tessora_random::kPlacementCount] = {};
    std::uint64_t chained = 0;  // arguments taken from a result buffer
    std::uint64_t argumentBytes = 0;
    std::uint64_t largeArguments = 0;
    std::size_t longest = 0;
};

// An argument of this length or less may be a result passed on; longer
// ones would soon turn every iteration into a huge one, since each encoding
// of an encoding grows.
constexpr std::size_t kLongestChainedArgument = tessora_random::kLargeLength;

class Session {
public:
    Session(const tessora_random::RunSettings& settings, const EntryPoints& entryPoints)
        : settings_(settings), entryPoints_(entryPoints), arena_(tessora_random::kHugeLength + 1) {}

    const Stats& stats() const { return stats_; }

    // Returns false, having reported the failure, at the first thing wrong.
    bool RunIteration(std::uint64_t iteration) {
        Random random(settings_.seed, iteration);
        const Function& function = kFunctions[iteration % kFunctionCount];
        const bool encoder = function.buffer == kEncodeBuffer;

        // Drawn whether used or not, so that the rest of the case does not
        // depend on the buffers' state.
        const bool chain = random.Percent(12);
        const BufferName source = static_cast<BufferName>(random.Below(2));
        const std::size_t length = tessora_random::PickLength(random);
        const char* kind = "random bytes without a zero";
        std::string fresh = encoder ? tessora_random::RandomBytes(random, length, true)
                                    : tessora_random::RandomText(random, length, function.shape, true, &kind);
        std::size_t offset = 0;
        const Placement placement = tessora_random::PickPlacement(random, offset);

        const BufferModel& chained = buffers_[source];
        const bool useResult =
            chain && chained.known && std::strlen(chained.pointer) <= kLongestChainedArgument;
        std::string argument;
        std::string placedWhere;
        const char* pointer = nullptr;
        std::unique_ptr<PlacedBuffer> placed;
        if (useResult) {
            argument = chained.pointer;
            pointer = chained.pointer;
            placedWhere = "the latest result of the " + std::string(kBufferNames[source]) + " buffer";
            kind = "a result passed on";
            ++stats_.chained;
        } else {
            argument = std::move(fresh);
            std::string terminated = argument;
            terminated.push_back('\0');
            placed.reset(new PlacedBuffer(placement, offset, terminated, arena_));
            pointer = reinterpret_cast<const char*>(placed->data());
            placedWhere = placed->Describe() + ", its NUL included";
            ++stats_.perPlacement[static_cast<int>(placement)];
        }
        ++stats_.perFunction[iteration % kFunctionCount];
        stats_.argumentBytes += argument.size();
        if (argument.size() >= tessora_random::kLargeLength) ++stats_.largeArguments;
        if (argument.size() > stats_.longest) stats_.longest = argument.size();

        const std::string where = std::string(function.name) + ", iteration " + std::to_string(iteration) + ": " +
                                  kind + ", argument of " + std::to_string(argument.size()) + " bytes (" +
                                  placedWhere + ")\n  replay: " +
                                  (useResult ? std::string()
                                             : tessora_random::ReplayHint(settings_, iteration) + " " + kProgram +
                                                   " (this call alone), or ") +
                                  tessora_random::ReplayUpToHint(settings_, iteration) + " " + kProgram +
                                  " (with the calls before it)";
        const std::string expected = function.model(argument);
        BufferModel& written = buffers_[function.buffer];
        const BufferModel& other = buffers_[function.buffer == kEncodeBuffer ? kDecodeBuffer : kEncodeBuffer];

        tessora_random::SetCrashContext(where);
        const char* const result = (entryPoints_.*function.entryPoint)(pointer);

        if (result == nullptr) {
            ADD_FAILURE() << "returned a null pointer\n  " << where;
            return false;
        }
        if (std::memcmp(result, expected.data(), expected.size()) != 0) {
            // Only as far as the expected result: whatever the library
            // returned holds at least what it got right before the difference.
            ADD_FAILURE() << "returned other content than the model's\n  "
                          << tessora_random::DescribeDifference(expected, std::string(result, expected.size()))
                          << "\n  " << where;
            return false;
        }
        if (result[expected.size()] != '\0') {
            ADD_FAILURE() << "returned " << expected.size() << " right bytes with no NUL after them\n  " << where;
            return false;
        }
        if (other.known && (std::memcmp(other.pointer, other.content.data(), other.content.size()) != 0 ||
                            other.pointer[other.content.size()] != '\0')) {
            ADD_FAILURE() << "changed what the last pointer handed out for the "
                          << kBufferNames[function.buffer == kEncodeBuffer ? kDecodeBuffer : kEncodeBuffer]
                          << " buffer shows\n  "
                          << tessora_random::DescribeDifference(other.content,
                                                                std::string(other.pointer, other.content.size()))
                          << "\n  " << where;
            return false;
        }
        if (placed && std::memcmp(placed->data(), argument.c_str(), argument.size() + 1) != 0) {
            ADD_FAILURE() << "wrote to its argument\n  " << where;
            return false;
        }
        written.known = true;
        written.content = expected;
        written.pointer = result;
        return true;
    }

private:
    const tessora_random::RunSettings& settings_;
    const EntryPoints& entryPoints_;
    const tessora_random::GuardedArena arena_;
    BufferModel buffers_[2];
    Stats stats_;
};

TEST(RandomEntryPointRun, TheFourFunctionsMatchTheModel) {
    const tessora_random::RunSettings settings = tessora_random::SettingsFromEnvironment(kDefaultSeconds);
    tessora_random::InstallCrashReport();
    // Flushed now: a fault ends the process with whatever stdout still holds.
    std::cout << kProgram << ": " << tessora_random::DescribeSettings(settings) << std::endl;

    void* module = LoadShippedLibrary();
    ASSERT_NE(module, nullptr) << "cannot load the shipped library";
    const EntryPoints entryPoints = ResolveEntryPoints(module);
    ASSERT_NE(entryPoints.base64Encode, nullptr) << "the shipped library lacks one of the four functions";

    {
        Session session(settings, entryPoints);
        tessora_random::Budget budget(settings);
        std::uint64_t iteration = 0;
        bool passed = true;
        while (passed && budget.Next(iteration)) passed = session.RunIteration(iteration);
        tessora_random::SetCrashContext("after the last case");

        const Stats& stats = session.stats();
        std::cout << kProgram << ": " << budget.done() << " iterations in " << budget.ElapsedSeconds() << " s, "
                  << stats.argumentBytes << " argument bytes, longest argument " << stats.longest << " bytes, "
                  << stats.largeArguments << " arguments of 64 KiB or more, " << stats.chained
                  << " results passed on; C-heap blocks seen aligned to " << tessora_random::HeapAlignmentSeen()
                  << " bytes\n";
        for (std::size_t f = 0; f < kFunctionCount; ++f) {
            std::cout << "  " << kFunctions[f].name << ": " << stats.perFunction[f] << " calls\n";
        }
        for (int p = 0; p < tessora_random::kPlacementCount; ++p) {
            std::cout << "  arguments placed " << tessora_random::PlacementName(static_cast<Placement>(p)) << ": "
                      << stats.perPlacement[p] << "\n";
        }
        RecordProperty("iterations", std::to_string(budget.done()));
    }
    UnloadShippedLibrary(module);
}

}  // namespace
}  // namespace tessora_test
