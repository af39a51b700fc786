// The inputs of one benchmark size, and what the reference loops make of
// them, built on first use. Every benchmark of a size reads the same data.
#ifndef TESSORA_BENCH_WORKLOAD_H
#define TESSORA_BENCH_WORKLOAD_H

#include <cstddef>
#include <memory>

namespace tessora_bench {

// A zero-filled buffer followed by one zero byte that is not part of its
// size, so that an input can be handed to an entry point as a C string as it
// is. It starts on a cache line: on some processors memcpy runs several
// times slower for some distances between source and destination (glibc's
// "rep movsb" on AMD Zen, for one), and where malloc happens to put two
// buffers would make the baseline a matter of luck.
class Buffer {
public:
    explicit Buffer(std::size_t size);

    unsigned char* data() { return data_; }
    const unsigned char* data() const { return data_; }
    char* chars() { return reinterpret_cast<char*>(data_); }
    const char* chars() const { return reinterpret_cast<const char*>(data_); }
    std::size_t size() const { return size_; }
    void Shorten(std::size_t size) {
        size_ = size;
        data_[size] = 0;
    }
    bool SameContent(const unsigned char* other, std::size_t size) const;

private:
    static constexpr std::size_t kAlignment = 64;
    std::unique_ptr<unsigned char[]> storage_;
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

class Workload {
public:
    explicit Workload(std::size_t size) : size_(size) {}

    std::size_t size() const { return size_; }

    // Random bytes, none of them zero: the encoders' input everywhere, since
    // an entry point reads its argument only up to the first zero byte.
    const Buffer& Bytes();
    // `size` characters each: encodings of random bytes; the Base64 one again
    // with a line feed after every 76 characters, as MIME writes it.
    const Buffer& Base64Text();
    const Buffer& Base64LineText();
    const Buffer& Base32Text();

    // The reference loops' output for each input above.
    const Buffer& Base64EncodeExpected();
    const Buffer& Base64DecodeExpected();
    const Buffer& Base64LineDecodeExpected();
    const Buffer& Base32EncodeExpected();
    const Buffer& Base32DecodeExpected();

private:
    std::size_t size_;
    std::unique_ptr<Buffer> bytes_, base64Text_, base64LineText_, base32Text_;
    std::unique_ptr<Buffer> base64EncodeExpected_, base64DecodeExpected_, base64LineDecodeExpected_,
        base32EncodeExpected_, base32DecodeExpected_;
};

// The workload of `size`. Only one is kept: the benchmarks run size by size,
// and a 32-bit process has no room for the largest size's data twice over.
Workload& WorkloadOf(std::size_t size);

// Output capacities, as the codecs compute them.
std::size_t Base64EncodedSize(std::size_t bytes);
std::size_t Base64DecodedCapacity(std::size_t characters);
std::size_t Base32EncodedSize(std::size_t bytes);
std::size_t Base32DecodedCapacity(std::size_t characters);

}  // namespace tessora_bench

#endif
