// What the two randomised runs of the Windows suites share: the run's seed
// and time budget, a generator that gives the same case for the same seed
// and iteration on either DLL's build, lengths drawn where the kernels'
// edges lie, decoder text of every kind the lenient decoders meet, buffers
// placed where a wrong alignment assumption or an access past either end
// shows, and a report of the case in hand should the process die of a fault.
//
// The environment steers a run:
//   TESSORA_RANDOM_SEED        the seed (decimal, or hex with 0x); else one from the clock
//   TESSORA_RANDOM_SECONDS     the time budget in seconds; else the program's default
//   TESSORA_RANDOM_ITERATIONS  a fixed number of iterations instead of the time budget
//   TESSORA_RANDOM_ITERATION   this iteration alone, to replay a failure
// Every iteration draws its case from the seed and its own number only, so
// a failure reported as "iteration N" comes back with those two values.
#ifndef TESSORA_TESTS_WINDOWS_RANDOM_RUN_H
#define TESSORA_TESTS_WINDOWS_RANDOM_RUN_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tessora_random {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * 1024;
// Most inputs stay below this; a few go up to kHugeLength.
constexpr std::size_t kLargeLength = 64 * kKiB;
constexpr std::size_t kHugeLength = kMiB;

struct RunSettings {
    std::uint64_t seed = 0;
    bool seedFromClock = false;
    double seconds = 0;
    std::uint64_t fixedIterations = 0;  // 0: run by time
    bool replay = false;                // run only `replayIteration`
    std::uint64_t replayIteration = 0;
};

// Exits the process, saying why, on a value it cannot read: a typo in a
// replay must not pass as a run of some other case.
RunSettings SettingsFromEnvironment(double defaultSeconds);

// The settings that replay `iteration` of this run alone.
std::string ReplayHint(const RunSettings& settings, std::uint64_t iteration);
// The settings that replay the run up to `iteration`, for a case that
// depends on what the iterations before it left behind.
std::string ReplayUpToHint(const RunSettings& settings, std::uint64_t iteration);

// A short line on how the run is bounded, for the log.
std::string DescribeSettings(const RunSettings& settings);

// Hands out iteration numbers until the budget is spent. Time is checked
// between iterations only, so an iteration always finishes; a run does at
// least kMinimumIterations, so that even a budget of 0 s checks something.
class Budget {
public:
    static constexpr std::uint64_t kMinimumIterations = 60;

    explicit Budget(const RunSettings& settings);
    bool Next(std::uint64_t& iteration);
    std::uint64_t done() const { return done_; }
    double ElapsedSeconds() const;

private:
    RunSettings settings_;
    std::chrono::steady_clock::time_point start_;
    std::uint64_t done_ = 0;
};

// xoshiro256** seeded through splitmix64 from (seed, iteration): the same
// numbers on every compiler and word size, unlike the standard library's
// distributions.
class Random {
public:
    Random(std::uint64_t seed, std::uint64_t iteration);
    std::uint64_t Next();
    // Uniform in [0, bound); bound > 0.
    std::uint32_t Below(std::uint32_t bound);
    // Uniform in [low, high].
    std::size_t Between(std::size_t low, std::size_t high);
    bool Percent(unsigned percent) { return Below(100) < percent; }
    // Up to `most`, every power-of-two range about as likely as the next, so
    // that short lengths come up far more often than a uniform draw gives.
    std::size_t Spread(std::size_t most);
    unsigned char Byte() { return static_cast<unsigned char>(Next() >> 56); }

private:
    std::uint64_t state_[4];
};

// A length up to kLargeLength, now and then up to kHugeLength: short ones
// most often, then lengths within a few bytes of a multiple of the kernels'
// groups, blocks and strides, then any length.
std::size_t PickLength(Random& random);

// Random bytes; `avoidZero` keeps zero bytes out (an entry point argument).
std::string RandomBytes(Random& random, std::size_t length, bool avoidZero);

// Decoder text of `length` characters, in one of several kinds chosen at
// random: a well-formed encoding (padded or not, wrapped in lines or not),
// alphabet text sprinkled or crowded with foreign characters, text with
// "=" inside it, clean runs between bursts of noise, or any bytes at all.
// Foreign characters are white space, bytes of 0x80 and above, zero bytes
// unless `avoidZero`, other ASCII, and `otherAlphabet`'s characters, which
// the decoder must count as zero even though some other codec knows them.
struct TextShape {
    const char* alphabet;       // 64 or 32 characters
    std::size_t groupLength;    // 4 or 8
    const char* otherAlphabet;  // characters close to the alphabet but outside it
};
std::string RandomText(Random& random, std::size_t length, const TextShape& shape, bool avoidZero,
                       const char** kind);

// Pages with no access on both sides of a committed range, so that a read or
// write one byte past either end of a buffer placed flush against it faults.
class GuardedArena {
public:
    explicit GuardedArena(std::size_t capacity);
    ~GuardedArena();
    GuardedArena(const GuardedArena&) = delete;
    GuardedArena& operator=(const GuardedArena&) = delete;

    std::size_t capacity() const { return capacity_; }
    // `size` bytes ending at the last accessible byte.
    unsigned char* AtEnd(std::size_t size) const { return begin_ + capacity_ - size; }
    // `size` bytes starting at the first accessible byte (page-aligned).
    unsigned char* AtStart() const { return begin_; }

private:
    unsigned char* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
    unsigned char* begin_ = nullptr;
    std::size_t capacity_ = 0;
};

// Where a buffer of a given size lies.
enum class Placement {
    kHeap,         // a C-heap block of exactly its size, at the start (malloc's alignment)
    kHeapOffset,   // at an offset of 1..63 bytes into a C-heap block that ends where it ends
    kBeforeGuard,  // its last byte right before a guard page
    kAfterGuard,   // its first byte right after a guard page
};
constexpr int kPlacementCount = 4;
const char* PlacementName(Placement placement);

// A buffer at its placement, holding a copy of `content`. `offset` counts
// for kHeapOffset only; both guarded placements take the arena, so only one
// buffer at a time may use each arena.
class PlacedBuffer {
public:
    PlacedBuffer(Placement placement, std::size_t offset, const std::string& content, const GuardedArena& arena);
    ~PlacedBuffer();
    PlacedBuffer(const PlacedBuffer&) = delete;
    PlacedBuffer& operator=(const PlacedBuffer&) = delete;

    unsigned char* data() const { return data_; }
    std::string Describe() const;

private:
    Placement placement_;
    std::size_t offset_;
    std::size_t size_;
    void* block_ = nullptr;
    unsigned char* data_ = nullptr;
};

// A placement drawn at random, and for kHeapOffset its offset: half of them
// within the first 16 bytes, where a 16-byte vector load most often straddles
// the block's start.
Placement PickPlacement(Random& random, std::size_t& offset);

// The lowest power of two (up to 64) dividing every address noted so far.
// An integer, not a pointer: the block's bytes are not written yet.
void NoteHeapAddress(std::uintptr_t address);
std::size_t HeapAlignmentSeen();

// The case in hand, printed on stderr, together with how to replay it, if
// the process dies of an access violation or another fault before the next
// SetCrashContext; InstallCrashReport arranges that once per process.
void InstallCrashReport();
void SetCrashContext(const std::string& context);

// Where `actual` first differs from `expected`, with both shown in hex
// around that place, and their lengths.
std::string DescribeDifference(const std::string& expected, const std::string& actual);

}  // namespace tessora_random

#endif
