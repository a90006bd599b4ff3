/*
 * Turns an uncompressed BMP, given as bytes or as a file name, into a bitmap or into a view of its
 * pixels. Every route passes through View, which checks the header fields and describes the pixels
 * where they lie. Decode then copies them row by row, while ReadBMPView hands the view itself to
 * the caller, whose buffer must outlive it. The file routes start with ReadFile, which places the
 * pixels on an aligned address, and Named puts the file name in front of any later error.
 */
#include "recording/gif/bmp_reader.h"

#include <climits>
#include <cstring>
#include <fstream>

#include "platform/text/paths.h"
#include "recording/gif/gif_item.h"

namespace qv {

namespace {

// Little-endian and without a bounds check, so the caller must know that the bytes exist: 34 12
// gives 0x1234.
uint32_t U16(const uint8_t* f, size_t at) {
  return f[at] | (f[at + 1] << 8);
}
uint32_t U32(const uint8_t* f, size_t at) {
  // The top byte is widened before its shift, because a value of 0x80 or more shifted by 24 does
  // not fit an int.
  return f[at] | (f[at + 1] << 8) | (f[at + 2] << 16) | (uint32_t{f[at + 3]} << 24);
}

// Borrowed bytes, so that a whole vector and the padded part of a read buffer can both go to View.
struct TBytes {
  const uint8_t* Data;
  size_t Size;
  const uint8_t* data() const { return Data; }
  size_t size() const { return Size; }
  uint8_t operator[](size_t at) const { return Data[at]; }
};

TGIFBitmapView View(const TBytes file, std::vector<TGIFRGBQuad>& colorTable) {
  // 54 bytes cover every fixed-offset read below, the last of which ends at byte 49.
  if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M') throw EBMPError("not a BMP file");
  const uint64_t offset = U32(file.data(), 10);
  const uint32_t headerSize = U32(file.data(), 14);
  // Summed in 64 bits, since a header size near 2^32 would otherwise wrap round and pass.
  if (headerSize < 40 || 14 + uint64_t{headerSize} > file.size()) {
    throw EBMPError("unsupported BMP header");
  }
  const auto width = static_cast<int32_t>(U32(file.data(), 18));
  const auto rawHeight = static_cast<int32_t>(U32(file.data(), 22));
  const uint32_t planes = U16(file.data(), 26);
  const uint32_t bits = U16(file.data(), 28);
  const uint32_t compression = U32(file.data(), 30);
  const uint32_t colorsUsed = U32(file.data(), 46);
  // A negative height marks rows stored top down. INT32_MIN is refused because its negation does
  // not fit an int.
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || planes != 1) {
    throw EBMPError("invalid BMP size");
  }
  const bool topDown = rawHeight < 0;
  const int height = topDown ? -rawHeight : rawHeight;

  TPixelFormat format;
  switch (bits) {
    case 1:
      format = pf1bit;
      break;
    case 4:
      format = pf4bit;
      break;
    case 8:
      format = pf8bit;
      break;
    case 16:
      // Without masks 16 bits mean 5-5-5; the mask check below changes this to pf16bit for 5-6-5.
      format = pf15bit;
      break;
    case 24:
      format = pf24bit;
      break;
    case 32:
      format = pf32bit;
      break;
    default:
      throw EBMPError("unsupported BMP: " + std::to_string(bits) + " bits per pixel");
  }
  constexpr uint32_t biRgb = 0, biBitfields = 3;
  if (compression == biBitfields && (bits == 16 || bits == 32)) {
    // The three masks are read straight after the first 40 header bytes, whatever the header size
    // says, so the file needs 66 bytes.
    const size_t at = 14 + 40;
    if (at + 12 > file.size()) throw EBMPError("truncated BMP");
    const uint32_t r = U32(file.data(), at), g = U32(file.data(), at + 4),
                   b = U32(file.data(), at + 8);
    if (bits == 16 && r == 0xF800 && g == 0x07E0 && b == 0x001F) {
      format = pf16bit;
    } else if (!(bits == 16 && r == 0x7C00 && g == 0x03E0 && b == 0x001F) &&
               !(bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF)) {
      throw EBMPError("unsupported BMP colour masks");
    }
  } else if (compression != biRgb) {
    throw EBMPError("unsupported BMP: compressed");
  }

  // The header's claims are checked against the file before anything of their size is made:
  // a file of a hundred bytes may claim gigabytes of pixels.
  if (width > 0xFFFF || height > 0xFFFF) throw EBMPError(gif_text::InvalidImageDimensions);
  // Rows are padded to 32 bits: three pixels of 24 bits take 9 bytes and are stored in 12.
  const uint64_t stride = static_cast<uint64_t>(AlignedRowBytes(width, bits, 32));
  // At the size limit the product is about 17 GB, which needs the 64-bit arithmetic.
  if (offset + stride * static_cast<uint64_t>(height) > file.size()) {
    throw EBMPError("truncated BMP");
  }

  colorTable.clear();
  if (bits <= 8) {
    // Zero colours used means a full table: 2, 16 or 256 entries.
    const uint32_t count = colorsUsed ? colorsUsed : 1u << bits;
    const uint64_t table = 14 + uint64_t{headerSize};
    if (count > (1u << bits) || table + 4ull * count > file.size()) {
      throw EBMPError("invalid BMP colour table");
    }
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* q = file.data() + table + 4 * i;
      colorTable.push_back(TGIFRGBQuad{q[0], q[1], q[2], 0});
    }
  }
  TGIFBitmapView view;
  view.Bits = file.data() + offset;
  view.Width = width;
  view.Height = height;
  view.PixelFormat = format;
  view.Stride = static_cast<ptrdiff_t>(stride);
  view.BottomUp = !topDown;
  // Points into the caller's vector, so adding to or clearing that vector ends the view's colour
  // table.
  view.ColorTable = colorTable.empty() ? nullptr : colorTable.data();
  view.ColorTableCount = static_cast<int>(colorTable.size());
  return view;
}

// The checked view copied into the caller's bitmap, with its colour table.
void Decode(const TBytes file, TGIFBitmap& bitmap) {
  std::vector<TGIFRGBQuad> colorTable;
  // View throws before the bitmap is touched, so a refused file leaves the caller's bitmap as it
  // was.
  const TGIFBitmapView view = View(file, colorTable);
  bitmap.Reshape(view.Width, view.Height, view.PixelFormat);  // every row is copied below
  bitmap.ColorTable = std::move(colorTable);
  const size_t rowBytes = static_cast<size_t>(view.Stride);
  for (int y = 0; y < view.Height; ++y) std::memcpy(bitmap.ScanLine(y), view.ScanLine(y), rowBytes);
}

// One read of the whole file: a frame file is megabytes, and byte-wise reading was the larger
// part of encoding a recorded frame. The file starts `pad` bytes into the buffer, chosen so
// that the pixels start on a 16-byte boundary: a view reads them as whole words.
TBytes ReadFile(const std::string& fileName, TSystemBlockVector<uint8_t>& file) {
  // Opened at its end, so that tellg gives the size.
  std::ifstream in(PathFromUtf8(fileName), std::ios::binary | std::ios::ate);
  if (!in) throw EBMPError(fileName + ": cannot be opened");
  const std::streamoff size = in.tellg();
  if (size < 0) throw EBMPError(fileName + ": cannot be read");
  // Stays zero for a file under 14 bytes; View refuses such a file afterwards.
  uint8_t header[14] = {};
  in.seekg(0);
  if (size >= 14 && !in.read(reinterpret_cast<char*>(header), 14)) {
    throw EBMPError(fileName + ": cannot be read");
  }
  // The padding is at most 15 bytes, so this room suffices for each case.
  file.resize(static_cast<size_t>(size) + 15);
  const uintptr_t pixels = reinterpret_cast<uintptr_t>(file.data()) + U32(header, 10);
  // With the buffer at a multiple of 16 and pixels at offset 54, the remainder is 6, the padding
  // 10, and the pixels start at 64.
  const size_t pad = (16 - pixels % 16) % 16;
  in.seekg(0);
  if (size > 0 && !in.read(reinterpret_cast<char*>(file.data() + pad), size)) {
    throw EBMPError(fileName + ": cannot be read");
  }
  return TBytes{file.data() + pad, static_cast<size_t>(size)};
}

template <class TDecode>
auto Named(const std::string& fileName, TDecode&& decode) {
  // ReadFile is called outside this wrapper, as its messages carry the file name already.
  try {
    return decode();
  } catch (const std::exception& e) {
    throw EBMPError(fileName + ": " + e.what());
  }
}

}  // namespace

TGIFBitmap DecodeBMP(const std::vector<uint8_t>& file) {
  TGIFBitmap bitmap;
  DecodeBMP(file, bitmap);
  return bitmap;
}

void DecodeBMP(const std::vector<uint8_t>& file, TGIFBitmap& bitmap) {
  Decode(TBytes{file.data(), file.size()}, bitmap);
}

TGIFBitmap ReadBMP(const std::string& fileName) {
  TSystemBlockVector<uint8_t> file;
  const TBytes bytes = ReadFile(fileName, file);
  return Named(fileName, [&] {
    TGIFBitmap bitmap;
    // Decode copies the pixels, so the local file buffer may go when the function returns.
    Decode(bytes, bitmap);
    return bitmap;
  });
}

TGIFBitmapView ReadBMPView(const std::string& fileName, TSystemBlockVector<uint8_t>& file,
                           std::vector<TGIFRGBQuad>& colorTable) {
  const TBytes bytes = ReadFile(fileName, file);
  return Named(fileName, [&] { return View(bytes, colorTable); });
}

}  // namespace qv
