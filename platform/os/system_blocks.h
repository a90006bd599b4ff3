#pragma once
// Memory for the large buffers of a recording (frame pixels, frame files read back, a GIF's
// frames) in blocks that go back to the system the moment they are freed. The heap keeps what
// is freed below its own large-block size (about a megabyte for a 64-bit program) for later,
// so the 8-bit frames of 1280x720 recordings left the idle program up to 200 MB larger.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace qv {

// Zeroed memory; throws std::bad_alloc. On Windows a block of 64 KB or more has pages of its
// own; smaller ones, and all of the native build's (where the sanitizers watch them), come
// from the heap.
void* AllocateSystemBlock(size_t bytes);
// `bytes` as it was allocated; null is ignored.
void FreeSystemBlock(void* block, size_t bytes) noexcept;

template <class T>
struct TSystemBlockAllocator {
  using value_type = T;
  TSystemBlockAllocator() = default;
  template <class U>
  TSystemBlockAllocator(const TSystemBlockAllocator<U>&) noexcept {}
  T* allocate(size_t count) {
    if (count > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateSystemBlock(count * sizeof(T)));
  }
  void deallocate(T* block, size_t count) noexcept { FreeSystemBlock(block, count * sizeof(T)); }
  template <class U>
  bool operator==(const TSystemBlockAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using TSystemBlockVector = std::vector<T, TSystemBlockAllocator<T>>;

// An owned, zeroed byte array in a system block.
class TSystemBlock {
 public:
  TSystemBlock() = default;
  explicit TSystemBlock(size_t bytes)
      : FData(static_cast<uint8_t*>(AllocateSystemBlock(bytes))), FSize(FData ? bytes : 0) {}
  TSystemBlock(TSystemBlock&& other) noexcept
      : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0)) {}
  TSystemBlock& operator=(TSystemBlock&& other) noexcept {
    TSystemBlock old(std::move(*this));
    FData = std::exchange(other.FData, nullptr);
    FSize = std::exchange(other.FSize, 0);
    return *this;
  }
  ~TSystemBlock() { FreeSystemBlock(FData, FSize); }

  uint8_t* Data() const { return FData; }
  size_t Size() const { return FSize; }
  explicit operator bool() const { return FData != nullptr; }
  uint8_t& operator[](size_t index) const { return FData[index]; }

 private:
  uint8_t* FData = nullptr;
  size_t FSize = 0;
};

}  // namespace qv
