#pragma once
// Feeding giflib's decoder from bytes in memory (DGifOpen with GiflibReadFromMemory and a
// GiflibMemoryReader as its user data).

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qv::test {

struct GiflibMemoryReader {
  const std::vector<uint8_t>* Data;
  size_t Pos = 0;
};

inline int GiflibReadFromMemory(GifFileType* file, GifByteType* buffer, int size) {
  auto* r = static_cast<GiflibMemoryReader*>(file->UserData);
  const size_t n = std::min<size_t>(size, r->Data->size() - r->Pos);
  std::memcpy(buffer, r->Data->data() + r->Pos, n);
  r->Pos += n;
  return static_cast<int>(n);
}

}  // namespace qv::test
