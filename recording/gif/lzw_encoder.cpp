/*
 * Turns a frame's pixels into LZW codes and packs them, low bits first, into the output buffer.
 * EncodePixels sends a clear code, takes the first pixel as the current string, then passes the
 * pixels to EncodeSpan. Prefix, FreeEntry, the code width and the bit bucket live in members
 * between spans, so a string may run from one span into the next. The string still open after the
 * last span is sent by EncodePixels.
 */
#include "recording/gif/lzw_encoder.h"

#include <cstring>

namespace qv {

namespace {

constexpr int LastCode = 4095;  // FreeEntry at which the table is reset

inline void Store32(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
  out[2] = static_cast<uint8_t>(v >> 16);
  out[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

THashTable::THashTable()
    : FEntries(new uint32_t[size_t{1} << LookupBits]), FLastExtension(new uint32_t[4096]) {
  Clear();
}

// All ones marks a slot as empty in both arrays. In the cache its upper 20 bits, 0xFFFFF, can
// never equal a pixel byte. The cache must go along with the table, or it would yield codes from
// before the reset.
void THashTable::Clear() {
  std::memset(FEntries.get(), 0xFF, (size_t{1} << LookupBits) * sizeof(uint32_t));
  std::memset(FLastExtension.get(), 0xFF, 4096 * sizeof(uint32_t));
  FCycleUsed = {};
  FSlot0Used = false;
}

// The key must be absent, as duplicates are not looked for. Claim admits at most 8009 entries to
// 32768 slots, so probing finds an empty one.
bool THashTable::Insert(uint32_t key, int code) {
  if (!Claim(key)) return false;
  uint32_t h = LookupSlot(key);
  while (FEntries[h] != EmptyEntry) h = (h + 1) & LookupMask;
  FEntries[h] = (key << 12) | (static_cast<uint32_t>(code) & 0xFFF);
  return true;
}

int THashTable::Lookup(uint32_t key) const {
  for (uint32_t h = LookupSlot(key);; h = (h + 1) & LookupMask) {
    const uint32_t entry = FEntries[h];
    if ((entry >> 12) == key) return static_cast<int>(entry & 0xFFF);
    if (entry == EmptyEntry) return -1;
  }
}

void TLZWEncoder::EmitCode(int value) {
  EmitBits(static_cast<unsigned>(value));
  if (ClearFlag) {
    BitsPerCode = InitialBitsPerCode;
    MaxCode = MaxCodeForWidth(BitsPerCode);
    ClearFlag = false;
  } else if (FreeEntry > MaxCode) {
    ++BitsPerCode;
    MaxCode = BitsPerCode == 12 ? 4096 : MaxCodeForWidth(BitsPerCode);
  }
}

void TLZWEncoder::EmitClear() {
  // Set before EmitCode, so that the clear code itself still goes out at the old width and only
  // later codes use the initial one.
  ClearFlag = true;
  EmitCode(ClearCode);
  HashTable->Clear();
  FreeEntry = ClearCode + 2;
}

void TLZWEncoder::EncodePixels() {
  HashTable = std::make_unique<THashTable>();
  EmitClear();
  bool first = true;
  ForEachSpan([&](const uint8_t* pixel, size_t count) {
    if (first) {
      CheckPixel(*pixel);
      Prefix = *pixel++;
      --count;
      first = false;
    }
    EncodeSpan(pixel, count);
  });
  EmitCode(Prefix);
  HashTable.reset();
}

// The per-pixel loop of EncodePixels. The state lives in locals here: the byte stores of the
// output would otherwise make the compiler reload every member after each of them.
void TLZWEncoder::EncodeSpan(const uint8_t* pixel, size_t count) {
  uint32_t* const table = HashTable->Entries();
  uint32_t* const last = HashTable->LastExtension();
  const uint32_t colors = static_cast<uint32_t>(MaxColor);
  const bool checkColors = MaxColor < 256;
  const uint32_t clear = static_cast<uint32_t>(ClearCode);
  const int initialWidth = InitialBitsPerCode;
  uint8_t* const outBegin = Output.data();
  uint8_t* const outLimit = outBegin + OutputChunk;

  uint64_t bucket = OutputBucket;
  int bits = OutputBits;
  uint8_t* out = outBegin + OutputCount;
  int width = BitsPerCode;
  int max = MaxCode;
  int free = FreeEntry;
  uint32_t pre = static_cast<uint32_t>(Prefix);

  const auto save = [&] {
    OutputBucket = bucket;
    OutputBits = bits;
    OutputCount = static_cast<size_t>(out - outBegin);
    BitsPerCode = width;
    MaxCode = max;
    FreeEntry = free;
    Prefix = static_cast<int>(pre);
  };
  const auto put = [&](uint32_t code) {
    // Fewer than 32 bits are waiting here, so a code of at most 12 fits the 64-bit bucket.
    bucket |= static_cast<uint64_t>(code) << bits;
    bits += width;
    if (bits >= 32) {
      Store32(out, static_cast<uint32_t>(bucket));
      out += 4;
      bucket >>= 32;
      bits -= 32;
      if (out >= outLimit) {
        // FlushOutput works on the members, so the locals must be stored first.
        save();
        FlushOutput();
        out = outBegin;
      }
    }
  };

  for (const uint8_t* const end = pixel + count; pixel != end; ++pixel) {
    const uint32_t c = *pixel;
    if (checkColors && c >= colors) {
      save();
      RaiseColorNotInTable();
    }
    const uint32_t cached = last[pre];
    if ((cached >> 12) == c) {
      pre = cached & 0xFFF;
      continue;
    }
    // Prefix 258 and pixel 7 give 66055. Stored codes end at 4094, so no key reaches 0xFFFFF, the
    // key part of an empty entry.
    const uint32_t key = (pre << 8) | c;
    uint32_t h = THashTable::LookupSlot(key);
    uint32_t entry;
    for (;; h = (h + 1) & THashTable::LookupMask) {
      entry = table[h];
      if ((entry >> 12) == key || entry == THashTable::EmptyEntry) break;
    }
    if (entry != THashTable::EmptyEntry) {
      last[pre] = (c << 12) | (entry & 0xFFF);
      pre = entry & 0xFFF;
      continue;
    }

    // The string is new: send its prefix, widening once the next code no longer fits.
    put(pre);
    if (free > max) {
      ++width;
      // At 12 bits the limit of 4096 is out of reach for free, which stops at 4095, so the width
      // grows no further.
      max = width == 12 ? 4096 : MaxCodeForWidth(width);
    }
    pre = c;
    // Claim comes second, so it takes room only for an entry that is then stored. On a reset the
    // new string is dropped, but its pixel c stays in pre and starts the next string.
    if (free >= LastCode || !HashTable->Claim(key)) {
      put(clear);
      width = initialWidth;
      max = MaxCodeForWidth(width);
      HashTable->Clear();
      free = static_cast<int>(clear) + 2;
    } else {
      table[h] = (key << 12) | static_cast<uint32_t>(free);
      // pre already holds c, so the old prefix is taken back from the key.
      last[key >> 8] = (c << 12) | static_cast<uint32_t>(free);
      ++free;
    }
  }
  save();
  // Whole bytes back to the byte-wise path, so that EmitBits sees fewer than 8 bits.
  while (OutputBits >= 8) {
    Output[OutputCount++] = static_cast<uint8_t>(OutputBucket);
    OutputBucket >>= 8;
    OutputBits -= 8;
  }
  if (OutputCount >= OutputChunk) FlushOutput();
}

}  // namespace qv
