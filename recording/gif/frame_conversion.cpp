// Frames from bitmaps and back: Assign, the rendered Bitmap and its mask, Crop and Merge.
#include "recording/gif/frame_conversion.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics/graphic_errors.h"
#include "platform/threading/dispatcher.h"
#include "recording/gif/color_reduction.h"
#include "recording/gif/ditherers.h"

namespace qv {

namespace {

// The progress of one conversion of a frame: start, every 32nd row, end.
class TFrameProgress {
 public:
  TFrameProgress(TGIFSubImage& frame, const char* message) : FFrame(frame), FMessage(message) {
    Report(psStarting, 0);
  }
  void Row(int y) {
    // Rounds 100 * y / height to the nearest percent: row 32 of 48 gives (6400 + 48) / 96 = 67.
    // The callers' loops run below Height, so the divisor is not zero here.
    if (y % 32 == 0)
      Report(psRunning, static_cast<int>((y * 200LL + FFrame.Height()) / (2LL * FFrame.Height())));
  }
  // Asks for a redraw when the image's palette has changed.
  void End(bool succeeded) {
    // A frame may stand alone without an image; then there is no palette to ask about and Report
    // sends nothing.
    const TGIFImage* image = FFrame.Image();
    Report(psEnding, succeeded ? 100 : 0, image && image->PaletteModified());
  }

 private:
  void Report(TProgressStage stage, int percent, bool redraw = false) {
    if (TGIFImage* image = FFrame.Image())
      image->Progress(&FFrame, stage, percent, redraw, FMessage);
  }

  TGIFSubImage& FFrame;
  const char* FMessage;
};

// Runs work between a start and an end report. A failure is reported with 0 percent and thrown on
// to the caller.
template <class F>
void WithProgress(TGIFSubImage& frame, const char* message, F&& work) {
  TFrameProgress progress(frame, message);
  try {
    work(progress);
  } catch (...) {
    progress.End(false);
    throw;
  }
  // Outside the try, so that an exception from this last report does not lead to a second end
  // report.
  progress.End(true);
}

// For 1, 4 and 8 bits per pixel: the colour table becomes the frame's map and the indices keep
// their values, unpacked to one byte per pixel.
void ImportIndexRows(TGIFSubImage& frame, const TGIFBitmapView& bitmap, TFrameProgress& progress) {
  frame.ColorMap().ImportColorTable(bitmap.ColorTable, bitmap.ColorTableCount);
  const int bits = PixelFormatBits(bitmap.PixelFormat);
  for (int y = 0; y < frame.Height(); ++y) {
    progress.Row(y);
    const uint8_t* in = bitmap.ScanLine(y);
    uint8_t* out = frame.Scanline(y);
    const int w = frame.Width();
    if (bits == 8) {
      std::memcpy(out, in, static_cast<size_t>(w));
    } else if (bits == 4) {
      // The left pixel of a pair is in the high four bits: the byte 0xA3 gives 10, then 3.
      for (int x = 0; x < w; ++x) out[x] = (in[x >> 1] >> (x & 1 ? 0 : 4)) & 15;
    } else {
      // The leftmost pixel is the top bit: x = 10 reads bit 5 of byte 1.
      for (int x = 0; x < w; ++x) out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
    }
  }
}

// The colour map is built from the pixels; a small ring of recent colours spares most
// searches of the map.
void ImportRowsRGB(TGIFSubImage& frame, const TGIFBitmapView& bitmap, TFrameProgress& progress) {
  struct {
    TColor Key;
    int Index;
  } ring[8];
  // Index -1 marks an empty slot; the key alone could not, as 0 is also black.
  for (auto& entry : ring) entry = {0, -1};
  int lastUsed = 0;
  TGIFColorMap& map = frame.ColorMap();
  for (int y = 0; y < frame.Height(); ++y) {
    progress.Row(y);
    const uint8_t* in = bitmap.ScanLine(y);
    uint8_t* out = frame.Scanline(y);
    for (int x = 0; x < frame.Width(); ++x, in += 3) {
      // The row holds blue, green, red, while the key has red in its low byte: the bytes 10 20 30
      // (hex) give 0x102030.
      const TColor key = TColor{in[2]} | (TColor{in[1]} << 8) | (TColor{in[0]} << 16);
      int found = -1;
      // Walks backwards from the slot used last, since neighbouring pixels tend to repeat; p + 7
      // modulo 8 is one step back. Stopping at an empty slot may miss an entry further round,
      // which merely costs a search of the map.
      for (int step = 0, p = lastUsed; step < 8; ++step, p = (p + 7) & 7) {
        if (ring[p].Index < 0) break;
        if (ring[p].Key == key) {
          found = ring[p].Index;
          lastUsed = p;
          break;
        }
      }
      if (found < 0) {
        found = map.AddUnique(key);
        // The new entry goes after the slot used last. Since a hit moves lastUsed too, the entry
        // overwritten need not be the oldest.
        lastUsed = (lastUsed + 1) & 7;
        ring[lastUsed] = {key, found};
      }
      out[x] = static_cast<uint8_t>(found);
    }
  }
}

// The mask's set pixels get a new colour, which becomes the transparent one.
void ImportTransparencyMask(TGIFSubImage& frame, const TGIFMask& mask) {
  TGIFColorMap& map = frame.ColorMap();
  map.Optimize();
  // Without a colour table, or with no room for one more colour, the mask is left out and the
  // pixels stay as they are.
  if (map.Count() == 0 || map.Count() == TGIFColorMap::MaxColors) return;
  // The mask gets an index of its own, so that pixels already showing black do not turn
  // transparent with it.
  const int index = map.Add(0);
  bool changed = false;
  // The mask may differ in size from the frame; pixels it does not cover keep their colours.
  const int w = std::min(frame.Width(), mask.Width());
  const int h = std::min(frame.Height(), mask.Height());
  for (int y = 0; y < h; ++y) {
    uint8_t* row = frame.Scanline(y);
    for (int x = 0; x < w; ++x) {
      if (mask.Transparent(x, y)) {
        row[x] = static_cast<uint8_t>(index);
        changed = true;
      }
    }
  }
  // No pixel has taken the index, so the entry can go again without renumbering the rows.
  if (!changed) {
    map.Delete(index);
    return;
  }
  auto extension = std::make_unique<TGIFGraphicControlExtension>(&frame);
  // The move below empties the unique_ptr, so the plain pointer is taken first to set the
  // extension up once the frame owns it.
  TGIFGraphicControlExtension* gce = extension.get();
  frame.Extensions().Add(std::move(extension));
  gce->SetTransparent(true);
  gce->SetTransparentColorIndex(static_cast<uint8_t>(index));
}

TGIFPaletteEntries ColorsOf(const TGIFColorMap& map) {
  return TGIFPaletteEntries(map.Data(), map.Data() + map.Count());
}

// What the frame's Palette holds.
TGIFPaletteEntries FramePaletteColors(TGIFSubImage& frame) {
  // The order matters: web colours when dithering, then the frame's own map, the global map, and
  // last the map of the first frame. An image without frames gives an empty palette, not an error.
  TGIFImage* image = frame.Image();
  if (image && image->ShouldDither()) return WebPaletteColors();
  if (frame.ColorMap().Count() > 0) return ColorsOf(frame.ColorMap());
  if (!image) RaiseGIFError(gif_text::NoColorTable);
  if (image->GlobalColorMap().Count() > 0) return ColorsOf(image->GlobalColorMap());
  if (image->Images().Count() == 0) return {};
  const TGIFSubImage& first = *image->Images().GetImage(0);
  if (first.ColorMap().Count() == 0) RaiseGIFError(gif_text::NoColorTable);
  return ColorsOf(first.ColorMap());
}

std::unique_ptr<TGIFBitmap> NewRendering(const TGIFSubImage& frame,
                                         const TGIFPaletteEntries& palette) {
  auto bitmap = std::make_unique<TGIFBitmap>(frame.Width(), frame.Height(), pf8bit);
  // A full 256 entries, so that every byte value in a row has a table entry even when the palette
  // is shorter.
  bitmap->ColorTable.resize(256);
  for (size_t i = 0; i < std::min<size_t>(palette.size(), 256); ++i) {
    bitmap->ColorTable[i] = TGIFRGBQuad{palette[i].Blue, palette[i].Green, palette[i].Red, 0};
  }
  return bitmap;
}

struct TRendering {
  std::unique_ptr<TGIFBitmap> Bitmap;
  std::unique_ptr<TGIFMask> Mask;
};

// 0 is returned without an extension but is also a valid index, so callers must learn from
// elsewhere whether the frame is transparent.
int TransparentIndexOf(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
  return gce ? gce->TransparentColorIndex() : 0;
}

// A mask without a transparent pixel is discarded, which leaves the frame's mask null: there is
// nothing to cut out when painting.
void KeepMaskIfUsed(TRendering& result, std::unique_ptr<TGIFMask>& mask) {
  if (mask && mask->AnyTransparent()) result.Mask = std::move(mask);
}

TRendering RenderDirect(TGIFSubImage& frame, bool makeMask, TFrameProgress& progress) {
  TRendering result;
  result.Bitmap = NewRendering(frame, FramePaletteColors(frame));
  std::unique_ptr<TGIFMask> mask;
  if (makeMask) mask = std::make_unique<TGIFMask>(frame.Width(), frame.Height());
  const int transparent = TransparentIndexOf(frame);
  for (int y = 0; y < frame.Height(); ++y) {
    progress.Row(y);
    const uint8_t* in = frame.Scanline(y);
    // Transparent pixels are copied with their index too; the mask alone tells them apart.
    std::memcpy(result.Bitmap->ScanLine(y), in, static_cast<size_t>(frame.Width()));
    if (!mask) continue;
    for (int x = 0; x < frame.Width(); ++x) {
      if (in[x] == transparent) mask->SetTransparent(x, y);
    }
  }
  KeepMaskIfUsed(result, mask);
  return result;
}

// For a paletted display: the web colours, dithered from the frame's colours.
TRendering RenderDithered(TGIFSubImage& frame, bool makeMask, TFrameProgress& progress) {
  TRendering result;
  result.Bitmap = NewRendering(frame, WebPaletteColors());
  std::unique_ptr<TGIFMask> mask;
  if (makeMask) mask = std::make_unique<TGIFMask>(frame.Width(), frame.Height());

  const TGIFColorMap& map = frame.ActiveColorMap();
  // Must come before the loop below, which reads entry 0 of the map for each index beyond its end.
  // With 4 colours, pixel value 9 shows colour 0.
  if (map.Count() == 0) RaiseGIFError(gif_text::ColorTableEmpty);
  TColorMap colors;  // an index beyond the map shows its first colour
  for (int i = 0; i < 256; ++i) colors[i] = map.Data()[i < map.Count() ? i : 0];

  TNetscapeColorLookup lookup;
  TFloydSteinbergDitherer<TNetscapeColorLookup> ditherer(frame.Width(), lookup);
  const int transparent = TransparentIndexOf(frame);
  uint8_t r, g, b;
  const TGIFColor& t = colors[transparent];
  // The web index nearest to the transparent colour, found without dithering. It is used just when
  // a mask is made.
  const uint8_t transparentFill = lookup.Lookup(t.Red, t.Green, t.Blue, r, g, b);
  for (int y = 0; y < frame.Height(); ++y) {
    progress.Row(y);
    const uint8_t* in = frame.Scanline(y);
    uint8_t* out = result.Bitmap->ScanLine(y);
    // Skipped pixels are not written in the loop below, so the row is filled beforehand.
    if (mask) std::memset(out, transparentFill, static_cast<size_t>(frame.Width()));
    // The ditherer decides the column, because alternate rows run backwards. At width 4, row 0
    // visits 0 to 3 and stops at 4; NextLine then sets 3, and row 1 ends at -1.
    for (int x = ditherer.Column(); x >= 0 && x < frame.Width(); x = ditherer.Column()) {
      if (mask && in[x] == transparent) {
        mask->SetTransparent(x, y);
        // Moves the column on, without which the loop would not end, and keeps the error of the
        // pixels before the gap from running across it.
        ditherer.NextColumn();
        continue;
      }
      const TGIFColor& c = colors[in[x]];
      out[x] = ditherer.Dither(c.Red, c.Green, c.Blue, r, g, b);
    }
    ditherer.NextLine();
  }
  KeepMaskIfUsed(result, mask);
  return result;
}

// Right and Bottom are exclusive, so rectangles that merely touch do not overlap. When the result
// is false, common is not a usable rectangle.
bool Overlap(const TGIFRect& a, const TGIFRect& b, TGIFRect& common) {
  common = TGIFRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                    std::min(a.Bottom, b.Bottom)};
  return common.Left < common.Right && common.Top < common.Bottom;
}

bool HasPixel(const TGIFSubImage& frame, int index) {
  const uint8_t* pixels = frame.Data();
  return pixels && std::find(pixels, pixels + frame.DataSize(), index) != pixels + frame.DataSize();
}

// Tells whether ObtainTransparentIndex may be called. With an empty map of its own, a frame passes
// only if its image has a global map with colours and room, so the image is known to exist there.
bool CanAddTransparentColor(TGIFSubImage& frame) {
  if (frame.ColorMap().Count() > 0) return frame.ColorMap().Count() < TGIFColorMap::MaxColors;
  const TGIFImage* image = frame.Image();
  const int global = image ? image->GlobalColorMap().Count() : 0;
  return global >= 1 && global < TGIFColorMap::MaxColors;
}

// Another frame's transparent index of the global map serves only where this frame shows no
// pixel of it; otherwise those pixels would vanish.
int ObtainTransparentIndex(TGIFSubImage& frame) {
  if (frame.ColorMap().Count() > 0) return frame.ColorMap().Add(0);
  TGIFImage& image = *frame.Image();
  for (int i = 0; i < image.Images().Count(); ++i) {
    const TGIFSubImage* other = image.Images().GetImage(i);
    if (other == &frame || !other->Transparent() || other->ColorMap().Count() > 0) continue;
    const int index = TransparentIndexOf(*other);
    if (!HasPixel(frame, index)) return index;
    // Just the first transparent frame on the global map is considered; if its index is in use
    // here, a new colour is added instead.
    break;
  }
  return image.GlobalColorMap().Add(0);
}

}  // namespace

// Colour depths other than 1, 4 and 8 bits are reduced first, by the image's settings or, without
// an image, by the defaults below. The frame is cleared and resized before that, so a failure does
// not bring its old content back.
void TGIFSubImage::Assign(const TGIFBitmapView& source) {
  Clear();
  if (source.Empty()) return;
  SetWidth(source.Width);
  SetHeight(source.Height);
  TGIFBitmap reduced;
  TGIFBitmapView rows = source;
  const int bits = PixelFormatBits(source.PixelFormat);
  if (bits != 1 && bits != 4 && bits != 8) {
    const TGIFImage* image = FGIFImage;
    reduced = ReduceBitmapColors(source, image ? image->ColorReduction() : rmNetscape,
                                 image ? image->DitherMode() : dmNearest,
                                 image ? image->ReductionBits() : 8);
    if (reduced.Empty()) throw EInvalidGraphicOperation(gif_text::ScanLineOutOfRange);
    // rows now refers to reduced, which is declared outside this block so that it lives until the
    // import is done.
    rows = reduced.View();
  }
  WithProgress(*this, gif_text::Converting, [&](TFrameProgress& progress) {
    if (rows.PixelFormat == pf24bit) {
      ImportRowsRGB(*this, rows, progress);
    } else {
      ImportIndexRows(*this, rows, progress);
    }
    // Comes last, as it rewrites pixels and extends the colour map that the import has just
    // filled. The mask is the source's own, since reduction changes colours and not positions.
    if (source.Mask) ImportTransparencyMask(*this, *source.Mask);
  });
}

// Renders on first use and keeps the result until DropBitmap. Null means an empty frame or a
// rendering stopped by EAbort; other exceptions reach the caller.
const TGIFBitmap* TGIFSubImage::Bitmap() {
  if (FBitmap || Empty()) return FBitmap.get();
  // A mask is made along with the bitmap only when one is due, the frame is transparent and none
  // is held.
  const bool makeMask = FNeedMask && FTransparent && !FMask;
  TRendering rendering;
  try {
    WithProgress(*this, gif_text::Rendering, [&](TFrameProgress& progress) {
      rendering = FGIFImage && FGIFImage->ShouldDither() ? RenderDithered(*this, makeMask, progress)
                                                         : RenderDirect(*this, makeMask, progress);
    });
  } catch (const EAbort&) {
    return nullptr;  // the progress handler's wish: no bitmap, and no error
  }
  // Only now: a rendering that failed has made no mask, and the next one must.
  FNeedMask = false;
  FBitmap = std::move(rendering.Bitmap);
  // Without a new mask, one already held stays in place.
  if (rendering.Mask) FMask = std::move(rendering.Mask);
  // A painter's thread leaves the change to its painter, which tells it on the main thread.
  if (FGIFImage && MainThread().IsMainThread() && FGIFImage->TakePaletteModified()) {
    FGIFImage->Changed();
  }
  return FBitmap.get();
}

void TGIFSubImage::SetBitmap(const TGIFBitmapView* value) {
  DropBitmap();
  if (value) Assign(*value);
}

void TGIFSubImage::SetHasBitmap(bool value) {
  if (value) {
    Bitmap();
  } else {
    DropBitmap();
  }
}

bool TGIFSubImage::EnsureMask() {
  // Bitmap returns a cached bitmap at once without making a mask, so the cache has to go first. If
  // the rendering is aborted, FNeedMask stays set and the next call tries again.
  if (FNeedMask && FTransparent) {
    DropBitmap();
    Bitmap();
  }
  return FMask != nullptr;
}

void TGIFSubImage::DropBitmap() {
  FBitmap.reset();
}

// FNeedMask makes the next rendering build the mask anew; while a bitmap is cached, EnsureMask
// forces that rendering.
void TGIFSubImage::DropMask() {
  FMask.reset();
  FNeedMask = true;
}

// Cuts the transparent border off. The frame's offset grows by what is cut at the left and top, so
// the picture keeps its place on the screen.
void TGIFSubImage::Crop() {
  if (Empty() || !FTransparent) return;
  const int t = TransparentIndexOf(*this);
  const int w = Width();
  const int h = Height();
  int left = w, right = -1, top = -1, bottom = -1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = Scanline(y);
    int first = 0;
    while (first < w && row[first] == t) ++first;
    if (first == w) continue;
    // The row has a pixel that is not transparent, so the backward search stops at first at the
    // latest and needs no bound.
    int last = w - 1;
    while (row[last] == t) --last;
    left = std::min(left, first);
    right = std::max(right, last);
    if (top < 0) top = y;
    bottom = y;
  }
  // Nothing but transparent pixels: the frame becomes empty.
  if (right < 0) {
    Clear();
    return;
  }
  const int newWidth = right - left + 1;
  const int newHeight = bottom - top + 1;
  if (newWidth == w && newHeight == h) return;
  const int64_t size = int64_t{newWidth} * newHeight;
  // The rows are copied to a new block while the old data and width are still in place, because
  // Scanline works on them; data and descriptor change afterwards.
  TSystemBlock pixels(static_cast<size_t>(size));
  for (int y = 0; y < newHeight; ++y) {
    std::memcpy(pixels.Data() + static_cast<size_t>(y) * newWidth, Scanline(top + y) + left,
                static_cast<size_t>(newWidth));
  }
  FData = std::move(pixels);
  FDataSize = size;
  FImageDescriptor.Left = static_cast<uint16_t>(FImageDescriptor.Left + left);
  FImageDescriptor.Top = static_cast<uint16_t>(FImageDescriptor.Top + top);
  FImageDescriptor.Width = static_cast<uint16_t>(newWidth);
  FImageDescriptor.Height = static_cast<uint16_t>(newHeight);
  DropBitmap();
  DropMask();
}

// Makes pixels transparent where the previous frame already shows the same colour, so the picture
// on screen stays the same.
void TGIFSubImage::Merge(TGIFSubImage* previous) {
  if (!previous || Empty() || previous->Empty()) return;
  if (const TGIFGraphicControlExtension* previousGce = previous->FGCE) {
    // After these disposals the previous frame's pixels no longer stand on the screen, so nothing
    // would show through.
    if (previousGce->Disposal() == dmBackground || previousGce->Disposal() == dmPrevious) return;
  }
  TGIFRect common;
  if (!Overlap(BoundsRect(), previous->BoundsRect(), common)) return;
  const bool wasTransparent = FTransparent;
  if (!wasTransparent && !CanAddTransparentColor(*this)) return;
  // -1 equals no pixel value, so the tests below need no separate case for a frame without
  // transparency.
  int t = wasTransparent ? TransparentIndexOf(*this) : -1;
  const int previousT = previous->FTransparent ? TransparentIndexOf(*previous) : -1;

  TGIFColorMap& map = ActiveColorMap();
  TGIFColorMap& previousMap = previous->ActiveColorMap();
  const bool sameMap = &map == &previousMap;
  // A map may hold one colour at several indices: what counts is the colour shown.
  const auto sameColor = [&](int p, int q) {
    if (sameMap && p == q) return true;
    // The counts are read on each call, as ObtainTransparentIndex may add to the map during the
    // loop. An index beyond its map matches no colour.
    return p < map.Count() && q < previousMap.Count() && map.Data()[p] == previousMap.Data()[q];
  };
  for (int y = common.Top; y < common.Bottom; ++y) {
    // x and y are screen coordinates, and each frame subtracts its own offset. With this frame at
    // left 5 and the previous at 2, x = 7 reads columns 2 and 5.
    uint8_t* row = Scanline(y - Top());
    const uint8_t* previousRow = previous->Scanline(y - previous->Top());
    for (int x = common.Left; x < common.Right; ++x) {
      uint8_t& p = row[x - Left()];
      const int q = previousRow[x - previous->Left()];
      // Where the previous frame is transparent, something older shows, so the pixel must keep its
      // colour.
      if (p == t || q == previousT || !sameColor(p, q)) continue;
      // Put off until a first pixel matches, so that frames with nothing in common get no extra
      // colour.
      if (t < 0) t = ObtainTransparentIndex(*this);
      p = static_cast<uint8_t>(t);
    }
  }
  // For a frame that was opaque, t is set only if a pixel was changed. An extension already there
  // is reused, which keeps its other settings.
  if (!wasTransparent && t >= 0) {
    TGIFGraphicControlExtension* gce = FGCE;
    if (!gce) {
      auto extension = std::make_unique<TGIFGraphicControlExtension>(this);
      gce = extension.get();
      FExtensions.Add(std::move(extension));
    }
    gce->SetTransparent(true);
    gce->SetTransparentColorIndex(static_cast<uint8_t>(t));
  }
  DropBitmap();
  DropMask();
}

// Scales the edges, not the width, so adjoining frames meet without a gap. With an image 3 wide
// drawn 100 wide, the frame at column 1 runs from 33 to 67, where the next one starts. Without an
// image size, rect is returned unchanged.
TGIFRect ScaleToImageRect(const TGIFSubImage& frame, const TGIFRect& rect) {
  const TGIFImage* image = frame.Image();
  const int64_t wi = image ? image->Width() : 0;
  const int64_t hi = image ? image->Height() : 0;
  if (wi <= 0 || hi <= 0) return rect;
  const int64_t wr = rect.Right - rect.Left;
  const int64_t hr = rect.Bottom - rect.Top;
  const auto scale = [](int64_t v, int64_t num, int64_t den) {
    // Rounds to nearest, with halves away from zero, so negative values mirror positive ones.
    const int64_t twice = 2 * v * num;
    return static_cast<int>(twice >= 0 ? (twice + den) / (2 * den) : -((-twice + den) / (2 * den)));
  };
  return TGIFRect{rect.Left + scale(frame.Left(), wr, wi), rect.Top + scale(frame.Top(), hr, hi),
                  rect.Left + scale(frame.Left() + frame.Width(), wr, wi),
                  rect.Top + scale(frame.Top() + frame.Height(), hr, hi)};
}

int TGIFImage::Add(const TGIFBitmapView& source) {
  // Sizing the new frame grows the screen before the conversion can fail.
  const int screenWidth = Width();
  const int screenHeight = Height();
  auto frame = std::make_unique<TGIFSubImage>(this);
  try {
    frame->Assign(source);
  } catch (...) {
    // The half-made frame is destroyed before the old size is put back, so nothing done on its way
    // out can alter the restored size.
    frame.reset();
    FHeader.SetWidth(screenWidth);
    FHeader.SetHeight(screenHeight);
    throw;
  }
  return Add(std::move(frame));
}

}  // namespace qv
