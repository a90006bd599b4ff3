/*
 * Moves pictures between GDI objects and GIF frames, and paints frames on a device context. On the
 * way in, a bitmap, icon, metafile or picture becomes a TGIFBitmapView, sometimes with a TGIFMask,
 * which the frame's Assign takes. On the way out, the frame's bitmap reaches GDI behind a header
 * built by DIBInfo, and its mask through MakeMaskBitmap. Plain memory copies are enough because
 * TGIFBitmap has the row order and padding of a bottom-up DIB, and TGIFMask those of a monochrome
 * bitmap. Draw settles the rectangle and leaves the painting to StretchDraw.
 */
#include "recording/gif/frame_conversion_win.h"

#include <cstring>
#include <vector>

#include "recording/gif/color_reduction_win.h"
#include "recording/gif/frame_conversion.h"

namespace qv {

namespace {

TPixelFormat FormatOfBits(int bits) {
  switch (bits) {
    case 1:
      return pf1bit;
    case 4:
      return pf4bit;
    default:
      return pf8bit;
  }
}

// BITMAPINFO declares a single colour entry. This has room for 256, or for the three masks of a
// 16-bit bitmap, right behind the header where GDI looks for them.
struct TBitmapInfo256 {
  BITMAPINFOHEADER Header;
  RGBQUAD Colors[256];
};

TGIFBitmap PalettedSection(HBITMAP bitmap, const DIBSECTION& section) {
  const int width = section.dsBm.bmWidth;
  const int height = section.dsBm.bmHeight;
  TGIFBitmap result(width, height, FormatOfBits(section.dsBmih.biBitCount));
  // GDI may still hold drawing calls in its batch, so they are carried out before the section's
  // memory is read directly.
  GdiFlush();
  const auto* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
  const size_t rowBytes = static_cast<size_t>(result.Stride());
  const bool bottomUp = section.dsBmih.biHeight > 0;
  for (int y = 0; y < height; ++y) {
    // ScanLine counts from the top, so in a bottom-up section of 10 rows, y 0 is read from memory
    // row 9.
    const int memoryRow = bottomUp ? height - 1 - y : y;
    std::memcpy(result.ScanLine(y),
                bits + static_cast<size_t>(memoryRow) * section.dsBm.bmWidthBytes, rowBytes);
  }
  // GetDIBColorTable reads the section selected into a context, so the bitmap has to be selected
  // into one for the call.
  TMemoryDC dc;
  TSelectObject selected(dc.Get(), bitmap);
  RGBQUAD quads[256];
  const UINT count = GetDIBColorTable(dc.Get(), 0, 256, quads);
  for (UINT i = 0; i < count; ++i) {
    result.ColorTable.push_back(
        TGIFRGBQuad{quads[i].rgbBlue, quads[i].rgbGreen, quads[i].rgbRed, 0});
  }
  return result;
}

// The header and colour table of Bitmap as a bottom-up DIB.
TBitmapInfo256 DIBInfo(const TGIFBitmap& bitmap) {
  TBitmapInfo256 info{};
  info.Header.biSize = sizeof(BITMAPINFOHEADER);
  info.Header.biWidth = bitmap.Width();
  info.Header.biHeight = bitmap.Height();
  info.Header.biPlanes = 1;
  info.Header.biBitCount = static_cast<WORD>(bitmap.BitsPerPixel());
  info.Header.biCompression = BI_RGB;
  // With BI_RGB a 16-bit DIB means 5-5-5, which suits pf15bit; the 5-6-5 layout has to be spelled
  // out with masks in the place of the colours.
  if (bitmap.PixelFormat() == pf16bit) {
    info.Header.biCompression = BI_BITFIELDS;
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(info.Colors, masks, sizeof masks);
  } else if (bitmap.BitsPerPixel() <= 8) {
    const size_t count = std::min<size_t>(bitmap.ColorTable.size(), 256);
    // For an empty colour table this is 0, which GDI takes as a full table; the entries were
    // zeroed above, so they read as black.
    info.Header.biClrUsed = static_cast<DWORD>(count);
    for (size_t i = 0; i < count; ++i) {
      const TGIFRGBQuad& q = bitmap.ColorTable[i];
      info.Colors[i] = RGBQUAD{q.Blue, q.Green, q.Red, 0};
    }
  }
  return info;
}

void StretchDrawBitmap(HDC dc, const TGIFBitmap& bitmap, int x, int y, int width, int height) {
  TBitmapInfo256 info = DIBInfo(bitmap);
  StretchDIBits(dc, x, y, width, height, 0, 0, bitmap.Width(), bitmap.Height(), bitmap.Bits(),
                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
}

// Tiles of the frame's size from Rect's corner plus the frame's position, a screen apart.
template <class F>
void ForEachTile(const TGIFSubImage& frame, const TGIFRect& rect, F&& tile) {
  // The step is the image's size, not the frame's, so a small frame repeats once per screen. With
  // a 100 x 50 image, a frame at (10, 5) and Rect (0, 0)-(250, 60), the corners are x 10, 110, 210
  // and y 5, 55. The last tiles may reach past Rect; nothing is clipped here.
  const TGIFImage* image = frame.Image();
  const int stepX = image && image->Width() > 0 ? image->Width() : frame.Width();
  const int stepY = image && image->Height() > 0 ? image->Height() : frame.Height();
  if (stepX <= 0 || stepY <= 0) return;
  for (int y = rect.Top + frame.Top(); y < rect.Bottom; y += stepY) {
    for (int x = rect.Left + frame.Left(); x < rect.Right; x += stepX) tile(x, y);
  }
}

}  // namespace

TGIFBitmap BitmapFromHandle(HBITMAP bitmap) {
  DIBSECTION section{};
  // For a DIB section GetObjectW fills the whole DIBSECTION, for a device-dependent bitmap just
  // the BITMAP part, so the returned size tells the two apart.
  if (GetObjectW(bitmap, sizeof section, &section) == sizeof section && section.dsBm.bmBits &&
      section.dsBmih.biBitCount <= 8) {
    return PalettedSection(bitmap, section);
  }
  BITMAP info{};
  if (!GetObjectW(bitmap, sizeof info, &info)) RaiseGIFError(gif_text::UnsupportedObject);
  TGIFBitmap result(info.bmWidth, info.bmHeight, pf32bit);
  if (result.Empty()) return result;
  BITMAPINFO request{};
  request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  request.bmiHeader.biWidth = info.bmWidth;
  request.bmiHeader.biHeight = info.bmHeight;  // bottom-up, as ours
  request.bmiHeader.biPlanes = 1;
  request.bmiHeader.biBitCount = 32;
  request.bmiHeader.biCompression = BI_RGB;
  TWindowDC screen;
  // GetDIBits converts any depth to 32 bits and writes straight into the result, whose rows need
  // no padding at this depth. The bitmap must not be selected into a device context during the
  // call. Fewer lines than asked for counts as a failure.
  if (GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(info.bmHeight), result.Bits(), &request,
                DIB_RGB_COLORS) != info.bmHeight) {
    RaiseLastGDIError();
  }
  return result;
}

TGIFMask MaskFromHandle(HBITMAP mask) {
  BITMAP info{};
  if (!GetObjectW(mask, sizeof info, &info)) RaiseGIFError(gif_text::UnsupportedObject);
  TGIFMask result(info.bmWidth, info.bmHeight);
  if (info.bmWidth <= 0 || info.bmHeight <= 0) return result;
  struct {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[2];
  } request{};
  request.Header.biSize = sizeof(BITMAPINFOHEADER);
  request.Header.biWidth = info.bmWidth;
  request.Header.biHeight = -info.bmHeight;  // top-down
  request.Header.biPlanes = 1;
  request.Header.biBitCount = 1;
  request.Header.biCompression = BI_RGB;
  // DIB rows are padded to 32 bits but TGIFMask rows to 16: a mask 10 pixels wide takes 4 bytes a
  // row here and 2 there. The bits are therefore carried over pixel by pixel instead of row by
  // row.
  const size_t stride = static_cast<size_t>(AlignedRowBytes(info.bmWidth, 1, 32));
  std::vector<uint8_t> bits(stride * static_cast<size_t>(info.bmHeight));
  TWindowDC screen;
  if (GetDIBits(screen.Get(), mask, 0, static_cast<UINT>(info.bmHeight), bits.data(),
                reinterpret_cast<BITMAPINFO*>(&request), DIB_RGB_COLORS) != info.bmHeight) {
    RaiseLastGDIError();
  }
  // Transparent is the lighter of the two colours, whichever index the system gave it.
  const auto light = [](const RGBQUAD& q) { return q.rgbRed + q.rgbGreen + q.rgbBlue; };
  // GetDIBits has filled in the two colours by now, so this must come after it. On a tie index 1
  // counts as transparent.
  const int set = light(request.Colors[1]) >= light(request.Colors[0]) ? 1 : 0;
  for (int y = 0; y < info.bmHeight; ++y) {
    const uint8_t* row = bits.data() + static_cast<size_t>(y) * stride;
    for (int x = 0; x < info.bmWidth; ++x) {
      // The leftmost pixel is the highest bit: x 10 is bit 5 of byte 1.
      if (((row[x >> 3] >> (7 - (x & 7))) & 1) == set) result.SetTransparent(x, y);
    }
  }
  return result;
}

TBitmapHandle MakeDIBSection(const TGIFBitmap& bitmap) {
  if (bitmap.Empty()) return TBitmapHandle();
  TBitmapInfo256 info = DIBInfo(bitmap);
  void* bits = nullptr;
  TBitmapHandle section(CheckGDIHandle(CreateDIBSection(
      nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0)));
  // Both sides hold bottom-up rows padded to 4 bytes, so a single copy moves the whole picture
  // without going through the rows.
  std::memcpy(bits, bitmap.Bits(),
              static_cast<size_t>(bitmap.Stride()) * static_cast<size_t>(bitmap.Height()));
  return section;
}

// CreateBitmap expects rows from the top, padded to 16 bits, with the leftmost pixel in the
// highest bit. That is how TGIFMask stores them, so its bytes are passed unchanged.
TBitmapHandle MakeMaskBitmap(const TGIFMask& mask) {
  if (mask.Empty()) return TBitmapHandle();
  return TBitmapHandle(
      CheckGDIHandle(CreateBitmap(mask.Width(), mask.Height(), 1, 1, mask.Bits().data())));
}

void AssignBitmap(TGIFSubImage& frame, HBITMAP bitmap, HBITMAP mask) {
  // The view only points at these pixels and at the mask, so both locals have to live until Assign
  // returns.
  const TGIFBitmap pixels = BitmapFromHandle(bitmap);
  TGIFMask transparency;
  TGIFBitmapView view = pixels.View();
  if (mask) {
    transparency = MaskFromHandle(mask);
    view.Mask = &transparency;
  }
  frame.Assign(view);
}

int AddBitmap(TGIFImage& image, HBITMAP bitmap) {
  // The temporary bitmap lives to the end of the full expression, so the view is valid for the
  // whole of Add.
  return image.Add(BitmapFromHandle(bitmap).View());
}

namespace {

// A DIB section of the size, cleared to Fill, with a drawing on it.
template <class F>
TDibSection Rasterize(int width, int height, uint32_t fill, F&& draw) {
  TDibSection pixels(width, height);
  pixels.View().Fill(fill);
  TMemoryDC dc;
  TSelectObject selected(dc.Get(), pixels.Handle());
  draw(dc.Get());
  // The callers read the pixel memory directly, so pending drawing has to be finished before it is
  // returned.
  GdiFlush();
  return pixels;
}

}  // namespace

void AssignIcon(TGIFSubImage& frame, HICON icon) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) RaiseGIFError(gif_text::UnsupportedObject);
  // GetIconInfo makes new bitmaps that the caller must delete; the two handles take them over at
  // once, so each way out releases them. The colour bitmap is null for a monochrome icon.
  const TBitmapHandle color(info.hbmColor);
  const TBitmapHandle mask(info.hbmMask);
  BITMAP size{};
  GetObjectW(color ? color.Get() : mask.Get(), sizeof size, &size);
  // A monochrome icon's mask holds its AND and XOR halves one above the other.
  const int width = size.bmWidth;
  // A monochrome 32 x 32 icon has a 32 x 64 mask, hence the halving. If GetObjectW fails, the size
  // stays zero and the frame is cleared below.
  const int height = color ? size.bmHeight : size.bmHeight / 2;
  if (width <= 0 || height <= 0) {
    frame.Clear();
    return;
  }
  const TDibSection pixels = Rasterize(width, height, MakePixel(0, 0, 0, 0), [&](HDC dc) {
    DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
  });
  AssignBitmap(frame, pixels.Handle(), mask.Get());
}

void AssignMetafile(TGIFSubImage& frame, HENHMETAFILE metafile) {
  ENHMETAHEADER header{};
  if (!metafile || !GetEnhMetaFileHeader(metafile, sizeof header, &header)) {
    RaiseGIFError(gif_text::UnsupportedObject);
  }
  // The frame rectangle is in hundredths of a millimetre; the size in screen pixels.
  TWindowDC screen;
  // An inch is 2540 hundredths of a millimetre, so a frame 5080 wide at 96 dots per inch becomes
  // 192 pixels. MulDiv gives -1 on overflow, which the check below treats like an empty metafile.
  const int width = MulDiv(header.rclFrame.right - header.rclFrame.left,
                           GetDeviceCaps(screen.Get(), LOGPIXELSX), 2540);
  const int height = MulDiv(header.rclFrame.bottom - header.rclFrame.top,
                            GetDeviceCaps(screen.Get(), LOGPIXELSY), 2540);
  if (width <= 0 || height <= 0) {
    frame.Clear();
    return;
  }
  const RECT place{0, 0, width, height};
  const auto play = [&](HDC dc) { PlayEnhMetaFile(dc, metafile, &place); };
  const TDibSection onBlack = Rasterize(width, height, MakePixel(0, 0, 0, 0), play);
  const TDibSection onWhite = Rasterize(width, height, MakePixel(0, 255, 255, 255), play);
  // What the metafile covers is the same on both; what it leaves shows the two backgrounds.
  TGIFMask uncovered(width, height);
  for (int y = 0; y < height; ++y) {
    const uint32_t* black = onBlack.View().Row(y);
    const uint32_t* white = onWhite.View().Row(y);
    for (int x = 0; x < width; ++x) {
      // The top byte is left out, so only colour decides. An untouched pixel is 000000 on one and
      // FFFFFF on the other and becomes transparent; solid red is FF0000 on both and stays opaque.
      // A pixel blended with its background differs too and counts as transparent.
      if ((black[x] ^ white[x]) & 0xFFFFFF) uncovered.SetTransparent(x, y);
    }
  }
  TGIFBitmapView view = TGIFBitmapView::FromPixels(onBlack.View());
  view.Mask = &uncovered;
  frame.Assign(view);
}

void AssignPicture(TGIFSubImage& frame, const TPicture& picture) {
  const TDibSection* pixels = picture.Graphic();
  if (!pixels) {
    frame.Clear();
    return;
  }
  frame.Assign(TGIFBitmapView::FromPixels(pixels->View()));
}

TBitmapHandle AssignToBitmap(TGIFSubImage& frame) {
  const TGIFBitmap* bitmap = frame.Bitmap();
  return bitmap ? MakeDIBSection(*bitmap) : TBitmapHandle();
}

void MaskedStretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                      int sourceY, int sourceWidth, int sourceHeight, HDC mask, int maskX,
                      int maskY) {
  // Without scaling, one MaskBlt does the work; tiles take this path because they are drawn at the
  // frame's own size.
  if (width == sourceWidth && height == sourceHeight) {
    // Every system this program runs on has MaskBlt (the NT family). It takes the mask as a
    // bitmap, so the mask leaves its context while the blit runs.
    TBitmapHandle placeholder(CheckGDIHandle(CreateBitmap(1, 1, 1, 1, nullptr)));
    const auto maskBitmap = static_cast<HBITMAP>(SelectObject(mask, placeholder.Get()));
    constexpr DWORD keepDestination = 0x00AA0029;  // set mask bits: transparent
    // MAKEROP4 takes the operation for set mask bits first and the one for clear bits second, so
    // clear bits copy the source.
    MaskBlt(destination, x, y, width, height, source, sourceX, sourceY, maskBitmap, maskX, maskY,
            MAKEROP4(keepDestination, SRCCOPY));
    // The mask goes back before the placeholder is destroyed, because GDI does not delete a bitmap
    // that is still selected.
    SelectObject(mask, maskBitmap);
    return;
  }
  // Stretched: black out the transparent part of a copy of the source, clear the opaque part
  // of the destination through the mask, then OR the two.
  TMemoryDC colorDc(destination);
  TBitmapHandle color(
      CheckGDIHandle(CreateCompatibleBitmap(destination, sourceWidth, sourceHeight)));
  TSelectObject selectColor(colorDc.Get(), color.Get());
  TMemoryDC monoDc(destination);
  TBitmapHandle mono(CheckGDIHandle(CreateBitmap(sourceWidth, sourceHeight, 1, 1, nullptr)));
  TSelectObject selectMono(monoDc.Get(), mono.Get());
  // The inverted mask has 1 for opaque. Copied to the colour bitmap with the context's default
  // colours, 1 becomes white and 0 black, and the AND with the source then keeps the opaque pixels
  // and leaves the rest black.
  BitBlt(monoDc.Get(), 0, 0, sourceWidth, sourceHeight, mask, maskX, maskY, NOTSRCCOPY);
  BitBlt(colorDc.Get(), 0, 0, sourceWidth, sourceHeight, monoDc.Get(), 0, 0, SRCCOPY);
  BitBlt(colorDc.Get(), 0, 0, sourceWidth, sourceHeight, source, sourceX, sourceY, SRCAND);
  // A monochrome source is painted with the destination's text colour for 0 and its background
  // colour for 1. Black and white make the AND below clear the opaque pixels and keep the others.
  // Over 336699, a source pixel 102030 gives 000000 and then 102030 where opaque; where
  // transparent, 336699 survives both steps.
  const COLORREF oldText = SetTextColor(destination, RGB(0, 0, 0));
  const COLORREF oldBack = SetBkColor(destination, RGB(255, 255, 255));
  StretchBlt(destination, x, y, width, height, mask, maskX, maskY, sourceWidth, sourceHeight,
             SRCAND);
  StretchBlt(destination, x, y, width, height, colorDc.Get(), 0, 0, sourceWidth, sourceHeight,
             SRCPAINT);
  SetTextColor(destination, oldText);
  SetBkColor(destination, oldBack);
}

void StretchDraw(TGIFSubImage& frame, HDC dc, const TGIFRect& rect, bool doTransparent,
                 bool doTile) {
  if (frame.Empty()) return;
  const int w = frame.Width();
  const int h = frame.Height();
  // Both Bitmap and Mask are dereferenced below without a test, so this relies on EnsureMask being
  // true only when the frame has them.
  if (doTransparent && frame.Transparent() && frame.EnsureMask()) {
    const TGIFBitmap* bitmap = frame.Bitmap();
    TBitmapHandle section = MakeDIBSection(*bitmap);
    TBitmapHandle maskBitmap = MakeMaskBitmap(*frame.Mask());
    TMemoryDC sourceDc(dc);
    TMemoryDC maskDC(dc);
    // Destruction runs in reverse order of declaration, so the selections end before the contexts
    // and bitmaps they use are released. Keep the declarations in this order.
    TSelectObject selectSource(sourceDc.Get(), section.Get());
    TSelectObject selectMask(maskDC.Get(), maskBitmap.Get());
    if (doTile) {
      ForEachTile(frame, rect, [&](int x, int y) {
        MaskedStretchBlt(dc, x, y, w, h, sourceDc.Get(), 0, 0, w, h, maskDC.Get(), 0, 0);
      });
    } else {
      MaskedStretchBlt(dc, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top,
                       sourceDc.Get(), 0, 0, w, h, maskDC.Get(), 0, 0);
    }
    return;
  }
  const TGIFBitmap* bitmap = frame.Bitmap();
  if (!bitmap) return;
  if (doTile) {
    ForEachTile(frame, rect, [&](int x, int y) { StretchDrawBitmap(dc, *bitmap, x, y, w, h); });
  } else {
    StretchDrawBitmap(dc, *bitmap, rect.Left, rect.Top, rect.Right - rect.Left,
                      rect.Bottom - rect.Top);
  }
}

void Draw(TGIFSubImage& frame, HDC dc, const TGIFRect& rect, bool doTransparent, bool doTile) {
  // For tiles Rect is passed on whole, because ForEachTile adds the frame's position itself;
  // scaling it here as well would shift the frame twice.
  StretchDraw(frame, dc, doTile ? rect : ScaleToImageRect(frame, rect), doTransparent, doTile);
}

}  // namespace qv
