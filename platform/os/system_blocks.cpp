/*
 * Takes blocks from the ordinary heap and clears them by hand, because operator new leaves their
 * contents undefined.
 */
#include "platform/os/system_blocks.h"

#ifndef _WIN32  // system_blocks_win.cpp serves Windows

#include <cstring>

namespace qv {

void* AllocateSystemBlock(size_t bytes) {
  if (bytes == 0) return nullptr;
  void* block = ::operator new(bytes);
  std::memset(block, 0, bytes);
  return block;
}

void FreeSystemBlock(void* block, size_t) noexcept {
  ::operator delete(block);
}

}  // namespace qv

#endif
