/*
 * Converts bitmaps between pixel formats, chiefly down to 8-bit indices with a colour table.
 * Sources that already hold indices keep them and their table. Others are read as 32-bit pixels
 * and first tried with their exact colours; past 256 of them, a quantized palette and a
 * nearest-colour lookup take over in the same result bitmap. Both attempts share MapColorRuns and
 * differ only in how a colour gets its index.
 */
#include "recording/gif/bitmap_pixel_format.h"

#include <algorithm>

#include "recording/gif/color_lookup.h"
#include "recording/gif/color_quantizer.h"

namespace qv {

namespace {

TGIFBitmap ExpandIndices(const TGIFBitmapView& source) {
  TGIFBitmap result(source.Width, source.Height, pf8bit);
  result.ColorTable.assign(source.ColorTable, source.ColorTable + source.ColorTableCount);
  const int bits = PixelFormatBits(source.PixelFormat);
  for (int y = 0; y < source.Height; ++y) {
    const uint8_t* in = source.ScanLine(y);
    uint8_t* out = result.ScanLine(y);
    for (int x = 0; x < source.Width; ++x) {
      // The leftmost pixel sits in the highest bits. With 1 bit, x = 10 reads byte 1 shifted right
      // by 5; with 4 bits, x = 3 reads the low half of byte 1 and x = 2 the high half.
      out[x] = bits == 1 ? (in[x >> 3] >> (7 - (x & 7))) & 1 : (in[x >> 1] >> (x & 1 ? 0 : 4)) & 15;
    }
  }
  return result;
}

// Gives every pixel the index that indexOf tells for its colour (0xRRGGBB), asked once per
// run of one colour; false as soon as indexOf tells none (a negative value).
template <class IndexOf>
bool MapColorRuns(const TPixelView& source, TGIFBitmap& result, IndexOf indexOf) {
  for (int y = 0; y < source.Height; ++y) {
    const uint32_t* in = source.Row(y);
    uint8_t* out = result.ScanLine(y);
    // No masked 24-bit colour can equal this, so the first pixel of a row always asks indexOf.
    uint32_t last = 0xFFFFFFFFu;
    uint8_t lastIndex = 0;
    for (int x = 0; x < source.Width; ++x) {
      const uint32_t color = in[x] & 0xFFFFFF;
      if (color != last) {
        const int index = indexOf(color);
        // Leaves the rows partly filled; a caller that goes on with the same bitmap must map it
        // from the start.
        if (index < 0) return false;
        last = color;
        lastIndex = static_cast<uint8_t>(index);
      }
      out[x] = lastIndex;
    }
  }
  return true;
}

// The frame's own colours in Result, or false when it has more than 256.
bool ExactColors(const TPixelView& source, TGIFBitmap& result) {
  // At most a quarter of the slots fill up, so the probing below always reaches the colour or a
  // free slot.
  constexpr int slotBits = 10;  // 1024 slots for at most 256 keys
  std::vector<uint32_t> keys(size_t{1} << slotBits, 0xFFFFFFFFu);
  std::vector<uint8_t> indices(keys.size());
  std::vector<TGIFRGBQuad>& table = result.ColorTable;
  const bool fits = MapColorRuns(source, result, [&](uint32_t color) {
    // Multiplies modulo 2^32 and keeps the top 10 bits: colour 0 lands in slot 0, colour 1 in slot
    // 632. Collisions move on to the next slot, wrapping at the end.
    uint32_t slot = (color * 2654435761u) >> (32 - slotBits);
    while (keys[slot] != color && keys[slot] != 0xFFFFFFFFu) {
      slot = (slot + 1) & ((1u << slotBits) - 1);
    }
    if (keys[slot] != color) {
      // Reached only by a colour not yet in the table, so exactly 256 colours still fit and the
      // 257th gives up.
      if (table.size() == 256) return -1;
      keys[slot] = color;
      indices[slot] = static_cast<uint8_t>(table.size());
      // Blue is the low byte: 0x112233 is stored as 0x33, 0x22, 0x11.
      table.push_back(TGIFRGBQuad{static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                                  static_cast<uint8_t>(color >> 16), 0});
    }
    return int{indices[slot]};
  });
  return fits;
}

// Into Result, which a failed ExactColors leaves with its size: one frame-sized buffer less.
void NearestOfQuantized(const TPixelView& source, TGIFBitmap& result) {
  TColorQuantizer quantizer(256, 8);
  quantizer.ProcessImage(source);
  TGIFPaletteEntries palette;
  quantizer.GetColorTable(palette);
  TSlowColorLookup lookup(palette);

  // The failed exact attempt left its 256 colours here; the new indices must count from the
  // palette's first entry.
  result.ColorTable.clear();
  for (const TGIFColor& c : palette) {
    result.ColorTable.push_back(TGIFRGBQuad{c.Blue, c.Green, c.Red, 0});
  }
  uint8_t r, g, b;
  MapColorRuns(source, result, [&](uint32_t color) {
    return int{lookup.Lookup(static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                             static_cast<uint8_t>(color), r, g, b)};
  });
}

TGIFBitmap ConvertToTrueColor(const TGIFBitmapView& source, TPixelFormat pixelFormat) {
  TGIFBitmap result(source.Width, source.Height, pixelFormat);
  TGIFRowReader reader(source);
  for (int y = 0; y < source.Height; ++y) {
    const uint32_t* in = reader.Row(y);
    uint8_t* out = result.ScanLine(y);
    if (pixelFormat == pf32bit) {
      std::copy_n(in, source.Width, reinterpret_cast<uint32_t*>(out));
      continue;
    }
    // Starts from ScanLine on each row, so any padding at a row's end is skipped; bytes go out
    // blue, green, red.
    for (int x = 0; x < source.Width; ++x, out += 3) {
      out[0] = static_cast<uint8_t>(in[x]);
      out[1] = static_cast<uint8_t>(in[x] >> 8);
      out[2] = static_cast<uint8_t>(in[x] >> 16);
    }
  }
  return result;
}

}  // namespace

TGIFBitmap ConvertBitmapTo8Bit(const TGIFBitmapView& source) {
  if (source.Empty()) return TGIFBitmap();
  switch (source.PixelFormat) {
    case pf1bit:
    case pf4bit:
      return ExpandIndices(source);
    case pf8bit: {
      TGIFBitmap result(source.Width, source.Height, pf8bit);
      result.ColorTable.assign(source.ColorTable, source.ColorTable + source.ColorTableCount);
      for (int y = 0; y < source.Height; ++y) {
        std::copy_n(source.ScanLine(y), source.Width, result.ScanLine(y));
      }
      return result;
    }
    default:
      break;
  }
  const TGIFPixels32 pixels(source);
  TGIFBitmap result(source.Width, source.Height, pf8bit);
  // ExactColors appends to the table and relies on finding it empty, as it is in this new bitmap.
  if (!ExactColors(pixels.View(), result)) NearestOfQuantized(pixels.View(), result);
  return result;
}

TPixelFormat GetBitmapPixelFormat(const TGIFBitmap& bitmap) {
  return bitmap.PixelFormat();
}

void SetBitmapPixelFormat(TGIFBitmap& bitmap, TPixelFormat pixelFormat) {
  if (pixelFormat == bitmap.PixelFormat()) return;
  if (pixelFormat == pf8bit) {
    // The view reads the bitmap's own pixels, so the result is built completely before it replaces
    // them.
    bitmap = ConvertBitmapTo8Bit(bitmap.View());
  } else if (pixelFormat == pf24bit || pixelFormat == pf32bit) {
    bitmap = ConvertToTrueColor(bitmap.View(), pixelFormat);
  } else {
    // Formats of 1 and 4 bits can be read but not produced; asking for one passes only when the
    // bitmap already has it.
    RaiseGIFError(gif_text::UnsupportedPixelFormat);
  }
}

}  // namespace qv
