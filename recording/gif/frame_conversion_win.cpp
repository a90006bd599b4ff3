#include "recording/gif/frame_conversion_win.h"

#include <cstring>
#include <vector>

#include "recording/gif/color_reduction_win.h"
#include "recording/gif/frame_conversion.h"

namespace qv {

namespace {

TPixelFormat FormatOfBits(int Bits) {
  switch (Bits) {
    case 1:
      return pf1bit;
    case 4:
      return pf4bit;
    default:
      return pf8bit;
  }
}

struct TBitmapInfo256 {
  BITMAPINFOHEADER Header;
  RGBQUAD Colors[256];
};

TGIFBitmap PalettedSection(HBITMAP Bitmap, const DIBSECTION& Section) {
  const int Width = Section.dsBm.bmWidth;
  const int Height = Section.dsBm.bmHeight;
  TGIFBitmap Result(Width, Height, FormatOfBits(Section.dsBmih.biBitCount));
  GdiFlush();
  const auto* Bits = static_cast<const std::uint8_t*>(Section.dsBm.bmBits);
  const std::size_t RowBytes = static_cast<std::size_t>(Result.Stride());
  const bool BottomUp = Section.dsBmih.biHeight > 0;
  for (int Y = 0; Y < Height; ++Y) {
    const int MemoryRow = BottomUp ? Height - 1 - Y : Y;
    std::memcpy(Result.ScanLine(Y),
                Bits + static_cast<std::size_t>(MemoryRow) * Section.dsBm.bmWidthBytes, RowBytes);
  }
  TMemoryDC DC;
  TSelectObject Selected(DC.Get(), Bitmap);
  RGBQUAD Quads[256];
  const UINT Count = GetDIBColorTable(DC.Get(), 0, 256, Quads);
  for (UINT i = 0; i < Count; ++i) {
    Result.ColorTable.push_back(
        TGIFRGBQuad{Quads[i].rgbBlue, Quads[i].rgbGreen, Quads[i].rgbRed, 0});
  }
  return Result;
}

// The header and colour table of Bitmap as a bottom-up DIB.
TBitmapInfo256 DIBInfo(const TGIFBitmap& Bitmap) {
  TBitmapInfo256 Info{};
  Info.Header.biSize = sizeof(BITMAPINFOHEADER);
  Info.Header.biWidth = Bitmap.Width();
  Info.Header.biHeight = Bitmap.Height();
  Info.Header.biPlanes = 1;
  Info.Header.biBitCount = static_cast<WORD>(Bitmap.BitsPerPixel());
  Info.Header.biCompression = BI_RGB;
  if (Bitmap.PixelFormat() == pf16bit) {
    Info.Header.biCompression = BI_BITFIELDS;
    const DWORD Masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(Info.Colors, Masks, sizeof Masks);
  } else if (Bitmap.BitsPerPixel() <= 8) {
    const std::size_t Count = std::min<std::size_t>(Bitmap.ColorTable.size(), 256);
    Info.Header.biClrUsed = static_cast<DWORD>(Count);
    for (std::size_t i = 0; i < Count; ++i) {
      const TGIFRGBQuad& Q = Bitmap.ColorTable[i];
      Info.Colors[i] = RGBQUAD{Q.Blue, Q.Green, Q.Red, 0};
    }
  }
  return Info;
}

void StretchDrawBitmap(HDC DC, const TGIFBitmap& Bitmap, int X, int Y, int Width, int Height) {
  TBitmapInfo256 Info = DIBInfo(Bitmap);
  StretchDIBits(DC, X, Y, Width, Height, 0, 0, Bitmap.Width(), Bitmap.Height(), Bitmap.Bits(),
                reinterpret_cast<BITMAPINFO*>(&Info), DIB_RGB_COLORS, SRCCOPY);
}

// Tiles of the frame's size from Rect's corner plus the frame's position, a screen apart.
template <class F>
void ForEachTile(const TGIFSubImage& Frame, const TGIFRect& Rect, F&& Tile) {
  const TGIFImage* Image = Frame.Image();
  const int StepX = Image && Image->Width() > 0 ? Image->Width() : Frame.Width();
  const int StepY = Image && Image->Height() > 0 ? Image->Height() : Frame.Height();
  if (StepX <= 0 || StepY <= 0) return;
  for (int Y = Rect.Top + Frame.Top(); Y < Rect.Bottom; Y += StepY) {
    for (int X = Rect.Left + Frame.Left(); X < Rect.Right; X += StepX) Tile(X, Y);
  }
}

}  // namespace

TGIFBitmap BitmapFromHandle(HBITMAP Bitmap) {
  DIBSECTION Section{};
  if (GetObjectW(Bitmap, sizeof Section, &Section) == sizeof Section && Section.dsBm.bmBits &&
      Section.dsBmih.biBitCount <= 8) {
    return PalettedSection(Bitmap, Section);
  }
  BITMAP Info{};
  if (!GetObjectW(Bitmap, sizeof Info, &Info)) RaiseGIFError(gif_text::UnsupportedObject);
  TGIFBitmap Result(Info.bmWidth, Info.bmHeight, pf32bit);
  if (Result.Empty()) return Result;
  BITMAPINFO Request{};
  Request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  Request.bmiHeader.biWidth = Info.bmWidth;
  Request.bmiHeader.biHeight = Info.bmHeight;  // bottom-up, as ours
  Request.bmiHeader.biPlanes = 1;
  Request.bmiHeader.biBitCount = 32;
  Request.bmiHeader.biCompression = BI_RGB;
  TWindowDC Screen;
  if (GetDIBits(Screen.Get(), Bitmap, 0, static_cast<UINT>(Info.bmHeight), Result.Bits(), &Request,
                DIB_RGB_COLORS) != Info.bmHeight) {
    RaiseLastGDIError();
  }
  return Result;
}

TGIFMask MaskFromHandle(HBITMAP Mask) {
  BITMAP Info{};
  if (!GetObjectW(Mask, sizeof Info, &Info)) RaiseGIFError(gif_text::UnsupportedObject);
  TGIFMask Result(Info.bmWidth, Info.bmHeight);
  if (Info.bmWidth <= 0 || Info.bmHeight <= 0) return Result;
  struct {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[2];
  } Request{};
  Request.Header.biSize = sizeof(BITMAPINFOHEADER);
  Request.Header.biWidth = Info.bmWidth;
  Request.Header.biHeight = -Info.bmHeight;  // top-down
  Request.Header.biPlanes = 1;
  Request.Header.biBitCount = 1;
  Request.Header.biCompression = BI_RGB;
  const std::size_t Stride = static_cast<std::size_t>(AlignedRowBytes(Info.bmWidth, 1, 32));
  std::vector<std::uint8_t> Bits(Stride * static_cast<std::size_t>(Info.bmHeight));
  TWindowDC Screen;
  if (GetDIBits(Screen.Get(), Mask, 0, static_cast<UINT>(Info.bmHeight), Bits.data(),
                reinterpret_cast<BITMAPINFO*>(&Request), DIB_RGB_COLORS) != Info.bmHeight) {
    RaiseLastGDIError();
  }
  // Transparent is the lighter of the two colours, whichever index the system gave it.
  const auto Light = [](const RGBQUAD& Q) { return Q.rgbRed + Q.rgbGreen + Q.rgbBlue; };
  const int Set = Light(Request.Colors[1]) >= Light(Request.Colors[0]) ? 1 : 0;
  for (int Y = 0; Y < Info.bmHeight; ++Y) {
    const std::uint8_t* Row = Bits.data() + static_cast<std::size_t>(Y) * Stride;
    for (int X = 0; X < Info.bmWidth; ++X) {
      if (((Row[X >> 3] >> (7 - (X & 7))) & 1) == Set) Result.SetTransparent(X, Y);
    }
  }
  return Result;
}

TBitmapHandle MakeDIBSection(const TGIFBitmap& Bitmap) {
  if (Bitmap.Empty()) return TBitmapHandle();
  TBitmapInfo256 Info = DIBInfo(Bitmap);
  void* Bits = nullptr;
  TBitmapHandle Section(CheckGDIHandle(CreateDIBSection(
      nullptr, reinterpret_cast<BITMAPINFO*>(&Info), DIB_RGB_COLORS, &Bits, nullptr, 0)));
  std::memcpy(
      Bits, Bitmap.Bits(),
      static_cast<std::size_t>(Bitmap.Stride()) * static_cast<std::size_t>(Bitmap.Height()));
  return Section;
}

TBitmapHandle MakeMaskBitmap(const TGIFMask& Mask) {
  if (Mask.Empty()) return TBitmapHandle();
  return TBitmapHandle(
      CheckGDIHandle(CreateBitmap(Mask.Width(), Mask.Height(), 1, 1, Mask.Bits().data())));
}

void AssignBitmap(TGIFSubImage& Frame, HBITMAP Bitmap, HBITMAP Mask) {
  const TGIFBitmap Pixels = BitmapFromHandle(Bitmap);
  TGIFMask Transparency;
  TGIFBitmapView View = Pixels.View();
  if (Mask) {
    Transparency = MaskFromHandle(Mask);
    View.Mask = &Transparency;
  }
  Frame.Assign(View);
}

int AddBitmap(TGIFImage& Image, HBITMAP Bitmap) {
  return Image.Add(BitmapFromHandle(Bitmap).View());
}

void MaskedStretchBlt(HDC Destination, int X, int Y, int Width, int Height, HDC Source, int SourceX,
                      int SourceY, int SourceWidth, int SourceHeight, HDC Mask, int MaskX,
                      int MaskY) {
  if (Width == SourceWidth && Height == SourceHeight) {
    // Every system this program runs on has MaskBlt (the NT family). It takes the mask as a
    // bitmap, so the mask leaves its context while the blit runs.
    TBitmapHandle Placeholder(CheckGDIHandle(CreateBitmap(1, 1, 1, 1, nullptr)));
    const auto MaskBitmap = static_cast<HBITMAP>(SelectObject(Mask, Placeholder.Get()));
    constexpr DWORD KeepDestination = 0x00AA0029;  // set mask bits: transparent
    MaskBlt(Destination, X, Y, Width, Height, Source, SourceX, SourceY, MaskBitmap, MaskX, MaskY,
            MAKEROP4(KeepDestination, SRCCOPY));
    SelectObject(Mask, MaskBitmap);
    return;
  }
  // Stretched: black out the transparent part of a copy of the source, clear the opaque part
  // of the destination through the mask, then OR the two.
  TMemoryDC ColorDC(Destination);
  TBitmapHandle Color(
      CheckGDIHandle(CreateCompatibleBitmap(Destination, SourceWidth, SourceHeight)));
  TSelectObject SelectColor(ColorDC.Get(), Color.Get());
  TMemoryDC MonoDC(Destination);
  TBitmapHandle Mono(CheckGDIHandle(CreateBitmap(SourceWidth, SourceHeight, 1, 1, nullptr)));
  TSelectObject SelectMono(MonoDC.Get(), Mono.Get());
  BitBlt(MonoDC.Get(), 0, 0, SourceWidth, SourceHeight, Mask, MaskX, MaskY, NOTSRCCOPY);
  BitBlt(ColorDC.Get(), 0, 0, SourceWidth, SourceHeight, MonoDC.Get(), 0, 0, SRCCOPY);
  BitBlt(ColorDC.Get(), 0, 0, SourceWidth, SourceHeight, Source, SourceX, SourceY, SRCAND);
  const COLORREF OldText = SetTextColor(Destination, RGB(0, 0, 0));
  const COLORREF OldBack = SetBkColor(Destination, RGB(255, 255, 255));
  StretchBlt(Destination, X, Y, Width, Height, Mask, MaskX, MaskY, SourceWidth, SourceHeight,
             SRCAND);
  StretchBlt(Destination, X, Y, Width, Height, ColorDC.Get(), 0, 0, SourceWidth, SourceHeight,
             SRCPAINT);
  SetTextColor(Destination, OldText);
  SetBkColor(Destination, OldBack);
}

void StretchDraw(TGIFSubImage& Frame, HDC DC, const TGIFRect& Rect, bool DoTransparent,
                 bool DoTile) {
  if (Frame.Empty()) return;
  const int W = Frame.Width();
  const int H = Frame.Height();
  if (DoTransparent && Frame.Transparent() && Frame.EnsureMask()) {
    const TGIFBitmap* Bitmap = Frame.Bitmap();
    TBitmapHandle Section = MakeDIBSection(*Bitmap);
    TBitmapHandle MaskBitmap = MakeMaskBitmap(*Frame.Mask());
    TMemoryDC SourceDC(DC);
    TMemoryDC MaskDC(DC);
    TSelectObject SelectSource(SourceDC.Get(), Section.Get());
    TSelectObject SelectMask(MaskDC.Get(), MaskBitmap.Get());
    if (DoTile) {
      ForEachTile(Frame, Rect, [&](int X, int Y) {
        MaskedStretchBlt(DC, X, Y, W, H, SourceDC.Get(), 0, 0, W, H, MaskDC.Get(), 0, 0);
      });
    } else {
      MaskedStretchBlt(DC, Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top,
                       SourceDC.Get(), 0, 0, W, H, MaskDC.Get(), 0, 0);
    }
    return;
  }
  const TGIFBitmap* Bitmap = Frame.Bitmap();
  if (!Bitmap) return;
  if (DoTile) {
    ForEachTile(Frame, Rect, [&](int X, int Y) { StretchDrawBitmap(DC, *Bitmap, X, Y, W, H); });
  } else {
    StretchDrawBitmap(DC, *Bitmap, Rect.Left, Rect.Top, Rect.Right - Rect.Left,
                      Rect.Bottom - Rect.Top);
  }
}

void Draw(TGIFSubImage& Frame, HDC DC, const TGIFRect& Rect, bool DoTransparent, bool DoTile) {
  StretchDraw(Frame, DC, DoTile ? Rect : ScaleToImageRect(Frame, Rect), DoTransparent, DoTile);
}

}  // namespace qv
