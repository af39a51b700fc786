// Built instead of peer_benchmarks.cpp where OpenSSL and modp_b64 are not
// available (always on Windows: they are Debian packages for Linux).
#include "benchmarks.h"

namespace tessora_bench {

void RegisterPeerBenchmarks(std::size_t) {}

}  // namespace tessora_bench
