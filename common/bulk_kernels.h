// The bulk kernels of the codecs: what every kernel promises, and the rule
// for the files that are compiled with instruction-set flags.
//
// The contract. A codec converts whole groups: Base64 3 bytes to 4
// characters, Base32 5 bytes to 8. An encode kernel converts whole byte
// groups from the start of its input and returns the bytes it consumed, a
// multiple of the group's bytes, having written a group's characters for
// each; it writes only within the first length / bytes * characters
// characters of `out`. A decode kernel converts whole character groups from
// the start of its input and returns the characters it consumed, a multiple
// of the group's characters; it adds the bytes it wrote to *written (fewer
// than a group's bytes where "=" suppresses some) and writes only within the
// first length / characters * bytes bytes of `out`. A kernel may consume
// less than it could, down to nothing. The codec then finishes the rest with
// its reference loop, which starts from an empty accumulator, the state at
// every group boundary, and so continues exactly where the kernel stopped.
// Every kernel's output must equal the reference loop's, byte for byte.
//
// The instruction-set rule. A kernel built with -mssse3 or -mavx2 is called
// only on a processor that has the extension, but the linker does not know
// that: of an inline function, a template or a member function defined in a
// header, it keeps one copy for the whole library, and that copy may be the
// one compiled with -mavx2, which an older processor then runs. So an
// instruction-set file includes only the intrinsics headers, the C++
// standard headers it needs and its codec's kernel header, which like this
// one declares types and functions and defines none; code it shares with
// another instruction-set file comes from a header that puts everything in
// an unnamed namespace, so that each file compiles its own copy with
// internal linkage.
#ifndef TESSORA_COMMON_BULK_KERNELS_H
#define TESSORA_COMMON_BULK_KERNELS_H

#include <cstddef>

namespace tessora {

// `Symbols` is what the codec's kernels know of the alphabet they work with.
template <typename Symbols>
using EncodeKernel = std::size_t (*)(const unsigned char* in, std::size_t length, char* out, const Symbols& symbols);

template <typename Symbols>
using DecodeKernel = std::size_t (*)(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                                     const Symbols& symbols);

template <typename Symbols>
struct BulkKernels {
    EncodeKernel<Symbols> encode;
    DecodeKernel<Symbols> decode;
};

}  // namespace tessora

#endif
