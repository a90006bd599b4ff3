#pragma once
// Colour tables of the logical screen (global) and of a frame (local).

#include <array>
#include <cstdint>
#include <vector>

#include "recording/gif/gif_item.h"

namespace qv {

class TGIFHeader;
class TGIFSubImage;

// Also the byte order of a GIF colour table entry.
struct TGIFColor {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  friend bool operator==(const TGIFColor&, const TGIFColor&) = default;
};
using TColorMap = std::array<TGIFColor, 256>;

struct TColorUsage {
  int Count = 0;
  int Index = 0;
};
using TColorUsageTable = std::array<TColorUsage, 256>;
// New index of every old pixel index.
using TColorRemap = std::array<uint8_t, 256>;

class TGIFColorMap : public TGIFPersistent {
 public:
  static constexpr int MaxColors = 256;

  TGIFColorMap() = default;

  const TGIFColor* Data() const { return FColorMap.data(); }
  int Count() const { return FCount; }
  int Capacity() const { return static_cast<int>(FColorMap.size()); }
  bool Optimized() const { return FOptimized; }
  void SetOptimized(bool value) { FOptimized = value; }
  int BitsPerPixel() const { return BitsForColors(FCount); }

  // An index outside the table warns and reads entry 0.
  TColor GetColor(int index);
  void SetColor(int index, TColor value);

  virtual void ReportWarning(TGIFSeverity severity, const std::string& message) = 0;
  virtual void CountColorUsage(TColorUsageTable& usage) = 0;
  virtual void RemapPixels(const TColorRemap& map) = 0;
  // Sorts by use, most used first, and drops unused colours; False when nothing was done.
  virtual bool Optimize() = 0;
  // Drops whatever was made from the entries (the owner's palette).
  virtual void Changed() = 0;

  void Assign(const TGIFColorMap& source);
  void Clear();

  static TGIFColor Color2RGB(TColor color);
  static TColor RGB2Color(TGIFColor color);

  // Pads with black to the power of two that the file format requires.
  void SaveToStream(TByteStream& stream) const;
  void LoadFromStream(TByteStream& stream, int count);

  // First match when optimised (the most used), else the last one; -1 when absent.
  int IndexOf(TColor color) const;
  int Add(TColor color);
  int AddUnique(TColor color);
  void Delete(int index);

  void ImportColorMap(const TGIFColor* map, int count);
  // Count quads of blue, green, red, reserved.
  void ImportColorTable(const void* pal, int count);

 protected:
  bool OptimizeByUsage();

 private:
  void Reserve(int entries);

  std::vector<TGIFColor> FColorMap;  // size() is the capacity
  int FCount = 0;
  bool FOptimized = false;
};

class TGIFGlobalColorMap final : public TGIFColorMap {
 public:
  explicit TGIFGlobalColorMap(TGIFHeader* headerItem) : FHeader(headerItem) {}

  void ReportWarning(TGIFSeverity severity, const std::string& message) override;
  void CountColorUsage(TColorUsageTable& usage) override;
  void RemapPixels(const TColorRemap& map) override;
  bool Optimize() override;
  void Changed() override;

 private:
  TGIFHeader* FHeader;
};

class TGIFLocalColorMap final : public TGIFColorMap {
 public:
  explicit TGIFLocalColorMap(TGIFSubImage* subImage) : FSubImage(subImage) {}

  void ReportWarning(TGIFSeverity severity, const std::string& message) override;
  void CountColorUsage(TColorUsageTable& usage) override;
  void RemapPixels(const TColorRemap& map) override;
  bool Optimize() override;
  void Changed() override;

 private:
  TGIFSubImage* FSubImage;
};

}  // namespace qv
