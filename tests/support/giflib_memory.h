#pragma once
// Feeding giflib's decoder from bytes in memory (DGifOpen with GiflibReadFromMemory and a
// GiflibMemoryReader as its user data), and its encoder into memory (EGifOpen with
// GiflibWriteToMemory and the std::vector<uint8_t> to append to).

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

inline int GiflibWriteToMemory(GifFileType* file, const GifByteType* buffer, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(file->UserData);
  out->insert(out->end(), buffer, buffer + size);
  return size;
}

}  // namespace qv::test
