#pragma once
// The entries of a logical palette, for comparing against the codec's colours.

#include <windows.h>

#include <vector>

namespace qv::test {

inline std::vector<PALETTEENTRY> EntriesOf(HPALETTE palette) {
  std::vector<PALETTEENTRY> entries(256);
  entries.resize(GetPaletteEntries(palette, 0, 256, entries.data()));
  return entries;
}

}  // namespace qv::test
