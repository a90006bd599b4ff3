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
  const std::vector<std::uint8_t>* Data;
  std::size_t Pos = 0;
};

inline int GiflibReadFromMemory(GifFileType* File, GifByteType* Buffer, int Size) {
  auto* R = static_cast<GiflibMemoryReader*>(File->UserData);
  const std::size_t N = std::min<std::size_t>(Size, R->Data->size() - R->Pos);
  std::memcpy(Buffer, R->Data->data() + R->Pos, N);
  R->Pos += N;
  return static_cast<int>(N);
}

}  // namespace qv::test
