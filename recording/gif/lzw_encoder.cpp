#include "recording/gif/lzw_encoder.h"

#include <cstring>

namespace qv {

namespace {

constexpr int LastCode = 4095;  // FreeEntry at which the table is reset

inline void Store32(std::uint8_t* Out, std::uint32_t V) {
  Out[0] = static_cast<std::uint8_t>(V);
  Out[1] = static_cast<std::uint8_t>(V >> 8);
  Out[2] = static_cast<std::uint8_t>(V >> 16);
  Out[3] = static_cast<std::uint8_t>(V >> 24);
}

}  // namespace

THashTable::THashTable()
    : FEntries(new std::uint32_t[std::size_t{1} << LookupBits]),
      FLastExtension(new std::uint32_t[4096]) {
  Clear();
}

void THashTable::Clear() {
  std::memset(FEntries.get(), 0xFF, (std::size_t{1} << LookupBits) * sizeof(std::uint32_t));
  std::memset(FLastExtension.get(), 0xFF, 4096 * sizeof(std::uint32_t));
  FCycleUsed = {};
  FSlot0Used = false;
}

bool THashTable::Insert(std::uint32_t Key, int Code) {
  if (!Claim(Key)) return false;
  std::uint32_t H = LookupSlot(Key);
  while (FEntries[H] != EmptyEntry) H = (H + 1) & LookupMask;
  FEntries[H] = (Key << 12) | (static_cast<std::uint32_t>(Code) & 0xFFF);
  return true;
}

int THashTable::Lookup(std::uint32_t Key) const {
  for (std::uint32_t H = LookupSlot(Key);; H = (H + 1) & LookupMask) {
    const std::uint32_t Entry = FEntries[H];
    if ((Entry >> 12) == Key) return static_cast<int>(Entry & 0xFFF);
    if (Entry == EmptyEntry) return -1;
  }
}

void TLZWEncoder::EmitCode(int Value) {
  EmitBits(static_cast<unsigned>(Value));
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
  ClearFlag = true;
  EmitCode(ClearCode);
  HashTable->Clear();
  FreeEntry = ClearCode + 2;
}

void TLZWEncoder::EncodePixels() {
  HashTable = std::make_unique<THashTable>();
  EmitClear();
  bool First = true;
  ForEachSpan([&](const std::uint8_t* Pixel, std::size_t Count) {
    if (First) {
      CheckPixel(*Pixel);
      Prefix = *Pixel++;
      --Count;
      First = false;
    }
    EncodeSpan(Pixel, Count);
  });
  EmitCode(Prefix);
  HashTable.reset();
}

// The per-pixel loop of EncodePixels. The state lives in locals here: the byte stores of the
// output would otherwise make the compiler reload every member after each of them.
void TLZWEncoder::EncodeSpan(const std::uint8_t* Pixel, std::size_t Count) {
  std::uint32_t* const Table = HashTable->Entries();
  std::uint32_t* const Last = HashTable->LastExtension();
  const std::uint32_t Colors = static_cast<std::uint32_t>(MaxColor);
  const bool CheckColors = MaxColor < 256;
  const std::uint32_t Clear = static_cast<std::uint32_t>(ClearCode);
  const int InitialWidth = InitialBitsPerCode;
  std::uint8_t* const OutBegin = Output.data();
  std::uint8_t* const OutLimit = OutBegin + OutputChunk;

  std::uint64_t Bucket = OutputBucket;
  int Bits = OutputBits;
  std::uint8_t* Out = OutBegin + OutputCount;
  int Width = BitsPerCode;
  int Max = MaxCode;
  int Free = FreeEntry;
  std::uint32_t Pre = static_cast<std::uint32_t>(Prefix);

  const auto Save = [&] {
    OutputBucket = Bucket;
    OutputBits = Bits;
    OutputCount = static_cast<std::size_t>(Out - OutBegin);
    BitsPerCode = Width;
    MaxCode = Max;
    FreeEntry = Free;
    Prefix = static_cast<int>(Pre);
  };
  const auto Put = [&](std::uint32_t Code) {
    Bucket |= static_cast<std::uint64_t>(Code) << Bits;
    Bits += Width;
    if (Bits >= 32) {
      Store32(Out, static_cast<std::uint32_t>(Bucket));
      Out += 4;
      Bucket >>= 32;
      Bits -= 32;
      if (Out >= OutLimit) {
        Save();
        FlushOutput();
        Out = OutBegin;
      }
    }
  };

  for (const std::uint8_t* const End = Pixel + Count; Pixel != End; ++Pixel) {
    const std::uint32_t C = *Pixel;
    if (CheckColors && C >= Colors) {
      Save();
      RaiseColorNotInTable();
    }
    const std::uint32_t Cached = Last[Pre];
    if ((Cached >> 12) == C) {
      Pre = Cached & 0xFFF;
      continue;
    }
    const std::uint32_t Key = (Pre << 8) | C;
    std::uint32_t H = THashTable::LookupSlot(Key);
    std::uint32_t Entry;
    for (;; H = (H + 1) & THashTable::LookupMask) {
      Entry = Table[H];
      if ((Entry >> 12) == Key || Entry == THashTable::EmptyEntry) break;
    }
    if (Entry != THashTable::EmptyEntry) {
      Last[Pre] = (C << 12) | (Entry & 0xFFF);
      Pre = Entry & 0xFFF;
      continue;
    }

    // The string is new: send its prefix, widening once the next code no longer fits.
    Put(Pre);
    if (Free > Max) {
      ++Width;
      Max = Width == 12 ? 4096 : MaxCodeForWidth(Width);
    }
    Pre = C;
    if (Free >= LastCode || !HashTable->Claim(Key)) {
      Put(Clear);
      Width = InitialWidth;
      Max = MaxCodeForWidth(Width);
      HashTable->Clear();
      Free = static_cast<int>(Clear) + 2;
    } else {
      Table[H] = (Key << 12) | static_cast<std::uint32_t>(Free);
      Last[Key >> 8] = (C << 12) | static_cast<std::uint32_t>(Free);
      ++Free;
    }
  }
  Save();
  // Whole bytes back to the byte-wise path, so that EmitBits sees fewer than 8 bits.
  while (OutputBits >= 8) {
    Output[OutputCount++] = static_cast<std::uint8_t>(OutputBucket);
    OutputBucket >>= 8;
    OutputBits -= 8;
  }
  if (OutputCount >= OutputChunk) FlushOutput();
}

}  // namespace qv
