// Owning, move-only arrays on the C heap: the storage behind Text and
// ByteSequence.
//
// Allocation failure is a value, not an exception: a failed allocation yields
// an array in the out-of-memory state, which every operation passes upwards
// until the entry frame releases what the call holds and reports the failure
// to the host. That keeps one code path for builds with and without C++
// exceptions.
#ifndef TESSORA_COMMON_OWNED_ARRAY_H
#define TESSORA_COMMON_OWNED_ARRAY_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/block_storage.h"

namespace tessora {

template <typename Element>
class OwnedArray {
public:
    // Empty and valid; allocates nothing, so a global of this type is
    // constant-initialised and loading the library cannot fail.
    constexpr OwnedArray() noexcept = default;

    // Storage for `length` elements followed by a zero element, which stays
    // there so that the content can be handed out as a C string. The
    // elements themselves are left for the caller to write. An empty array
    // allocates nothing; a length whose storage size cannot be represented
    // fails like any other allocation.
    static OwnedArray WithLength(std::size_t length) noexcept {
        OwnedArray array;
        if (length == 0) return array;
        if (length > SIZE_MAX / sizeof(Element) - 1) return OutOfMemory();
        const std::size_t bytes = (length + 1) * sizeof(Element);
        const BlockStorage block = AllocateBlock(bytes);
        if (block.storage == nullptr) return OutOfMemory();
        array.storage_ = static_cast<Element*>(block.storage);
        array.mappedBytes_ = block.mappedBytes;
        array.length_ = length;
        array.storage_[length] = Element();
        return array;
    }

    static OwnedArray OutOfMemory() noexcept {
        OwnedArray array;
        array.outOfMemory_ = true;
        return array;
    }

    OwnedArray(OwnedArray&& other) noexcept
        : storage_(other.storage_),
          length_(other.length_),
          mappedBytes_(other.mappedBytes_),
          outOfMemory_(other.outOfMemory_) {
        other.Forget();
    }

    // Releases what this array holds first, then takes over the other's
    // storage; allocates nothing and cannot fail.
    OwnedArray& operator=(OwnedArray&& other) noexcept {
        if (this != &other) {
            ReleaseBlock(storage_, mappedBytes_);
            storage_ = other.storage_;
            length_ = other.length_;
            mappedBytes_ = other.mappedBytes_;
            outOfMemory_ = other.outOfMemory_;
            other.Forget();
        }
        return *this;
    }

    OwnedArray(const OwnedArray&) = delete;
    OwnedArray& operator=(const OwnedArray&) = delete;

    ~OwnedArray() { ReleaseBlock(storage_, mappedBytes_); }

    bool IsValid() const noexcept { return !outOfMemory_; }
    std::size_t size() const noexcept { return length_; }
    bool empty() const noexcept { return length_ == 0; }

    // Null when the array is empty.
    Element* data() noexcept { return storage_; }
    const Element* data() const noexcept { return storage_; }

    // Never null: the content followed by a zero element.
    const Element* Terminated() const noexcept { return storage_ != nullptr ? storage_ : kNoElements; }

    // Drops the elements from `length` on; the storage stays, so a decoder can
    // allocate its largest possible output once and keep what it wrote.
    void Shorten(std::size_t length) noexcept {
        if (length < length_) {
            length_ = length;
            storage_[length] = Element();
        }
    }

private:
    void Forget() noexcept {
        storage_ = nullptr;
        length_ = 0;
        mappedBytes_ = 0;
        outOfMemory_ = false;
    }

    static constexpr Element kNoElements[1] = {};

    Element* storage_ = nullptr;
    std::size_t length_ = 0;
    std::size_t mappedBytes_ = 0;  // see common/block_storage.h
    bool outOfMemory_ = false;
};

// 8-bit characters that may include zero bytes; a zero element always
// follows the last one.
using Text = OwnedArray<char>;

// Unsigned 8-bit values, 0 to 255; never sign-extended.
using ByteSequence = OwnedArray<unsigned char>;

}  // namespace tessora

#endif
