/*
 * Ties the GIF image to GDI, the clipboard and the ANSI code page. Module start fills process-wide
 * hooks and registers the clipboard format, so it has to run before GIF data is stored; while the
 * format is still 0, storing raises. Data leaves either as the whole file, streamed to memory and
 * copied into a global block, or as a picture copied from the image's Bitmap. Data comes in
 * through one helper that turns a source into a single frame.
 */
#include "recording/gif/gif_image_win.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "recording/gif/color_reduction_win.h"
#include "recording/gif/frame_conversion_win.h"
#include "recording/gif/gif_painter_win.h"

namespace qv {

namespace {

std::atomic<UINT> RegisteredFormat{0};

// Goes through UTF-16, calling each API once to measure and once to fill. Lengths are passed, so
// no terminator is counted and zero bytes inside the text survive. Empty text leaves early because
// the APIs fail on a length of 0.
std::string Convert(std::string_view text, UINT from, UINT to) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(from, 0, text.data(), size, nullptr, 0);
  std::wstring w(wide, L'\0');
  MultiByteToWideChar(from, 0, text.data(), size, w.data(), wide);
  const int narrow = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(narrow, '\0');
  WideCharToMultiByte(to, 0, w.data(), wide, out.data(), narrow, nullptr, nullptr);
  return out;
}

std::string Utf8ToAnsi(std::string_view text) {
  return Convert(text, CP_UTF8, CP_ACP);
}
std::string AnsiToUtf8(std::string_view text) {
  return Convert(text, CP_ACP, CP_UTF8);
}

struct GlobalMemoryDeleter {
  void operator()(HGLOBAL memory) const { GlobalFree(memory); }
};

// The frame joins the list only once it is filled, so a failing assign leaves no half-made frame
// behind.
template <class F>
void AssignOneFrame(TGIFImage& image, F&& assign) {
  image.Clear();
  auto frame = std::make_unique<TGIFSubImage>(&image);
  try {
    assign(*frame);
  } catch (...) {
    frame.reset();
    image.Clear();  // sizing the frame may have grown the screen
    throw;
  }
  image.Add(std::move(frame));
}

// A 32-bpp DIB section holding the image's Bitmap.
TDibSection BitmapPixels(TGIFImage& image) {
  const TPixelSurface* bitmap = image.Bitmap();
  if (!bitmap) return TDibSection();
  TDibSection section(bitmap->Width(), bitmap->Height());
  const TPixelView from = bitmap->View(), to = section.View();
  for (int y = 0; y < to.Height; ++y) {
    std::memcpy(to.Row(y), from.Row(y), static_cast<size_t>(to.Width) * 4);
  }
  GdiFlush();
  return section;
}

}  // namespace

void GIFImageModuleStart() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisteredFormat = RegisterClipboardFormatW(L"GIF Image");
    if (HDC screen = GetDC(nullptr)) {
      // Depth is bits per pixel times planes: 8 x 1 = 8 counts as paletted, 32 x 1 = 32 does not.
      // Without a screen DC the switch keeps its value.
      DisplayIsPaletted = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES) < 9;
      ReleaseDC(nullptr, screen);
    }
    SetGIFTextConverters(&Utf8ToAnsi, &AnsiToUtf8);
    SetHalftonePaletteProvider(&ScreenHalftoneColors);
    TGIFPainter::SetMessagePump(&ProcessPainterMessages);
  });
}

UINT GIFClipboardFormat() {
  return RegisteredFormat;
}

void PutGIFDataOnClipboard(TGIFImage& image) {
  if (image.Empty()) return;
  TMemoryByteStream stream;
  image.SaveToStream(stream);
  const std::vector<uint8_t>& bytes = stream.Bytes();
  // The clipboard requires movable memory. This pointer keeps the block until SetClipboardData
  // succeeds, so a raise before that frees it.
  std::unique_ptr<void, GlobalMemoryDeleter> memory(GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
  if (!memory) RaiseGIFError(gif_text::FailedToStoreOnClipboard);
  void* data = GlobalLock(memory.get());
  if (!data) RaiseGIFError(gif_text::FailedToStoreOnClipboard);
  std::memcpy(data, bytes.data(), bytes.size());
  GlobalUnlock(memory.get());
  if (!RegisteredFormat || !SetClipboardData(RegisteredFormat, memory.get())) {
    RaiseGIFError(gif_text::FailedToStoreOnClipboard);
  }
  (void)memory.release();  // the clipboard owns it now
}

void SaveToClipboardFormat(TGIFImage& image, UINT& aFormat, HANDLE& aData, HPALETTE& aPalette) {
  if (image.Empty()) return;
  // A device bitmap, as the bitmap format expects.
  const TDibSection pixels = BitmapPixels(image);
  TWindowDC screen;
  TBitmapHandle bitmap(
      CheckGDIHandle(CreateCompatibleBitmap(screen.Get(), pixels.Width(), pixels.Height())));
  {
    TMemoryDC from(screen.Get()), to(screen.Get());
    TSelectObject selectFrom(from.Get(), pixels.Handle());
    TSelectObject selectTo(to.Get(), bitmap.Get());
    BitBlt(to.Get(), 0, 0, pixels.Width(), pixels.Height(), from.Get(), 0, 0, SRCCOPY);
  }
  // Done before the out-parameters are set: if it raises, the bitmap is freed here and the
  // caller's values are unchanged.
  PutGIFDataOnClipboard(image);
  aFormat = CF_BITMAP;
  aData = bitmap.Detach();
  aPalette = nullptr;
}

void AssignIcon(TGIFImage& image, HICON icon) {
  AssignOneFrame(image, [icon](TGIFSubImage& frame) { AssignIcon(frame, icon); });
}

void AssignMetafile(TGIFImage& image, HENHMETAFILE metafile) {
  AssignOneFrame(image, [metafile](TGIFSubImage& frame) { AssignMetafile(frame, metafile); });
}

void AssignPicture(TGIFImage& image, const TPicture& picture) {
  AssignOneFrame(image, [&picture](TGIFSubImage& frame) { AssignPicture(frame, picture); });
}

TBitmapHandle AssignToBitmap(TGIFImage& image) {
  TDibSection pixels = BitmapPixels(image);
  if (pixels.Empty()) return TBitmapHandle();
  // The section's own handle outlives it only as a copy.
  return TBitmapHandle(static_cast<HBITMAP>(
      CheckGDIHandle(CopyImage(pixels.Handle(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))));
}

}  // namespace qv
