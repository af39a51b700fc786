/*
 * Supplies randomised codec tests with reproducible cases, placed buffers and a note of the case
 * in hand when the process crashes. SettingsFromEnvironment fixes the seed and the limit, Budget
 * hands out iteration numbers under that limit, and Random derives a stream from the seed and one
 * such number, so a case can be replayed alone. Lengths, contents and placements are drawn from
 * that stream, and PlacedBuffer puts the content on the heap or in a GuardedArena. The order and
 * number of draws are part of a case: changing either alters what a known seed reproduces. The
 * crash context and the noted heap addresses are process-wide state.
 */
#include "windows/random_run.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tessora_random {

namespace {

// Advances the caller's state by an odd constant and returns a scrambled copy of it. Each
// scrambling step can be undone, so different states give different results, and repeated calls on
// one state give a sequence.
std::uint64_t SplitMix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::string Hex64(std::uint64_t value) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text = "0x";
    for (int shift = 60; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
    return text;
}

// A mistyped setting ends the run with exit code 2, so it can't pass unnoticed as a run with
// default values.
[[noreturn]] void BadSetting(const char* name, const char* value, const char* wanted) {
    std::fprintf(stderr, "%s=%s: %s\n", name, value, wanted);
    std::fflush(stderr);
    std::exit(2);
}

// Returns false and leaves value untouched when the variable is unset or empty, so the caller's
// default stays in force. Malformed text does not return at all.
bool ReadUnsigned(const char* name, std::uint64_t& value) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    // strtoull reports overflow through errno but doesn't clear it on success, so an older error
    // would look like a bad setting.
    errno = 0;
    // Base 0 accepts the 0x form that Hex64 prints in the replay hints. It also reads a leading
    // zero as octal: 010 is 8.
    const unsigned long long parsed = std::strtoull(text, &end, 0);
    // strtoull would accept "-1" and wrap it to the largest value, hence the separate test for the
    // minus sign.
    if (errno != 0 || end == text || *end != '\0' || *text == '-') BadSetting(name, text, "not an unsigned number");
    value = parsed;
    return true;
}

std::uint64_t SeedFromClock() {
    std::uint64_t state = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    state ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) << 1;
    // Two runs started in the same clock tick (the two DLLs' suites side by
    // side) still differ by where their stacks lie.
    int local = 0;
    state ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&local));
    // The mixing step spreads small differences between clock readings or addresses over all 64
    // bits of the seed.
    return SplitMix(state);
}

const char kForeignAscii[] = "!\"#$%&'()*,.:;<>?@[\\]^`{|}~\x01\x02\x07\x08\x1b\x1f\x7f";
const char kWhiteSpace[] = " \t\r\n\v\f";

// One character that the decoder for `shape` does not know, "=" excluded.
unsigned char ForeignCharacter(Random& random, const TextShape& shape, const bool inAlphabet[256], bool avoidZero) {
    // Draws until a candidate passes the filter at the end. The classes overlap the alphabet: the
    // other alphabet may share most of its characters with this one, and case 4 covers 1 to 0x7F,
    // letters and "=" included.
    for (;;) {
        unsigned char c = 0;
        // The zero byte has a class of its own, the sixth, which is left out of the draw when
        // avoidZero is set.
        switch (random.Below(avoidZero ? 5 : 6)) {
            case 0:
                // sizeof counts the terminating zero of the literal; subtracting 1 keeps it out of
                // the draw.
                c = static_cast<unsigned char>(kWhiteSpace[random.Below(sizeof kWhiteSpace - 1)]);
                break;
            case 1:
                c = static_cast<unsigned char>(0x80 + random.Below(0x80));
                break;
            case 2:
                c = static_cast<unsigned char>(shape.otherAlphabet[random.Below(
                    static_cast<std::uint32_t>(std::strlen(shape.otherAlphabet)))]);
                break;
            case 3:
                c = static_cast<unsigned char>(kForeignAscii[random.Below(sizeof kForeignAscii - 1)]);
                break;
            case 4:
                c = static_cast<unsigned char>(1 + random.Below(0x7F));
                break;
            default:
                c = 0;
                break;
        }
        if (!inAlphabet[c] && c != '=' && !(avoidZero && c == 0)) return c;
    }
}

// The numbers of "=" a padded final group may end with.
std::size_t PaddingCount(Random& random, std::size_t groupLength) {
    if (groupLength == 4) return random.Below(3);
    // A final base32 group of 5, 4, 3, 2 or 1 bytes takes 0, 1, 3, 4 or 6 "=" signs; 2 and 5 can't
    // occur. For base64, with groups of 4, the counts are 0 to 2.
    static const std::size_t kBase32Padding[] = {0, 1, 3, 4, 6};
    return kBase32Padding[random.Below(5)];
}

}  // namespace

RunSettings SettingsFromEnvironment(double defaultSeconds) {
    RunSettings settings;
    settings.seconds = defaultSeconds;
    if (const char* text = std::getenv("TESSORA_RANDOM_SECONDS"); text != nullptr && *text != '\0') {
        char* end = nullptr;
        const double seconds = std::strtod(text, &end);
        // Written as !(seconds >= 0) so that NaN, for which every comparison is false, is rejected
        // along with negative numbers. Infinity needs the isfinite test.
        if (end == text || *end != '\0' || !(seconds >= 0) || !std::isfinite(seconds)) {
            BadSetting("TESSORA_RANDOM_SECONDS", text, "not a number of seconds");
        }
        settings.seconds = seconds;
    }
    if (!ReadUnsigned("TESSORA_RANDOM_SEED", settings.seed)) {
        settings.seed = SeedFromClock();
        settings.seedFromClock = true;
    }
    // The result can be dropped because a count of zero already means that no fixed number was
    // asked for.
    ReadUnsigned("TESSORA_RANDOM_ITERATIONS", settings.fixedIterations);
    // Iteration 0 is a valid case to replay, so a separate flag, not the number, tells whether a
    // replay was requested.
    settings.replay = ReadUnsigned("TESSORA_RANDOM_ITERATION", settings.replayIteration);
    return settings;
}

std::string ReplayHint(const RunSettings& settings, std::uint64_t iteration) {
    return "TESSORA_RANDOM_SEED=" + Hex64(settings.seed) + " TESSORA_RANDOM_ITERATION=" + std::to_string(iteration);
}

// Repeats everything from iteration 0 up to and including this one, for a failure that depends on
// earlier cases. Iterations count from zero, so reaching iteration 41 takes a count of 42.
std::string ReplayUpToHint(const RunSettings& settings, std::uint64_t iteration) {
    return "TESSORA_RANDOM_SEED=" + Hex64(settings.seed) + " TESSORA_RANDOM_ITERATIONS=" + std::to_string(iteration + 1);
}

// Tests the settings in the same order as Budget::Next (replay, then fixed count, then time), so
// the text names the limit that really applies. Keep the two in step.
std::string DescribeSettings(const RunSettings& settings) {
    std::string text = "seed " + Hex64(settings.seed) +
                       (settings.seedFromClock ? " (from the clock; TESSORA_RANDOM_SEED=" + Hex64(settings.seed) +
                                                     " runs the same cases again)"
                                               : " (TESSORA_RANDOM_SEED)");
    if (settings.replay) return text + ", iteration " + std::to_string(settings.replayIteration) + " alone";
    if (settings.fixedIterations != 0) return text + ", " + std::to_string(settings.fixedIterations) + " iterations";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", settings.seconds);
    return text + ", for " + seconds + " s (TESSORA_RANDOM_SECONDS)";
}

Budget::Budget(const RunSettings& settings) : settings_(settings), start_(std::chrono::steady_clock::now()) {}

// Stores the next iteration number and returns true, or returns false once the budget is spent. A
// replay yields its one number a single time; a fixed count yields 0 up to the count less one and
// ignores the clock.
bool Budget::Next(std::uint64_t& iteration) {
    if (settings_.replay) {
        if (done_ != 0) return false;
        iteration = settings_.replayIteration;
        ++done_;
        return true;
    }
    if (settings_.fixedIterations != 0) {
        // The time limit counts only after kMinimumIterations cases, so even a setting of 0
        // seconds, or a very slow machine, still runs that many.
        if (done_ >= settings_.fixedIterations) return false;
    } else if (done_ >= kMinimumIterations && ElapsedSeconds() >= settings_.seconds) {
        return false;
    }
    iteration = done_++;
    return true;
}

double Budget::ElapsedSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// The iteration is scrambled before it meets the seed. With a plain seed ^ iteration, seed 5 at
// iteration 4 and seed 4 at iteration 5 would both start from 1 and run identical cases.
Random::Random(std::uint64_t seed, std::uint64_t iteration) {
    std::uint64_t mixer = iteration;
    std::uint64_t state = seed ^ SplitMix(mixer);
    // An all-zero state would make Next return zero forever. The four words come from four
    // different SplitMix states and so differ from each other, which rules that out.
    for (std::uint64_t& word : state_) word = SplitMix(state);
}

// One step of the xoshiro256** generator. The result is taken from state_[1] before the update,
// and the xor lines use each other's new values, so their order matters.
std::uint64_t Random::Next() {
    const auto rotate = [](std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
    const std::uint64_t result = rotate(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotate(state_[3], 45);
    return result;
}

// Scales the upper 32 bits of a draw to 0 up to bound - 1 by multiplying instead of dividing. With
// upper bits 0x80000000 and a bound of 6 the result is 3. A bound of 0 gives 0.
std::uint32_t Random::Below(std::uint32_t bound) {
    return static_cast<std::uint32_t>(((Next() >> 32) * bound) >> 32);
}

// Both ends are included, and low must not exceed high, or the unsigned subtraction wraps.
std::size_t Random::Between(std::size_t low, std::size_t high) {
    const std::uint64_t span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<std::size_t>(Next() % span);
}

// Picks a bit width first and then a number of that width, so small numbers come up as often as
// large ones. For most = 1000 the width is 0 to 10, each equally likely: width 0 gives 0, width 4
// gives 8 to 15, and width 10 gives 512 to 1000.
std::size_t Random::Spread(std::size_t most) {
    std::uint32_t bits = 0;
    while (bits < 8 * sizeof(std::size_t) && (most >> bits) != 0) ++bits;
    const std::uint32_t width = Below(bits + 1);
    if (width == 0) return 0;
    const std::size_t low = std::size_t(1) << (width - 1);
    // At full width the shift would be by the whole size of the type, which is undefined, so most
    // itself is the upper end there.
    const std::size_t high = width >= 8 * sizeof(std::size_t) ? most : std::min(most, (std::size_t(1) << width) - 1);
    return Between(std::min(low, high), high);
}

std::size_t PickLength(Random& random) {
    // Groups of both codecs (3, 4, 5, 8), the vector kernels' blocks and
    // strides (10, 12, 16, 20, 24, 32, 40, 48, 64, 80), the look-ahead the
    // loops keep (26, 46, 52), and multiples of them all.
    static const std::size_t kStrides[] = {3,  4,  5,  8,  10, 12,  15,  16,  20,  24,  26,  28,  30,  32,
                                           40, 46, 48, 52, 60, 64, 80, 96, 120, 128, 160, 192, 240, 256};
    // Out of 1000 draws about 350 are short lengths, 250 lie near a stride multiple, 385 spread
    // over all sizes up to kLargeLength, and 15 go beyond it. The last share is small because
    // those cases cost the most time.
    const std::uint32_t pick = random.Below(1000);
    if (pick < 350) return random.Between(0, 64);
    if (pick < 600) {
        const std::size_t stride = kStrides[random.Below(sizeof kStrides / sizeof kStrides[0])];
        const std::size_t multiple = stride * (1 + random.Spread(kLargeLength / stride - 1));
        // Adding 0 to 6 here and taking off 3 below lands within 3 either side of the multiple
        // without going negative on the way. Stride 16 times 4 gives 61 to 67.
        const std::size_t length = multiple + random.Between(0, 6);
        return length < 3 ? 0 : std::min(length - 3, kLargeLength);
    }
    if (pick < 985) return random.Spread(kLargeLength);
    return random.Between(kLargeLength + 1, kHugeLength);
}

std::string RandomBytes(Random& random, std::size_t length, bool avoidZero) {
    std::string bytes(length, '\0');
    // Three of the six draws fall to the default, plain random bytes. The printable and high-byte
    // cases can't produce a zero, so only the other two look at avoidZero.
    switch (random.Below(6)) {
        case 0:  // printable text, as a host most often passes
            for (char& c : bytes) c = static_cast<char>(0x20 + random.Below(0x5F));
            break;
        case 1:  // a few distinct values: long runs of the same groups
            // Yields 0 to 2, or 0xFD to 0xFF when zeros are barred.
            for (char& c : bytes) c = static_cast<char>(avoidZero ? 0xFF - random.Below(3) : random.Below(3));
            break;
        case 2:  // high bytes only: any sign extension shows
            for (char& c : bytes) c = static_cast<char>(0x80 + random.Below(0x80));
            break;
        default:
            for (char& c : bytes) {
                unsigned char b = random.Byte();
                while (avoidZero && b == 0) b = random.Byte();
                c = static_cast<char>(b);
            }
            break;
    }
    return bytes;
}

// Fills exactly length characters in one of seven styles and points kind at a literal naming the
// style, which needs no freeing. No style writes a zero byte when avoidZero is set.
std::string RandomText(Random& random, std::size_t length, const TextShape& shape, bool avoidZero,
                       const char** kind) {
    bool inAlphabet[256] = {};
    const std::size_t symbols = std::strlen(shape.alphabet);
    // The cast matters where char is signed: a character above 0x7F would otherwise index before
    // the array.
    for (std::size_t i = 0; i < symbols; ++i) inAlphabet[static_cast<unsigned char>(shape.alphabet[i])] = true;
    const auto symbol = [&] { return shape.alphabet[random.Below(static_cast<std::uint32_t>(symbols))]; };
    const auto foreign = [&] { return static_cast<char>(ForeignCharacter(random, shape, inAlphabet, avoidZero)); };

    std::string text(length, '\0');
    switch (random.Below(7)) {
        case 0: {
            *kind = "a well-formed encoding";
            const bool wrap = random.Percent(30);
            const std::size_t lineLength = random.Percent(50) ? 76 : 64;
            const bool crlf = random.Percent(50);
            std::size_t column = 0;
            std::size_t last = 0;  // where the last symbol went
            for (std::size_t i = 0; i < length; ++i) {
                if (wrap && column == lineLength) {
                    // A CR is written only if there is room for the LF after it; a break at the
                    // very last position becomes a lone LF.
                    if (crlf && i + 1 < length) text[i++] = '\r';
                    text[i] = '\n';
                    column = 0;
                    continue;
                }
                text[i] = symbol();
                last = i;
                ++column;
            }
            if (length != 0 && random.Percent(60)) {
                // Padding over the last symbols, as an encoder writes it.
                std::size_t padding = PaddingCount(random, shape.groupLength);
                // Walks backwards from the last symbol, stepping over line breaks, so that padding
                // replaces symbols even when it spans two lines. The i-- > 0 test stops at index 0
                // without wrapping, for texts shorter than the padding.
                for (std::size_t i = last + 1; i-- > 0 && padding > 0;) {
                    if (text[i] != '\r' && text[i] != '\n') {
                        text[i] = '=';
                        --padding;
                    }
                }
            }
            break;
        }
        case 1: {
            *kind = "alphabet text with a foreign character now and then";
            for (char& c : text) c = random.Percent(1) ? foreign() : symbol();
            break;
        }
        case 2: {
            *kind = "alphabet text crowded with foreign characters";
            const unsigned share = 5 + random.Below(40);
            for (char& c : text) c = random.Percent(share) ? foreign() : symbol();
            break;
        }
        case 3: {
            *kind = "alphabet text with \"=\" inside";
            const unsigned share = 1 + random.Below(50);
            for (std::size_t i = 0; i < length; ++i) {
                if (random.Percent(share)) {
                    // Sometimes a whole run, as a concatenation of padded encodings has.
                    std::size_t run = random.Percent(20) ? random.Between(1, 8) : 1;
                    for (; run > 0 && i < length; --run) text[i++] = '=';
                    // Puts a symbol after the run, and the loop's own ++i then steps past it. A
                    // run of 2 at index 3 fills 3 and 4, the symbol goes to 5, and the next draw
                    // is for 6. A run cut off by the end of the text gets no symbol.
                    if (i < length) text[i] = symbol();
                } else {
                    text[i] = symbol();
                }
            }
            break;
        }
        case 4: {
            *kind = "clean runs between bursts of noise";
            std::size_t i = 0;
            while (i < length) {
                // Runs of 8 to 400 symbols give a fast loop room to get going before a burst stops
                // it, and the text then lets it start again.
                for (std::size_t run = random.Between(8, 400); run > 0 && i < length; --run) text[i++] = symbol();
                for (std::size_t burst = random.Between(1, 24); burst > 0 && i < length; --burst) {
                    text[i++] = random.Percent(25) ? '=' : foreign();
                }
            }
            break;
        }
        case 5: {
            *kind = "alphabet text broken by white space";
            const unsigned share = 2 + random.Below(30);
            for (char& c : text) {
                c = random.Percent(share) ? kWhiteSpace[random.Below(sizeof kWhiteSpace - 1)] : symbol();
            }
            break;
        }
        default: {
            *kind = "any bytes";
            for (char& c : text) {
                unsigned char b = random.Byte();
                while (avoidZero && b == 0) b = random.Byte();
                c = static_cast<char>(b);
            }
            break;
        }
    }
    return text;
}

#if defined(_WIN32)

GuardedArena::GuardedArena(std::size_t capacity) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const std::size_t page = system.dwPageSize;
    // Rounds up to whole pages, since protection works by the page. With 4096-byte pages a request
    // for 5000 bytes becomes 8192, and the mapping with its two guards is 16384.
    capacity_ = (capacity + page - 1) / page * page;
    mappingSize_ = capacity_ + 2 * page;
    // Reserved but never committed, the pages on either side fault on any access.
    mapping_ = static_cast<unsigned char*>(VirtualAlloc(nullptr, mappingSize_, MEM_RESERVE, PAGE_NOACCESS));
    if (mapping_ == nullptr ||
        VirtualAlloc(mapping_ + page, capacity_, MEM_COMMIT, PAGE_READWRITE) != mapping_ + page) {
        std::fprintf(stderr, "cannot map %lu bytes between guard pages\n", static_cast<unsigned long>(capacity));
        std::abort();
    }
    begin_ = mapping_ + page;
}

// MEM_RELEASE requires a size of 0 and the address that the reservation returned, so mapping_ is
// passed and not begin_.
GuardedArena::~GuardedArena() { VirtualFree(mapping_, 0, MEM_RELEASE); }

#else

GuardedArena::GuardedArena(std::size_t capacity) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    capacity_ = (capacity + page - 1) / page * page;
    mappingSize_ = capacity_ + 2 * page;
    // Everything is mapped without access first, then mprotect opens the middle. The first and
    // last page stay closed and fault on any read or write.
    void* mapping = mmap(nullptr, mappingSize_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED ||
        mprotect(static_cast<unsigned char*>(mapping) + page, capacity_, PROT_READ | PROT_WRITE) != 0) {
        std::fprintf(stderr, "cannot map %zu bytes between guard pages\n", capacity);
        std::abort();
    }
    mapping_ = static_cast<unsigned char*>(mapping);
    begin_ = mapping_ + page;
}

GuardedArena::~GuardedArena() { munmap(mapping_, mappingSize_); }

#endif

const char* PlacementName(Placement placement) {
    switch (placement) {
        case Placement::kHeap:
            return "in an exact heap block";
        case Placement::kHeapOffset:
            return "at the end of a heap block, at an offset";
        case Placement::kBeforeGuard:
            return "right before a guard page";
        case Placement::kAfterGuard:
            return "right after a guard page";
    }
    return "?";
}

// Copies content to the chosen place. The offset is dropped for all placements but kHeapOffset.
// Heap blocks are sized to end with the last content byte, so a heap checker can notice an overrun
// of a single byte.
PlacedBuffer::PlacedBuffer(Placement placement, std::size_t offset, const std::string& content,
                           const GuardedArena& arena)
    : placement_(placement), offset_(placement == Placement::kHeapOffset ? offset : 0), size_(content.size()) {
    switch (placement) {
        case Placement::kHeap:
        case Placement::kHeapOffset: {
            // malloc(0) may give null, which no caller hands a kernel.
            void* const block = std::malloc(offset_ + size_ == 0 ? 1 : offset_ + size_);
            if (block == nullptr) {
                std::fprintf(stderr, "out of memory for a buffer of %lu bytes\n", static_cast<unsigned long>(size_));
                std::abort();
            }
            NoteHeapAddress(reinterpret_cast<std::uintptr_t>(block));
            block_ = block;
            data_ = static_cast<unsigned char*>(block) + offset_;
            break;
        }
        case Placement::kBeforeGuard:
        case Placement::kAfterGuard:
            if (size_ > arena.capacity()) {
                std::fprintf(stderr, "a buffer of %lu bytes does not fit the guarded arena\n",
                             static_cast<unsigned long>(size_));
                std::abort();
            }
            // This memory still belongs to the arena, which must outlive the buffer; block_ is set
            // for heap placements only.
            data_ = placement == Placement::kBeforeGuard ? arena.AtEnd(size_) : arena.AtStart();
            break;
    }
    if (size_ != 0) std::memcpy(data_, content.data(), size_);
}

PlacedBuffer::~PlacedBuffer() { std::free(block_); }

std::string PlacedBuffer::Describe() const {
    std::string text = std::to_string(size_) + " bytes " + PlacementName(placement_);
    if (placement_ == Placement::kHeapOffset) text += " " + std::to_string(offset_);
    return text + " (address mod 64 = " + std::to_string(reinterpret_cast<std::uintptr_t>(data_) % 64) + ")";
}

// The cast needs the placements to be numbered from 0 without gaps up to kPlacementCount - 1. An
// offset is drawn even for placements that ignore it, and offsets of 1 to 15 are favoured over
// those up to 63.
Placement PickPlacement(Random& random, std::size_t& offset) {
    const Placement placement = static_cast<Placement>(random.Below(kPlacementCount));
    offset = random.Percent(50) ? random.Between(1, 15) : random.Between(1, 63);
    return placement;
}

namespace {
std::uintptr_t heapAddressBits = 0;
}  // namespace

// Gathers the OR of all addresses: a bit stays clear only if it was clear in every one of them.
void NoteHeapAddress(std::uintptr_t address) { heapAddressBits |= address; }

// The lowest set bit gives the alignment that all noted blocks share, capped at 64. Blocks at
// 0x1010 and 0x2020 combine to 0x3030, so the answer is 16. With nothing noted yet the answer is
// 64.
std::size_t HeapAlignmentSeen() {
    std::size_t alignment = 1;
    while (alignment < 64 && (heapAddressBits & alignment) == 0) alignment *= 2;
    return alignment;
}

namespace {

// A fixed array and not a std::string, so the crash handlers can read it without touching a heap
// that may be damaged.
char crashContext[4096] = "before the first case";

// Goes straight to the system and past stdio, whose locks or buffers may be in an unusable state
// at the moment of a crash. On POSIX systems write may be called from a signal handler, while
// fprintf may not.
void WriteToStderr(const char* text) {
#if defined(_WIN32)
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
#else
    const ssize_t ignored = write(2, text, std::strlen(text));
    static_cast<void>(ignored);
#endif
}

#if defined(_WIN32)

LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

// The last filter the process runs before it ends: it only says which case
// was in hand, and lets the exception end the process as it would have.
LONG WINAPI ReportFault(EXCEPTION_POINTERS* exception) {
    char code[64];
    std::snprintf(code, sizeof code, "\n*** exception 0x%08lx ",
                  static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode));
    WriteToStderr(code);
    WriteToStderr("while checking ");
    WriteToStderr(crashContext);
    WriteToStderr("\n");
    // A filter that was installed earlier still gets its turn and decides how the exception
    // proceeds.
    return previousFilter != nullptr ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

#else

void ReportSignal(int signal) {
    WriteToStderr(signal == SIGSEGV || signal == SIGBUS ? "\n*** memory fault " : "\n*** fatal signal ");
    WriteToStderr("while checking ");
    WriteToStderr(crashContext);
    WriteToStderr("\n");
    // The handler was reset on entry, so the fault comes back and ends the
    // process as it would have.
    raise(signal);
}

#endif

}  // namespace

// Call this once, before the first case. On Windows a second call would store ReportFault as its
// own previous filter, and a fault would then recurse.
void InstallCrashReport() {
#if defined(_WIN32)
    previousFilter = SetUnhandledExceptionFilter(ReportFault);
#else
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = ReportSignal;
    // SA_RESETHAND restores the default action on entry, so a second fault inside the handler ends
    // the process instead of looping. SA_NODEFER leaves the signal unblocked, so the raise in
    // ReportSignal takes effect at once.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(signal, &action, nullptr);
#endif
}

// Call this before each case, or a crash gets blamed on the one before. Text beyond 4095 bytes is
// cut, which leaves room for the terminating zero.
void SetCrashContext(const std::string& context) {
    const std::size_t length = std::min(context.size(), sizeof crashContext - 1);
    std::memcpy(crashContext, context.data(), length);
    crashContext[length] = '\0';
}

// Shows up to 32 bytes of each string, starting 8 before the first difference: a mismatch at byte
// 20 prints bytes 12 to 43. If one string is a prefix of the other, the first difference is the
// shorter length.
std::string DescribeDifference(const std::string& expected, const std::string& actual) {
    std::size_t first = 0;
    const std::size_t common = std::min(expected.size(), actual.size());
    while (first < common && expected[first] == actual[first]) ++first;
    const std::size_t from = first < 8 ? 0 : first - 8;
    const auto hex = [from](const std::string& bytes) {
        static const char kDigits[] = "0123456789abcdef";
        std::string text;
        for (std::size_t i = from; i < bytes.size() && i < from + 32; ++i) {
            const unsigned char b = static_cast<unsigned char>(bytes[i]);
            text += kDigits[b >> 4];
            text += kDigits[b & 0xF];
            text += ' ';
        }
        // Empty only when the string itself is empty, because the window starts at 0 or at least 8
        // bytes before the end of both strings.
        return text.empty() ? std::string("(nothing)") : text;
    };
    return "expected " + std::to_string(expected.size()) + " bytes, found " + std::to_string(actual.size()) +
           "; first difference at byte " + std::to_string(first) + "\n  expected from byte " + std::to_string(from) +
           ": " + hex(expected) + "\n  found from byte    " + std::to_string(from) + ": " + hex(actual);
}

}  // namespace tessora_random
