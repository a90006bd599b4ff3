#include <windows.h>

#include <cstring>

#include "platform/os/system_blocks.h"

namespace qv {

namespace {

// The system reserves address space in steps of this size: smaller blocks would waste most
// of their step, and the heap keeps few of them.
constexpr size_t kOwnPagesFrom = 64 * 1024;

}  // namespace

void* AllocateSystemBlock(size_t bytes) {
  if (bytes == 0) return nullptr;
  if (bytes < kOwnPagesFrom) {
    void* block = ::operator new(bytes);
    std::memset(block, 0, bytes);
    return block;
  }
  // Fresh pages come zeroed.
  void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!block) throw std::bad_alloc();
  return block;
}

void FreeSystemBlock(void* block, size_t bytes) noexcept {
  if (!block) return;
  if (bytes < kOwnPagesFrom) {
    ::operator delete(block);
  } else {
    VirtualFree(block, 0, MEM_RELEASE);
  }
}

}  // namespace qv
