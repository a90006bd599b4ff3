// Frames are read from their indices and colour maps directly, clipped to the screen on every
// side, so a frame a file placed anywhere never touches memory outside either.
#include "recording/gif/gif_compositor.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "recording/gif/gif_image.h"

namespace qv {

uint32_t ColorToPixel(TColor color) {
  return MakePixel(0xFF, color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

namespace {

void CopyPixels(const TPixelSurface& from, const TPixelSurface& to) {
  const TPixelView source = from.View();
  const TPixelView target = to.View();
  for (int y = 0; y < target.Height; ++y) {
    std::memcpy(target.Row(y), source.Row(y), static_cast<size_t>(target.Width) * 4);
  }
}

// The part of a frame's bounds on a screen of this size.
TGIFRect Clip(const TGIFRect& bounds, int width, int height) {
  TGIFRect r{std::max(bounds.Left, 0), std::max(bounds.Top, 0), std::min(bounds.Right, width),
             std::min(bounds.Bottom, height)};
  // Empty in both directions when empty in one, so that no row of it is ever addressed
  // (a screen of no width has no pixels at all).
  if (r.Right <= r.Left || r.Bottom <= r.Top) return TGIFRect{0, 0, 0, 0};
  return r;
}

TDisposalMethod FrameDisposal(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
  if (!gce) return dmNone;
  const TDisposalMethod d = gce->Disposal();
  // Values beyond the four known ones leave the frame in place.
  return d == dmBackground || d == dmPrevious ? d : dmNone;
}

}  // namespace

TGIFCompositor::TGIFCompositor(TGIFImage& image, TColor backgroundColor, bool transparent)
    : FImage(image),
      FTransparent(transparent),
      FDither(image.ShouldDither()),
      FScreen(image.Width(), image.Height()),
      FBackground(image.Width(), image.Height()) {
  FBackground.View().Fill(ColorToPixel(backgroundColor));
  Reset();
}

void TGIFCompositor::SetUnderlay(const TPixelView& under) {
  // Without transparency a cleared area shows the background colour, yet what no frame covers
  // still shows what was there.
  if (!FTransparent) {
    FUnder = TPixelSurface(FScreen.Width(), FScreen.Height());
    CopyPixels(FBackground, FUnder);
  }
  const TPixelView target = (FTransparent ? FBackground : FUnder).View();
  const int width = std::min(target.Width, under.Width);
  for (int y = 0; y < std::min(target.Height, under.Height); ++y) {
    std::memcpy(target.Row(y), under.Row(y), static_cast<size_t>(width) * 4);
  }
  Reset();
}

void TGIFCompositor::Reset() {
  CopyPixels(FUnder.Width() > 0 ? FUnder : FBackground, FScreen);
  FHaveSaved = false;
  FLast = -1;
  FLastDisposal = dmNone;
}

void TGIFCompositor::RestoreArea(const TGIFSubImage& frame) {
  RestoreRect(frame.BoundsRect());
}

void TGIFCompositor::RestoreRect(const TGIFRect& bounds) {
  const TGIFRect r = Clip(bounds, FScreen.Width(), FScreen.Height());
  const TPixelView screen = FScreen.View();
  const TPixelView background = FBackground.View();
  for (int y = r.Top; y < r.Bottom; ++y) {
    std::memcpy(&screen.At(r.Left, y), &background.At(r.Left, y),
                static_cast<size_t>(r.Right - r.Left) * 4);
  }
}

void TGIFCompositor::Dispose() {
  if (FLastDisposal == dmBackground) {
    RestoreRect(FLastBounds);
  } else if (FLastDisposal == dmPrevious && FHaveSaved) {
    CopyPixels(FSaved, FScreen);
  }
  FLastDisposal = dmNone;
}

void TGIFCompositor::Render(int frameIndex) {
  Dispose();
  FLast = -1;
  if (frameIndex < 0 || frameIndex >= FImage.Images().Count()) return;
  TGIFSubImage& frame = *FImage.Images().GetImage(frameIndex);
  FLast = frameIndex;
  FLastDisposal = FrameDisposal(frame);
  FLastBounds = frame.BoundsRect();
  if (FLastDisposal == dmPrevious) {
    if (FSaved.Width() != FScreen.Width() || FSaved.Height() != FScreen.Height()) {
      FSaved = TPixelSurface(FScreen.Width(), FScreen.Height());
    }
    CopyPixels(FScreen, FSaved);
    FHaveSaved = true;
  }
  if (!frame.Empty()) Draw(frame);
}

void TGIFCompositor::Draw(TGIFSubImage& frame) {
  if (frame.DataSize() < int64_t{frame.Width()} * frame.Height()) return;
  // The dithered rendering has the frame's size and one index per pixel in its own palette;
  // transparency is still read from the frame's indices.
  const TGIFBitmap* dithered = FDither ? frame.Bitmap() : nullptr;
  if (dithered && (dithered->PixelFormat() != pf8bit || dithered->Width() != frame.Width() ||
                   dithered->Height() != frame.Height())) {
    dithered = nullptr;
  }
  // Indices beyond the map read its first colour, as the colour map does.
  std::array<uint32_t, 256> colors;
  if (dithered) {
    const std::vector<TGIFRGBQuad>& table = dithered->ColorTable;
    const TGIFRGBQuad none{};
    for (size_t i = 0; i < colors.size(); ++i) {
      const TGIFRGBQuad& c = i < table.size() ? table[i] : table.empty() ? none : table[0];
      colors[i] = MakePixel(0xFF, c.Red, c.Green, c.Blue);
    }
  } else {
    const TGIFColorMap& map = frame.ActiveColorMap();
    const TGIFColor none{};
    for (int i = 0; i < 256; ++i) {
      const TGIFColor& c = i < map.Count() ? map.Data()[i] : map.Count() > 0 ? map.Data()[0] : none;
      colors[i] = MakePixel(0xFF, c.Red, c.Green, c.Blue);
    }
  }
  const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
  const int transparentIndex =
      FTransparent && frame.Transparent() && gce ? gce->TransparentColorIndex() : -1;

  const TGIFRect bounds = frame.BoundsRect();
  const TGIFRect r = Clip(bounds, FScreen.Width(), FScreen.Height());
  const TPixelView screen = FScreen.View();
  const uint8_t* data = frame.Data();
  for (int y = r.Top; y < r.Bottom; ++y) {
    const int64_t row = y - bounds.Top, column = r.Left - bounds.Left;
    const uint8_t* source = data + row * frame.Width() + column;
    const uint8_t* shown = dithered ? dithered->ScanLine(static_cast<int>(row)) + column : source;
    uint32_t* target = &screen.At(r.Left, y);
    for (int x = 0; x < r.Right - r.Left; ++x) {
      if (source[x] != transparentIndex) target[x] = colors[shown[x]];
    }
  }
}

}  // namespace qv
