/*
 * Finds and crops the visible part of GDI+ bitmaps, draws outlined text and composes a base image
 * with an overlay. Cropping first measures the bitmap through a temporary read lock, then copies
 * the box it found into a new bitmap. GDI+ statuses go through CheckGdiPlus with a short name of
 * the step. The overlay routine builds its result aside and hands it to the target last.
 */
#include "widgets/drawing_routines_win.h"

#include <stdexcept>

#include "platform/graphics/gdiplus_win.h"
#include "platform/os/sys_error_win.h"
#include "platform/text/wide_win.h"

namespace qv {

namespace {

// Locks the whole bitmap for reading as 32-bit pixels.
class TLockedBits {
 public:
  explicit TLockedBits(Gdiplus::Bitmap& bitmap) : FBitmap(bitmap) {
    Gdiplus::Rect all(0, 0, static_cast<INT>(bitmap.GetWidth()),
                      static_cast<INT>(bitmap.GetHeight()));
    // Asking for 32bppARGB makes GDI+ convert other formats, so the view has four bytes per pixel
    // whatever the bitmap stores.
    CheckGdiPlus(bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &FData),
                 "Bitmap lock");
  }
  // If the constructor throws, this does not run, so a lock that was not obtained is not released.
  ~TLockedBits() { FBitmap.UnlockBits(&FData); }
  // A copy would unlock the same bitmap a second time.
  TLockedBits(const TLockedBits&) = delete;
  TLockedBits& operator=(const TLockedBits&) = delete;
  // The view points into the locked memory and must not be used after this object is gone.
  TPixelView View() const {
    return {static_cast<uint8_t*>(FData.Scan0), static_cast<int>(FData.Width),
            static_cast<int>(FData.Height), FData.Stride};
  }

 private:
  Gdiplus::Bitmap& FBitmap;
  Gdiplus::BitmapData FData{};
};

}  // namespace

bool GetOpaqueBounds(Gdiplus::Bitmap& bitmap, TRealSize& bounds) {
  // An empty bitmap has nothing to lock, so it gets the same answer as one without opaque pixels.
  if (bitmap.GetWidth() == 0 || bitmap.GetHeight() == 0) {
    bounds = {};
    return false;
  }
  TLockedBits bits(bitmap);
  return GetOpaqueBounds(bits.View(), bounds);
}

std::unique_ptr<Gdiplus::Bitmap> CropToOpaqueBounds(Gdiplus::Bitmap& bitmap, TRealSize& bounds) {
  // The read lock has ended when this returns; GDI+ cannot draw from a bitmap that is still
  // locked.
  if (!GetOpaqueBounds(bitmap, bounds)) return nullptr;
  auto cropped = std::make_unique<Gdiplus::Bitmap>(bounds.w, bounds.h, PixelFormat32bppPARGB);
  CheckGdiPlus(cropped->GetLastStatus(), "Bitmap creation");
  Gdiplus::Graphics g(cropped.get());
  // Source copy replaces the target pixels, alpha included, instead of blending them.
  g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
  // Source and target sizes are equal, so nothing is scaled. The bounds stay in the source's
  // coordinates, which lets the caller place the crop where it came from.
  CheckGdiPlus(g.DrawImage(&bitmap, Gdiplus::Rect(0, 0, bounds.w, bounds.h), bounds.x, bounds.y,
                           bounds.w, bounds.h, Gdiplus::UnitPixel),
               "Crop");
  return cropped;
}

void DrawTextPath(Gdiplus::Graphics& graphics, const std::string& text,
                  const std::string& fontFamilyName, int emSize, float outlineWidth,
                  Gdiplus::ARGB outlineColor, Gdiplus::ARGB fillColor) {
  const std::wstring family = ToWide(fontFamilyName);
  Gdiplus::FontFamily named(family.c_str());
  // A family missing on this system: the text in the generic one, as captions do.
  const Gdiplus::FontFamily* fontFamily =
      named.GetLastStatus() == Gdiplus::Ok ? &named : Gdiplus::FontFamily::GenericSansSerif();
  if (!fontFamily || fontFamily->GetLastStatus() != Gdiplus::Ok) return;
  Gdiplus::Pen pen(Gdiplus::Color(outlineColor), outlineWidth);
  // The extra parentheses are needed: without them the line would declare a function named brush.
  Gdiplus::SolidBrush brush((Gdiplus::Color(fillColor)));
  Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
  const std::wstring wide = ToWide(text);
  // A default format rather than none: Wine's AddString rejects a null one.
  Gdiplus::StringFormat format;
  CheckGdiPlus(path.AddString(wide.c_str(), static_cast<INT>(wide.size()), fontFamily,
                              Gdiplus::FontStyleRegular, static_cast<Gdiplus::REAL>(emSize),
                              Gdiplus::PointF(0, 0), &format),
               "Text path");
  path.CloseFigure();
  // The pen is centred on the contour, so an outline of width 4 covers 2 units of the fill;
  // filling afterwards would hide that half.
  graphics.FillPath(&brush, &path);
  graphics.DrawPath(&pen, &path);
}

void DrawMonitorOverlay(int width, int height, Gdiplus::Image& base, Gdiplus::Image& overlay,
                        Gdiplus::PointF position, TPicture& target) {
  try {
    // The picture is composed here and not in the target, so a failed drawing step leaves the
    // target as it was.
    TDibSection result(width, height);
    if (!result.Empty()) {
      Gdiplus::Graphics g(result.GdiPlusBitmap());
      CheckGdiPlus(g.GetLastStatus(), "Graphics");
      CheckGdiPlus(g.DrawImage(&base, Gdiplus::Rect(0, 0, width, height), 0, 0,
                               static_cast<INT>(base.GetWidth()),
                               static_cast<INT>(base.GetHeight()), Gdiplus::UnitPixel),
                   "Base image");
      // Passing the size in pixels keeps GDI+ from scaling the overlay by its stored resolution.
      CheckGdiPlus(g.DrawImage(&overlay, position.X, position.Y,
                               static_cast<Gdiplus::REAL>(overlay.GetWidth()),
                               static_cast<Gdiplus::REAL>(overlay.GetHeight())),
                   "Overlay image");
      // GDI+ may still hold queued drawing; it has to reach the pixels before the section is moved
      // into the target.
      g.Flush(Gdiplus::FlushIntentionSync);
    }
    // The graphics object is already destroyed here, so nothing still draws on the section being
    // moved.
    target.Assign(std::move(result));
  } catch (const std::exception&) {
    // The message of the failed step is replaced by this general one.
    throw std::runtime_error("Monitor overlay drawing failed\r\n" +
                             SysErrorMessage(GetLastError()));
  }
}

}  // namespace qv
