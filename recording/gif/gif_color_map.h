// Colour tables of the logical screen (global) and of a frame (local).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "recording/gif/gif_item.h"

namespace qv {

class TGIFHeader;
class TGIFSubImage;

// Also the byte order of a GIF colour table entry.
struct TGIFColor {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  friend bool operator==(const TGIFColor&, const TGIFColor&) = default;
};
using TColorMap = std::array<TGIFColor, 256>;

struct TColorUsage {
  int Count = 0;
  int Index = 0;
};
using TColorUsageTable = std::array<TColorUsage, 256>;
// New index of every old pixel index.
using TColorRemap = std::array<std::uint8_t, 256>;

class TGIFColorMap : public TGIFPersistent {
 public:
  static constexpr int MaxColors = 256;

  TGIFColorMap() = default;

  const TGIFColor* Data() const { return FColorMap.data(); }
  int Count() const { return FCount; }
  int Capacity() const { return static_cast<int>(FColorMap.size()); }
  bool Optimized() const { return FOptimized; }
  void SetOptimized(bool Value) { FOptimized = Value; }
  int BitsPerPixel() const { return BitsForColors(FCount); }

  // An index outside the table warns and reads entry 0.
  TColor GetColor(int Index);
  void SetColor(int Index, TColor Value);

  virtual void ReportWarning(TGIFSeverity Severity, const std::string& Message) = 0;
  virtual void CountColorUsage(TColorUsageTable& Usage) = 0;
  virtual void RemapPixels(const TColorRemap& Map) = 0;
  // Sorts by use, most used first, and drops unused colours; False when nothing was done.
  virtual bool Optimize() = 0;
  // Drops whatever was made from the entries (the owner's palette).
  virtual void Changed() = 0;

  void Assign(const TGIFColorMap& Source);
  void Clear();

  static TGIFColor Color2RGB(TColor Color);
  static TColor RGB2Color(TGIFColor Color);

  // Pads with black to the power of two that the file format requires.
  void SaveToStream(ByteStream& Stream) const;
  void LoadFromStream(ByteStream& Stream, int Count);

  // First match when optimised (the most used), else the last one; -1 when absent.
  int IndexOf(TColor Color) const;
  int Add(TColor Color);
  int AddUnique(TColor Color);
  void Delete(int Index);

  void ImportColorMap(const TGIFColor* Map, int Count);
  // Count quads of blue, green, red, reserved.
  void ImportColorTable(const void* Pal, int Count);

 protected:
  bool OptimizeByUsage();

 private:
  void Reserve(int Entries);

  std::vector<TGIFColor> FColorMap;  // size() is the capacity
  int FCount = 0;
  bool FOptimized = false;
};

class TGIFGlobalColorMap final : public TGIFColorMap {
 public:
  explicit TGIFGlobalColorMap(TGIFHeader* HeaderItem) : FHeader(HeaderItem) {}

  void ReportWarning(TGIFSeverity Severity, const std::string& Message) override;
  void CountColorUsage(TColorUsageTable& Usage) override;
  void RemapPixels(const TColorRemap& Map) override;
  bool Optimize() override;
  void Changed() override;

 private:
  TGIFHeader* FHeader;
};

class TGIFLocalColorMap final : public TGIFColorMap {
 public:
  explicit TGIFLocalColorMap(TGIFSubImage* SubImage) : FSubImage(SubImage) {}

  void ReportWarning(TGIFSeverity Severity, const std::string& Message) override;
  void CountColorUsage(TColorUsageTable& Usage) override;
  void RemapPixels(const TColorRemap& Map) override;
  bool Optimize() override;
  void Changed() override;

 private:
  TGIFSubImage* FSubImage;
};

}  // namespace qv
