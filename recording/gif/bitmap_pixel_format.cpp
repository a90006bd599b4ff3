#include "recording/gif/bitmap_pixel_format.h"

#include <algorithm>
#include <optional>

#include "recording/gif/color_lookup.h"
#include "recording/gif/color_quantizer.h"

namespace qv {

namespace {

TGIFBitmap ExpandIndices(const TGIFBitmapView& Source) {
  TGIFBitmap Result(Source.Width, Source.Height, pf8bit);
  Result.ColorTable.assign(Source.ColorTable, Source.ColorTable + Source.ColorTableCount);
  const int Bits = PixelFormatBits(Source.PixelFormat);
  for (int Y = 0; Y < Source.Height; ++Y) {
    const std::uint8_t* In = Source.ScanLine(Y);
    std::uint8_t* Out = Result.ScanLine(Y);
    for (int X = 0; X < Source.Width; ++X) {
      Out[X] = Bits == 1 ? (In[X >> 3] >> (7 - (X & 7))) & 1 : (In[X >> 1] >> (X & 1 ? 0 : 4)) & 15;
    }
  }
  return Result;
}

// The frame's own colours, or nothing when it has more than 256.
std::optional<TGIFBitmap> ExactColors(const TPixelView& Source) {
  TGIFBitmap Result(Source.Width, Source.Height, pf8bit);
  constexpr int SlotBits = 10;  // 1024 slots for at most 256 keys
  std::vector<std::uint32_t> Keys(std::size_t{1} << SlotBits, 0xFFFFFFFFu);
  std::vector<std::uint8_t> Indices(Keys.size());
  std::vector<TGIFRGBQuad>& Table = Result.ColorTable;
  for (int Y = 0; Y < Source.Height; ++Y) {
    const std::uint32_t* In = Source.Row(Y);
    std::uint8_t* Out = Result.ScanLine(Y);
    std::uint32_t Last = 0xFFFFFFFFu;
    std::uint8_t LastIndex = 0;
    for (int X = 0; X < Source.Width; ++X) {
      const std::uint32_t Color = In[X] & 0xFFFFFF;
      if (Color != Last) {
        std::uint32_t Slot = (Color * 2654435761u) >> (32 - SlotBits);
        while (Keys[Slot] != Color && Keys[Slot] != 0xFFFFFFFFu) {
          Slot = (Slot + 1) & ((1u << SlotBits) - 1);
        }
        if (Keys[Slot] != Color) {
          if (Table.size() == 256) return std::nullopt;
          Keys[Slot] = Color;
          Indices[Slot] = static_cast<std::uint8_t>(Table.size());
          Table.push_back(TGIFRGBQuad{static_cast<std::uint8_t>(Color),
                                      static_cast<std::uint8_t>(Color >> 8),
                                      static_cast<std::uint8_t>(Color >> 16), 0});
        }
        Last = Color;
        LastIndex = Indices[Slot];
      }
      Out[X] = LastIndex;
    }
  }
  return Result;
}

TGIFBitmap NearestOfQuantized(const TPixelView& Source) {
  TColorQuantizer Quantizer(256, 8);
  Quantizer.ProcessImage(Source);
  TGIFPaletteEntries Palette;
  Quantizer.GetColorTable(Palette);
  TSlowColorLookup Lookup(Palette);

  TGIFBitmap Result(Source.Width, Source.Height, pf8bit);
  for (const TGIFColor& C : Palette) {
    Result.ColorTable.push_back(TGIFRGBQuad{C.Blue, C.Green, C.Red, 0});
  }
  std::uint8_t R, G, B;
  for (int Y = 0; Y < Source.Height; ++Y) {
    const std::uint32_t* In = Source.Row(Y);
    std::uint8_t* Out = Result.ScanLine(Y);
    std::uint32_t Last = 0xFFFFFFFFu;
    std::uint8_t LastIndex = 0;
    for (int X = 0; X < Source.Width; ++X) {
      const std::uint32_t Color = In[X] & 0xFFFFFF;
      if (Color != Last) {
        LastIndex = Lookup.Lookup(static_cast<std::uint8_t>(Color >> 16),
                                  static_cast<std::uint8_t>(Color >> 8),
                                  static_cast<std::uint8_t>(Color), R, G, B);
        Last = Color;
      }
      Out[X] = LastIndex;
    }
  }
  return Result;
}

TGIFBitmap ConvertToTrueColor(const TGIFBitmapView& Source, TPixelFormat PixelFormat) {
  TGIFBitmap Result(Source.Width, Source.Height, PixelFormat);
  TGIFRowReader Reader(Source);
  for (int Y = 0; Y < Source.Height; ++Y) {
    const std::uint32_t* In = Reader.Row(Y);
    std::uint8_t* Out = Result.ScanLine(Y);
    if (PixelFormat == pf32bit) {
      std::copy_n(In, Source.Width, reinterpret_cast<std::uint32_t*>(Out));
      continue;
    }
    for (int X = 0; X < Source.Width; ++X, Out += 3) {
      Out[0] = static_cast<std::uint8_t>(In[X]);
      Out[1] = static_cast<std::uint8_t>(In[X] >> 8);
      Out[2] = static_cast<std::uint8_t>(In[X] >> 16);
    }
  }
  return Result;
}

}  // namespace

TGIFBitmap ConvertBitmapTo8Bit(const TGIFBitmapView& Source) {
  if (Source.Empty()) return TGIFBitmap();
  switch (Source.PixelFormat) {
    case pf1bit:
    case pf4bit:
      return ExpandIndices(Source);
    case pf8bit: {
      TGIFBitmap Result(Source.Width, Source.Height, pf8bit);
      Result.ColorTable.assign(Source.ColorTable, Source.ColorTable + Source.ColorTableCount);
      for (int Y = 0; Y < Source.Height; ++Y) {
        std::copy_n(Source.ScanLine(Y), Source.Width, Result.ScanLine(Y));
      }
      return Result;
    }
    default:
      break;
  }
  const TGIFPixels32 Pixels(Source);
  if (std::optional<TGIFBitmap> Exact = ExactColors(Pixels.View())) return std::move(*Exact);
  return NearestOfQuantized(Pixels.View());
}

TPixelFormat GetBitmapPixelFormat(const TGIFBitmap& Bitmap) {
  return Bitmap.PixelFormat();
}

void SetBitmapPixelFormat(TGIFBitmap& Bitmap, TPixelFormat PixelFormat) {
  if (PixelFormat == Bitmap.PixelFormat()) return;
  if (PixelFormat == pf8bit) {
    Bitmap = ConvertBitmapTo8Bit(Bitmap.View());
  } else if (PixelFormat == pf24bit || PixelFormat == pf32bit) {
    Bitmap = ConvertToTrueColor(Bitmap.View(), PixelFormat);
  } else {
    RaiseGIFError(gif_text::UnsupportedPixelFormat);
  }
}

}  // namespace qv
