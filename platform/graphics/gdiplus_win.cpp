/*
 * Starts and stops GDI+ and turns images into sections of premultiplied pixels. DecodeImage reads
 * the bytes through a memory stream and passes the result to CopyToDibSection, which draws it into
 * fresh pixels. Both need a live TGdiPlusSession.
 */
#include "platform/graphics/gdiplus_win.h"

#include <shlwapi.h>

#include <string>

namespace qv {

TGdiPlusSession::TGdiPlusSession() {
  Gdiplus::GdiplusStartupInput input;
  // A throw here leaves the object unconstructed, so its destructor does not shut down what never
  // started.
  CheckGdiPlus(Gdiplus::GdiplusStartup(&FToken, &input, nullptr), "GDI+ start-up");
}

TGdiPlusSession::~TGdiPlusSession() {
  Gdiplus::GdiplusShutdown(FToken);
}

EGdiPlusError::EGdiPlusError(const char* what, Gdiplus::Status status)
    : std::runtime_error(std::string(what) + " failed (GDI+ status " +
                         std::to_string(static_cast<int>(status)) + ")"),
      Status(status) {}

namespace {
struct TReleaseStream {
  void operator()(IStream* stream) const { stream->Release(); }
};
}  // namespace

TDibSection CopyToDibSection(Gdiplus::Image& source) {
  const int width = static_cast<int>(source.GetWidth());
  const int height = static_cast<int>(source.GetHeight());
  TDibSection copy(width, height);
  if (copy.Empty()) return copy;
  Gdiplus::Graphics graphics(copy.GdiPlusBitmap());
  CheckGdiPlus(graphics.GetLastStatus(), "Graphics on a bitmap");
  // Source pixels replace the target's, alpha included, instead of being blended with it.
  graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
  // Both sizes are given in pixels, so the image's stored resolution does not scale it.
  CheckGdiPlus(graphics.DrawImage(&source, Gdiplus::Rect(0, 0, width, height), 0, 0, width, height,
                                  Gdiplus::UnitPixel),
               "Image copy");
  // Drawing must be complete before others read the pixels directly.
  graphics.Flush(Gdiplus::FlushIntentionSync);
  return copy;
}

TDibSection DecodeImage(std::span<const uint8_t> bytes) {
  // The stream holds its own copy of the bytes and the decoded image is copied out
  // before it goes, so nothing depends on the caller's buffer afterwards.
  std::unique_ptr<IStream, TReleaseStream> stream(
      SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
  if (!stream) throw std::bad_alloc();
  Gdiplus::Bitmap decoded(stream.get(), FALSE);
  CheckGdiPlus(decoded.GetLastStatus(), "Image decoding");
  return CopyToDibSection(decoded);
}

}  // namespace qv
