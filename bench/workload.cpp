/*
 * Builds the benchmarks' inputs from seeded random bytes and runs the reference loops over them to
 * get the expected outputs. Each accessor fills its own slot on the first call and returns a
 * reference to it; one that needs another buffer asks that buffer's accessor, so callers may ask
 * in any order. WorkloadOf() holds one size at a time, so these references last only until a
 * different size is requested.
 */
#include "workload.h"

#include <cstdint>
#include <cstring>
#include <random>

#include "base32/base32.h"
#include "base32/base32_reference.h"
#include "base64/base64.h"
#include "base64/base64_reference.h"

namespace tessora_bench {

namespace {

constexpr std::size_t kMimeLineLength = 76;

// A fixed seed: every run, and both platforms, convert the same data.
Buffer RandomNonZeroBytes(std::size_t size, std::uint64_t seed) {
    Buffer buffer(size);
    std::mt19937_64 generator(seed);
    unsigned char* out = buffer.data();
    std::size_t filled = 0;
    while (filled < size) {
        std::uint64_t word = generator();
        // Bytes are taken from the low end of the word, so the host's byte order plays no part. A
        // size of 10 uses the whole first word and two bytes of the second.
        for (int i = 0; i < 8 && filled < size; ++i, word >>= 8) {
            // 255 values of 1..255 from one byte: off by a hair from uniform,
            // which matters to no converter.
            out[filled++] = static_cast<unsigned char>(1 + (word & 0xff) % 255);
        }
    }
    return buffer;
}

// The slot owns its buffer on the heap, so the reference stays good while other slots are filled.
// If make() throws, the slot stays empty and the next call tries again.
template <typename Make>
const Buffer& Cached(std::unique_ptr<Buffer>& slot, Make make) {
    if (!slot) slot.reset(new Buffer(make()));
    return *slot;
}

}  // namespace

// The extra 64 bytes let the start move up by as much as 63 and still leave room for the final
// zero byte.
Buffer::Buffer(std::size_t size) : storage_(new unsigned char[size + 1 + kAlignment]()), size_(size) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(storage_.get());
    // An address 16 past a boundary moves up 48; the outer remainder turns 64 into 0 for one
    // already aligned. Moving a Buffer hands over the same heap block, so the copied data_ stays
    // right.
    data_ = storage_.get() + (kAlignment - address % kAlignment) % kAlignment;
}

bool Buffer::SameContent(const unsigned char* other, std::size_t size) const {
    // memcmp needs valid pointers even for zero bytes, so an empty result is settled without it.
    return size == size_ && (size == 0 || std::memcmp(data_, other, size) == 0);
}

std::size_t Base64EncodedSize(std::size_t bytes) {
    std::size_t length = 0;
    tessora::Base64EncodedLength(bytes, true, length);
    return length;
}

// Dividing first keeps the product from overflowing: 10 characters give 2 * 3 + 2 * 3 / 4 = 7
// bytes.
std::size_t Base64DecodedCapacity(std::size_t characters) { return characters / 4 * 3 + characters % 4 * 3 / 4; }

std::size_t Base32EncodedSize(std::size_t bytes) {
    std::size_t length = 0;
    tessora::Base32EncodedLength(bytes, false, length);
    return length;
}

std::size_t Base32DecodedCapacity(std::size_t characters) { return characters / 8 * 5 + characters % 8 * 5 / 8; }

const Buffer& Workload::Bytes() {
    return Cached(bytes_, [this] { return RandomNonZeroBytes(size_, 0x7e550a); });
}

// Encodes as many random bytes as fill `size` characters; the benchmark sizes
// are multiples of 8, so the text is whole groups without padding.
const Buffer& Workload::Base64Text() {
    return Cached(base64Text_, [this] {
        // One group more than size_ / 4, so that there is always enough text to cut: 64 gives 51
        // bytes, which encode to 68 characters.
        const Buffer source = RandomNonZeroBytes(size_ / 4 * 3 + 3, 0xb64);
        Buffer text(Base64EncodedSize(source.size()));
        tessora::Base64EncodeReference(source.data(), source.size(), text.chars(), tessora::kBase64Alphabet, true);
        text.Shorten(size_);
        return text;
    });
}

const Buffer& Workload::Base64LineText() {
    return Cached(base64LineText_, [this] {
        const Buffer& plain = Base64Text();
        Buffer text(size_);
        std::size_t from = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            // Index 76 gets the first line feed and 153 the next. `from` skips those turns, so it
            // never passes i and stays inside `plain`, whose last characters go unused.
            text.data()[i] = (i + 1) % (kMimeLineLength + 1) == 0 ? '\n' : plain.data()[from++];
        }
        return text;
    });
}

const Buffer& Workload::Base32Text() {
    return Cached(base32Text_, [this] {
        // The spare group again: 64 characters start from 45 bytes, which encode to 72.
        const Buffer source = RandomNonZeroBytes(size_ / 8 * 5 + 5, 0xb32);
        Buffer text(Base32EncodedSize(source.size()));
        tessora::Base32EncodeReference(source.data(), source.size(), text.chars(), false);
        text.Shorten(size_);
        return text;
    });
}

const Buffer& Workload::Base64EncodeExpected() {
    return Cached(base64EncodeExpected_, [this] {
        const Buffer& in = Bytes();
        Buffer out(Base64EncodedSize(in.size()));
        tessora::Base64EncodeReference(in.data(), in.size(), out.chars(), tessora::kBase64Alphabet, true);
        return out;
    });
}

namespace {

Buffer Base64DecodeWithReference(const Buffer& in) {
    Buffer out(Base64DecodedCapacity(in.size()));
    // The capacity counts line feeds as if they were symbols, so it is an upper bound; the loop's
    // return value sets the real size.
    out.Shorten(tessora::Base64DecodeReference(in.data(), in.size(), out.chars(), tessora::Base64DecodeTable));
    return out;
}

}  // namespace

const Buffer& Workload::Base64DecodeExpected() {
    return Cached(base64DecodeExpected_, [this] { return Base64DecodeWithReference(Base64Text()); });
}

const Buffer& Workload::Base64LineDecodeExpected() {
    return Cached(base64LineDecodeExpected_, [this] { return Base64DecodeWithReference(Base64LineText()); });
}

const Buffer& Workload::Base32EncodeExpected() {
    return Cached(base32EncodeExpected_, [this] {
        const Buffer& in = Bytes();
        Buffer out(Base32EncodedSize(in.size()));
        tessora::Base32EncodeReference(in.data(), in.size(), out.chars(), false);
        return out;
    });
}

const Buffer& Workload::Base32DecodeExpected() {
    return Cached(base32DecodeExpected_, [this] {
        const Buffer& in = Base32Text();
        Buffer out(Base32DecodedCapacity(in.size()));
        out.Shorten(tessora::Base32DecodeReference(in.data(), in.size(), out.chars()));
        return out;
    });
}

Workload& WorkloadOf(std::size_t size) {
    static std::unique_ptr<Workload> current;
    if (!current || current->size() != size) {
        current.reset();  // before the next one is built, not after
        current.reset(new Workload(size));
    }
    return *current;
}

}  // namespace tessora_bench
