// Other Base64 implementations on the same inputs, for comparison only:
// OpenSSL's EVP block functions and modp_b64 (stringencoders). Both reject
// text with line feeds, so they run on the valid text alone.
#include <openssl/evp.h>

#include <modp_b64.h>

#include <cstdint>
#include <string>

#include "benchmarks.h"
#include "workload.h"

namespace tessora_bench {

namespace {

// Returns the bytes written, or a negative number when the peer refused.
using PeerConversion = long (*)(const Buffer& in, unsigned char* out);

long OpenSslEncode(const Buffer& in, unsigned char* out) {
    return EVP_EncodeBlock(out, in.data(), static_cast<int>(in.size()));
}

long OpenSslDecode(const Buffer& in, unsigned char* out) {
    return EVP_DecodeBlock(out, in.data(), static_cast<int>(in.size()));
}

long ModpEncode(const Buffer& in, unsigned char* out) {
    return static_cast<long>(modp_b64_encode(reinterpret_cast<char*>(out), in.chars(), in.size()));
}

long ModpDecode(const Buffer& in, unsigned char* out) {
    const std::size_t written = modp_b64_decode(reinterpret_cast<char*>(out), in.chars(), in.size());
    return written == static_cast<std::size_t>(-1) ? -1 : static_cast<long>(written);
}

struct Peer {
    const char* name;
    const Case* benchmarkCase;
    PeerConversion convert;
    // What the peer may write for `length` input bytes, its terminating zero
    // and modp's slack included.
    std::size_t (*capacity)(std::size_t length);
};

std::size_t EncodeCapacity(std::size_t length) { return (length + 2) / 3 * 4 + 1; }
std::size_t DecodeCapacity(std::size_t length) { return length / 4 * 3 + 3; }

const Peer kPeers[] = {
    {"Peer/OpenSSL/Base64Encode", &kBase64Encode, OpenSslEncode, EncodeCapacity},
    {"Peer/OpenSSL/Base64Decode", &kBase64Decode, OpenSslDecode, DecodeCapacity},
    {"Peer/modp/Base64Encode", &kBase64Encode, ModpEncode, EncodeCapacity},
    {"Peer/modp/Base64Decode", &kBase64Decode, ModpDecode, DecodeCapacity},
};

void PeerBenchmark(benchmark::State& state, const Peer* peer, std::size_t size) {
    Workload& workload = WorkloadOf(size);
    const Buffer& in = (workload.*peer->benchmarkCase->input)();
    const Buffer& expected = (workload.*peer->benchmarkCase->expected)();
    Buffer out(peer->capacity(in.size()));

    const long written = peer->convert(in, out.data());
    if (written < 0 || !expected.SameContent(out.data(), static_cast<std::size_t>(written))) {
        state.SkipWithError("output differs from Tessora's reference loop");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(peer->convert(in, out.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(in.size()));
}

}  // namespace

void RegisterPeerBenchmarks(std::size_t size) {
    for (const Peer& peer : kPeers) Register(peer.name, size, PeerBenchmark, &peer, size);
}

}  // namespace tessora_bench
