#pragma once
// Variable-length-code LZW of GIF89a with a string table that resets once codes up to 4094
// are in use.

#include <array>
#include <cstdint>
#include <memory>

#include "recording/gif/gif_encoder.h"

namespace qv {

namespace lzw_detail {
// Bit i set: slot i lies on the probe cycle (doubling modulo 8009) of slot 1; the other
// cycle is that of slot 3.
constexpr std::array<uint64_t, (8009 + 63) / 64> MakeCycleOfOne() {
  std::array<uint64_t, (8009 + 63) / 64> bits{};
  uint32_t h = 1;
  for (int i = 0; i < 4004; ++i) {
    bits[h / 64] |= uint64_t{1} << (h % 64);
    h = 2 * h % 8009;
  }
  return bits;
}
inline constexpr auto CycleOfOne = MakeCycleOfOne();
}  // namespace lzw_detail

// The LZW string table. It behaves as open addressing over 8009 slots, each key starting at
// HashSlot and probing by NextProbeSlot, and that is what decides when an insertion fails:
// doubling modulo the prime 8009 has order 4004, so every probe stays within one of two cycles
// of 4004 slots (slot 0 lies outside both and probes on into the cycle of 8008). An insertion
// fails exactly when its cycle is full, which only a table of few colours can reach before its
// regular reset. Lookups themselves run on a sparser power-of-two table that gives the same
// answers far faster, behind a cache of each prefix's last extension (screens repeat them).
class THashTable {
 public:
  static constexpr uint32_t HashSize = 8009;
  static constexpr int CycleLength = 4004;
  static constexpr uint32_t EmptyEntry = 0xFFFFFFFF;

  THashTable();
  void Clear();
  // False when no empty slot is reachable from the key's start slot; nothing is stored then.
  bool Insert(uint32_t key, int code);
  // The code, or -1 when the key is absent.
  int Lookup(uint32_t key) const;

  static constexpr uint32_t HashSlot(uint32_t key) { return (key ^ (key >> 4)) % HashSize; }
  static constexpr uint32_t NextProbeSlot(uint32_t h) {
    if (h == 0) return HashSize - 1;
    const uint32_t twice = 2 * h;
    return twice >= HashSize ? twice - HashSize : twice;
  }

  // For the encoder's loop. Entries hold the key in bits 31..12 and the code in bits 11..0.
  static constexpr int LookupBits = 15;
  static constexpr uint32_t LookupMask = (1u << LookupBits) - 1;
  static constexpr uint32_t LookupSlot(uint32_t key) {
    return (key * 0x9E3779B1u) >> (32 - LookupBits);
  }
  uint32_t* Entries() { return FEntries.get(); }
  // Per prefix code: its last extension's pixel in bits 31..12, that string's code below.
  uint32_t* LastExtension() { return FLastExtension.get(); }
  // Takes room in the key's probe cycle for a new entry; false when the cycle is full.
  bool Claim(uint32_t key) {
    const uint32_t slot = HashSlot(key);
    if (slot == 0 && !FSlot0Used) {
      FSlot0Used = true;
      return true;
    }
    int& used = FCycleUsed[CycleOf(slot)];
    if (used == CycleLength) return false;
    ++used;
    return true;
  }

 private:
  // Slot 0 probes on into the cycle of slot 8008.
  static int CycleOf(uint32_t slot) {
    if (slot == 0) slot = HashSize - 1;
    return static_cast<int>((lzw_detail::CycleOfOne[slot / 64] >> (slot % 64)) & 1);
  }

  std::unique_ptr<uint32_t[]> FEntries;
  std::unique_ptr<uint32_t[]> FLastExtension;
  std::array<int, 2> FCycleUsed{};
  bool FSlot0Used = false;
};

class TLZWEncoder final : public GIFImage::TGIFEncoder {
 protected:
  void EncodePixels() override;

 private:
  void EmitCode(int value);
  void EmitClear();
  void EncodeSpan(const uint8_t* pixel, size_t count);

  int Prefix = 0;
  int FreeEntry = 0;
  std::unique_ptr<THashTable> HashTable;
};

}  // namespace qv
