// The block loop of the vector Base64 decoders, shared by the SSSE3 and the
// AVX2 kernel, each of which supplies the operations of its own width as a
// `Lanes` type:
//
//   Vector, Constants            the register type and the decode constants
//   kCharacters                  characters a block: 16 or 32
//   MakeConstants(symbols)       the constants for the symbols' alphabet
//   Load(in)                     a block of characters
//   Values(characters, k, classes)  their symbol values, 0 for a character
//                                outside the alphabet, and their classes,
//                                whose sign bit marks "="
//   HasPadding(classes), EitherHasPadding(classesA, classesB)
//   Pack(values, k)              a block's bytes, kCharacters / 4 * 3 of them
//   StoreWithScratch(out, bytes) writes them and 4 scratch bytes after them
//   StoreExact(out, bytes)       writes them alone
//
// Included only by the two instruction-set files, and everything here is in
// an unnamed namespace: each of them compiles its own copy, with internal
// linkage. A template with external linkage would be merged by the linker
// into one copy for both, possibly the one compiled with -mavx2, which the
// SSSE3 kernel would then run on a processor without AVX2.
#ifndef TESSORA_BASE64_BASE64_VECTOR_DECODE_H
#define TESSORA_BASE64_BASE64_VECTOR_DECODE_H

#include <cstddef>

#include "base64/base64_kernels.h"

namespace tessora {

namespace {

// Decodes pairs of blocks until a pair holds "=", fewer than two blocks of
// characters are left or the scratch bytes of the stores would no longer
// fit. Out of line, because a call in the same loop (the scalar kernel, for
// blocks with "=") makes compilers keep the constants on the stack and
// reload them for every block.
template <typename Lanes>
[[gnu::noinline]] void DecodeBlockPairs(const unsigned char* in, std::size_t length, char* out, std::size_t room,
                                        std::size_t& doneSoFar, std::size_t& producedSoFar,
                                        const typename Lanes::Constants& constantsIn) {
    using Vector = typename Lanes::Vector;
    constexpr std::size_t kBlock = Lanes::kCharacters;
    constexpr std::size_t kBlockBytes = kBlock / 4 * 3;
    // A copy of its own, which the stores through `out` cannot alias.
    const typename Lanes::Constants constants = constantsIn;
    std::size_t done = doneSoFar;
    std::size_t produced = producedSoFar;
    while (length - done >= 2 * kBlock && room - produced >= 2 * kBlockBytes + 4) {
        Vector classesA;
        Vector classesB;
        const Vector valuesA = Lanes::Values(Lanes::Load(in + done), constants, classesA);
        const Vector valuesB = Lanes::Values(Lanes::Load(in + done + kBlock), constants, classesB);
        if (Lanes::EitherHasPadding(classesA, classesB)) break;
        Lanes::StoreWithScratch(out + produced, Lanes::Pack(valuesA, constants));
        Lanes::StoreWithScratch(out + produced + kBlockBytes, Lanes::Pack(valuesB, constants));
        done += 2 * kBlock;
        produced += 2 * kBlockBytes;
    }
    doneSoFar = done;
    producedSoFar = produced;
}

// The whole kernel for an input of at least one block.
template <typename Lanes>
std::size_t DecodeBlocks(const unsigned char* in, std::size_t length, char* out, std::size_t* written,
                         const Base64Symbols& symbols) {
    using Vector = typename Lanes::Vector;
    constexpr std::size_t kBlock = Lanes::kCharacters;
    constexpr std::size_t kBlockBytes = kBlock / 4 * 3;
    // Specials that the lookups cannot place, which neither of the
    // library's alphabets has: the scalar kernel serves any table.
    if (!symbols.vector.decodable) return Base64DecodeScalar(in, length, out, written, symbols);
    const typename Lanes::Constants constants = Lanes::MakeConstants(symbols);
    const std::size_t room = length / 4 * 3;
    std::size_t done = 0;
    std::size_t produced = 0;
    // A block with "=" goes to the scalar kernel, which knows which bytes it
    // suppresses; the output closes up behind it.
    const auto decodeOne = [&](Vector characters) {
        Vector classes;
        const Vector values = Lanes::Values(characters, constants, classes);
        if (Lanes::HasPadding(classes)) {
            std::size_t scalarBytes = 0;
            Base64DecodeScalar(in + done, kBlock, out + produced, &scalarBytes, symbols);
            produced += scalarBytes;
        } else if (room - produced >= kBlockBytes + 4) {
            Lanes::StoreWithScratch(out + produced, Lanes::Pack(values, constants));
            produced += kBlockBytes;
        } else {
            Lanes::StoreExact(out + produced, Lanes::Pack(values, constants));
            produced += kBlockBytes;
        }
        done += kBlock;
    };
    // Two blocks at a time while the scratch bytes of their stores fit; a
    // pair with "=" goes block by block.
    while (length - done >= 2 * kBlock && room - produced >= 2 * kBlockBytes + 4) {
        DecodeBlockPairs<Lanes>(in, length, out, room, done, produced, constants);
        if (length - done < 2 * kBlock || room - produced < 2 * kBlockBytes + 4) break;
        decodeOne(Lanes::Load(in + done));
        decodeOne(Lanes::Load(in + done));
    }
    while (length - done >= kBlock) decodeOne(Lanes::Load(in + done));
    // The last groups, fewer than a block: one more block that ends with
    // them and starts among groups already decoded. Without "=" in it, those
    // groups wrote three bytes each just before `produced`, which it writes
    // again unchanged; with "=", the scalar kernel takes the new groups alone.
    const std::size_t end = done + (length - done) / 4 * 4;
    if (end != done) {
        const std::size_t through = produced + (end - done) / 4 * 3;
        Vector classes;
        const Vector values = Lanes::Values(Lanes::Load(in + end - kBlock), constants, classes);
        if (Lanes::HasPadding(classes)) {
            std::size_t scalarBytes = 0;
            Base64DecodeScalar(in + done, end - done, out + produced, &scalarBytes, symbols);
            produced += scalarBytes;
        } else {
            if (room - through >= 4) {
                Lanes::StoreWithScratch(out + through - kBlockBytes, Lanes::Pack(values, constants));
            } else {
                Lanes::StoreExact(out + through - kBlockBytes, Lanes::Pack(values, constants));
            }
            produced = through;
        }
        done = end;
    }
    *written += produced;
    return done;
}

}  // namespace

}  // namespace tessora

#endif
