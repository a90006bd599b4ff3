// The colour-map optimiser, and the image's clean-ups before saving: Optimize and Pack.
#include "recording/gif/color_map_optimizer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "recording/gif/gif_image.h"
#include "recording/gif/gif_painter.h"

namespace qv {

namespace {

inline constexpr char Optimizing[] = "Optimizing...";
inline constexpr char InvalidReductionMethod[] = "Invalid reduction method";

// Used with stable sorts, so entries with equal counts keep their earlier order.
bool ByCountDescending(POptimizeEntry a, POptimizeEntry b) {
  return a->Count > b->Count;
}

int TransparentIndex(const TGIFSubImage& frame) {
  const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
  // -1 equals no pixel byte, so callers can compare pixels with it without asking first whether
  // the frame is transparent.
  return frame.Transparent() && gce ? gce->TransparentColorIndex() : -1;
}

}  // namespace

// One entry for each slot of the colour map, with its own copy of the colour, so the map may be
// cleared later. FList, and later the optimiser's FHistogram, hold pointers into PHistogram: it
// must not be resized, and the histogram has to live as long as they are used.
THistogram::THistogram(TGIFColorMap& colorMap)
    : PHistogram(colorMap.Count()), FCount(colorMap.Count()), FColorMap(colorMap) {
  for (int i = 0; i < FCount; ++i) {
    PHistogram[i].OldIndex = i;
    PHistogram[i].Color = colorMap.Data()[i];
    FList.push_back(&PHistogram[i]);
  }
}

// Counts how often the frame uses each colour and remembers the frame for MapImages. The result
// tells whether a transparent pixel occurs, which makes the optimiser reserve an index. All frames
// must be counted before Prune, which shrinks FCount so that it no longer bounds the old indices.
bool THistogram::ProcessSubImage(TGIFSubImage& image) {
  if (image.Empty()) return false;
  FImages.push_back(&image);
  const int transparentIndex = TransparentIndex(image);
  bool foundTransparent = false;
  bool warned = false;
  uint8_t* pixel = image.Data();
  // The shorter of the data and the frame's area, multiplied in 64 bits.
  const int64_t size = std::min<int64_t>(image.DataSize(), int64_t{image.Width()} * image.Height());
  for (int64_t i = 0; i < size; ++i, ++pixel) {
    // Tested before the range check, so a transparent index outside the table is left alone. It is
    // not counted either, so a colour used only as the transparent one can be pruned.
    if (*pixel == transparentIndex) {
      foundTransparent = true;
      continue;
    }
    if (*pixel >= FCount) {
      *pixel = 0;
      // Reported once for the frame, however many pixels are out of range.
      if (!warned) image.ReportWarning(gsWarning, gif_text::ColorNotInTable);
      warned = true;
      if (FCount == 0) continue;  // no entry to count it in
    }
    if (++PHistogram[*pixel].Count == INT_MAX) break;
  }
  // A transparency that no pixel uses is switched off, so MapImages will not give this frame the
  // shared transparent index.
  if (image.Transparent() && !foundTransparent) {
    TGIFGraphicControlExtension* gce = image.GraphicControlExtension();
    gce->SetTransparentColorIndex(0);
    gce->SetTransparent(false);
  }
  return foundTransparent;
}

int THistogram::Prune() {
  // Brings the unused entries together at the end, where one erase removes them: counts 5, 0, 9
  // leave a list of 9, 5 and a result of 2.
  std::stable_sort(FList.begin(), FList.end(), ByCountDescending);
  auto firstUnused =
      std::find_if(FList.begin(), FList.end(), [](POptimizeEntry e) { return e->Count == 0; });
  for (auto it = firstUnused; it != FList.end(); ++it) (*it)->Count = -1;
  FList.erase(firstUnused, FList.end());
  FCount = static_cast<int>(FList.size());
  return FCount;
}

// Rewrites the pixels of the counted frames from old to new indices. It needs the NewIndex values
// from BuildMergedMap and may run only once, since a second run would take new indices for old
// ones.
void THistogram::MapImages(bool useTransparency, uint8_t newTransparentColorIndex) {
  TColorRemap map{};
  for (POptimizeEntry e : FList) map[e->OldIndex] = static_cast<uint8_t>(e->NewIndex);
  for (TGIFSubImage* image : FImages) {
    // Read before the loop and replaced after it, because the pixels still carry the old index
    // until they are rewritten.
    const int transparentIndex = useTransparency ? TransparentIndex(*image) : -1;
    uint8_t* pixel = image->Data();
    const int64_t size =
        std::min<int64_t>(image->DataSize(), int64_t{image->Width()} * image->Height());
    for (int64_t i = 0; i < size; ++i, ++pixel) {
      *pixel = *pixel == transparentIndex ? newTransparentColorIndex : map[*pixel];
    }
    if (transparentIndex >= 0) {
      image->GraphicControlExtension()->SetTransparentColorIndex(newTransparentColorIndex);
    }
    // Both were made from the old indices.
    image->DropBitmap();
    image->DropMask();
  }
}

// Merges all colour maps of the image into one global map of at most 256 colours, most used first,
// and rewrites the pixels to match. Between InstallMergedMap and MapImages the pixels hold indices
// into maps that are already gone, so painting is stopped and the painters' lock is held
// throughout.
void TColorMapOptimizer::Optimize() {
  FImage.PaintStop();
  std::lock_guard<std::recursive_mutex> lock(FImage.Painters().Lock);
  CountColors();
  for (auto& histogram : FHistogramList) {
    // Pruning before the lists are joined leaves only counts above zero, so that a count of 0 can
    // mean "merged into another entry" later on.
    histogram->Prune();
    FHistogram.insert(FHistogram.end(), histogram->List().begin(), histogram->List().end());
  }
  MergeEqualColors();
  BuildMergedMap();
  InstallMergedMap();
  for (auto& histogram : FHistogramList) {
    histogram->MapImages(FUseTransparency, FNewTransparentColorIndex);
  }
  // Goes over all frames, as empty ones are in no histogram and MapImages does not reach them.
  for (int i = 0; i < FImage.Images().Count(); ++i) {
    TGIFSubImage& frame = *FImage.Images().GetImage(i);
    frame.DropBitmap();
    frame.SetPaletteCache(nullptr);
  }
}

// Frames without a colour map of their own share one histogram of the global map; each other frame
// gets its own. One transparent pixel in any of them sets FUseTransparency for the whole image.
void TColorMapOptimizer::CountColors() {
  FUseTransparency = false;
  TGIFImageList& frames = FImage.Images();
  if (FImage.GlobalColorMap().Count() > 0) {
    auto histogram = std::make_unique<THistogram>(FImage.GlobalColorMap());
    bool used = false;
    for (int i = 0; i < frames.Count(); ++i) {
      TGIFSubImage& frame = *frames.GetImage(i);
      if (frame.Empty() || frame.ColorMap().Count() > 0) continue;
      used = true;
      if (histogram->ProcessSubImage(frame)) FUseTransparency = true;
    }
    // A global map that no frame relies on adds no colours to the merged map.
    if (used) FHistogramList.push_back(std::move(histogram));
  }
  for (int i = 0; i < frames.Count(); ++i) {
    TGIFSubImage& frame = *frames.GetImage(i);
    if (frame.Empty() || frame.ColorMap().Count() == 0) continue;
    auto histogram = std::make_unique<THistogram>(frame.ColorMap());
    if (histogram->ProcessSubImage(frame)) FUseTransparency = true;
    FHistogramList.push_back(std::move(histogram));
  }
}

void TColorMapOptimizer::MergeEqualColors() {
  // Puts equal colours side by side, so that one walk finds each group.
  std::stable_sort(FHistogram.begin(), FHistogram.end(),
                   [](POptimizeEntry a, POptimizeEntry b) { return a->Value() > b->Value(); });
  POptimizeEntry group = nullptr;
  for (POptimizeEntry e : FHistogram) {
    if (group && group->Value() == e->Value()) {
      // The first entry of a group collects the counts. A colour used 10, 4 and 1 times in three
      // maps leaves 15 on the leader and 0 on the others, whose SameAs names a leader that is
      // never merged itself.
      group->Count += e->Count;
      e->Count = 0;
      e->SameAs = group;
    } else {
      group = e;
    }
  }
}

// Picks the colours to keep and gives every entry its NewIndex, in three steps: the most used
// colours get their own index, those left over take a kept one, and merged entries copy their
// leader's.
void TColorMapOptimizer::BuildMergedMap() {
  std::stable_sort(FHistogram.begin(), FHistogram.end(), ByCountDescending);
  // One index stays free for the transparent colour when a frame needs it.
  const size_t room = FUseTransparency ? 255 : 256;
  FFinalCount = 0;
  while (static_cast<size_t>(FFinalCount) < std::min(room, FHistogram.size()) &&
         FHistogram[FFinalCount]->Count > 0) {
    POptimizeEntry e = FHistogram[FFinalCount];
    e->NewIndex = FFinalCount;
    FColorMap[FFinalCount] = e->Color;
    ++FFinalCount;
  }
  // Merged entries follow their group; a used colour that did not fit takes the kept colour
  // nearest in the sum of its components.
  for (size_t i = FFinalCount; i < FHistogram.size(); ++i) {
    POptimizeEntry e = FHistogram[i];
    if (e->Count > 0) {
      const int sum = e->Color.Red + e->Color.Green + e->Color.Blue;
      // No distance exceeds 765. The strict comparison below gives a tie to the lowest index,
      // which is the more used colour.
      int best = 0, bestDistance = 765;
      for (int k = 0; k < FFinalCount; ++k) {
        const int distance =
            std::abs(FColorMap[k].Red + FColorMap[k].Green + FColorMap[k].Blue - sum);
        if (distance < bestDistance) best = k, bestDistance = distance;
      }
      e->NewIndex = best;
    }
  }
  // A separate pass, because a leader that did not fit has its index only after the loop above.
  for (size_t i = FFinalCount; i < FHistogram.size(); ++i) {
    POptimizeEntry e = FHistogram[i];
    if (e->Count == 0 && e->SameAs) e->NewIndex = e->SameAs->NewIndex;
  }
  if (FUseTransparency) {
    // Follows the kept colours, and is at most 255: with 40 colours the transparent index is 40
    // and the map has 41 entries.
    FNewTransparentColorIndex = static_cast<uint8_t>(FFinalCount);
    FColorMap[FFinalCount++] = TGIFColor{};
  }
}

void TColorMapOptimizer::InstallMergedMap() {
  // With its own map empty, a frame falls back on the global one, so all frames must go over
  // together.
  for (int i = 0; i < FImage.Images().Count(); ++i) FImage.Images().GetImage(i)->ColorMap().Clear();
  FImage.GlobalColorMap().ImportColorMap(FColorMap.data(), FFinalCount);
  FImage.GlobalColorMap().SetOptimized(true);
}

// --- The image

void TGIFImage::OptimizeColorMap() {
  TColorMapOptimizer(*this).Optimize();
}

namespace {

bool Contains(const TGIFRect& outer, const TGIFRect& inner) {
  // Equal edges count as contained, so a frame covers another of the same bounds.
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

bool Overlaps(const TGIFRect& a, const TGIFRect& b) {
  // Strict, so rectangles that only touch do not overlap: one ending at 10 and one starting at 10
  // give 10 < 10, which is false.
  return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
         std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

bool HasTransparentPixel(const TGIFSubImage& frame) {
  const int transparentIndex = TransparentIndex(frame);
  if (frame.Empty() || transparentIndex < 0) return false;
  const int64_t size = std::min<int64_t>(frame.DataSize(), int64_t{frame.Width()} * frame.Height());
  return std::find(frame.Data(), frame.Data() + size, transparentIndex) != frame.Data() + size;
}

bool HasOpaquePixel(const TGIFSubImage& frame) {
  // With no transparent index this is -1, and any pixel then counts as opaque. The caller has to
  // rule out an empty frame first.
  const int transparentIndex = TransparentIndex(frame);
  const int64_t size = std::min<int64_t>(frame.DataSize(), int64_t{frame.Width()} * frame.Height());
  return std::find_if(frame.Data(), frame.Data() + size,
                      [&](uint8_t p) { return p != transparentIndex; }) != frame.Data() + size;
}

// Adds a delay to a frame, making its graphic control extension when it has none.
void AddDelay(TGIFSubImage& frame, int delay) {
  // Returns before an extension is made that would carry nothing.
  if (delay == 0) return;
  TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
  if (!gce) {
    gce = new TGIFGraphicControlExtension(&frame);
    // The list takes ownership; the pointer stays usable while the list holds the extension.
    frame.Extensions().Insert(0, std::unique_ptr<TGIFExtension>(gce));
  }
  // Capped, because the field has 16 bits: 65000 + 1000 would wrap round to 464.
  gce->SetDelay(static_cast<uint16_t>(std::min(gce->Delay() + delay, 0xFFFF)));
}

// In a single frame, delay and disposal have no effect because no frame follows; transparency and
// user input still count.
bool CarriesNothing(const TGIFGraphicControlExtension& gce, bool singleFrame) {
  return (gce.Delay() == 0 || singleFrame) && !gce.Transparent() && !gce.UserInput() &&
         (gce.Disposal() == dmNone || gce.Disposal() == dmNoDisposal || singleFrame);
}

}  // namespace

void TGIFImage::Optimize(TGIFOptimizeOptions options, TColorReduction colorReduction,
                         TDitherMode /*ditherMode*/, int /*reductionBits*/) {
  if (Empty()) return;
  PaintStop();
  std::lock_guard<std::recursive_mutex> lock(Painters().Lock);
  Progress(this, psStarting, 0, false, Optimizing);
  // Each pass has a frame count of steps, skipped or not; frames deleted on the way do not
  // shorten the bar.
  const int frames = FImages.Count();
  int done = 0;
  const auto step = [&] {
    ++done;
    // Six passes of steps make up the bar: with 10 frames, the first step after pass(3) is 31 of
    // 60, shown as 52.
    const int percent = static_cast<int>(std::lround(done * 100.0 / (6 * frames)));
    Progress(this, psRunning, std::min(percent, 100), false, Optimizing);
  };
  // Sets the count to where the next pass begins, whatever the last one reported; the new value
  // shows with the next step.
  const auto pass = [&](int passesDone) { done = passesDone * frames; };
  try {
    if (options.Contains(ooReduceColors) && !options.Contains(ooCleanup) &&
        colorReduction == rmPalette) {
      // Raised inside the try, so the progress that was started above is also ended.
      RaiseGIFError(InvalidReductionMethod);
    }
    // Colour maps sorted by use.
    if (options.Contains(ooColorMap)) {
      // Each map is handled by itself here; merging them into one is the work of OptimizeColorMap.
      if (GlobalColorMap().Count() > 0) GlobalColorMap().Optimize();
      for (int i = 0; i < FImages.Count(); ++i) {
        if (FImages.GetImage(i)->ColorMap().Count() > 0) FImages.GetImage(i)->ColorMap().Optimize();
        step();
      }
    }
    pass(1);
    // Needless transparency and disposal.
    if (options.Contains(ooCleanup)) {
      // Runs before the disposal loop, which asks whether the next frame is transparent and can do
      // more once needless flags are gone.
      for (int i = 0; i < FImages.Count(); ++i) {
        TGIFSubImage& frame = *FImages.GetImage(i);
        if (frame.Transparent() && !HasTransparentPixel(frame)) {
          frame.GraphicControlExtension()->SetTransparent(false);
          step();
        }
      }
      // The last frame has no successor to hide it and keeps its disposal.
      for (int i = 0; i + 1 < FImages.Count(); ++i) {
        TGIFSubImage& frame = *FImages.GetImage(i);
        const TGIFSubImage& next = *FImages.GetImage(i + 1);
        TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
        if (!gce || (gce->Disposal() != dmBackground && gce->Disposal() != dmPrevious)) continue;
        // A transparent successor could let the disposed area show through, and one that lies
        // elsewhere hides nothing.
        if (next.Transparent() || !Overlaps(frame.BoundsRect(), next.BoundsRect())) continue;
        step();
        // Only when the next frame hides this one wholly does the picture stay the same, and
        // only when that frame does not go back to what lay under it: this frame's disposal
        // decides what that is.
        const TGIFGraphicControlExtension* nextGce = next.GraphicControlExtension();
        if (nextGce && nextGce->Disposal() == dmPrevious) continue;
        // A frame of 50x50 under the corner of an opaque 100x100 one needs no clearing, as none of
        // it stays visible.
        if (Contains(next.BoundsRect(), frame.BoundsRect())) gce->SetDisposal(dmNone);
      }
    }
    pass(3);
    // Repeated pixels made transparent.
    if (options.Contains(ooMerge)) {
      // From last to first, so that each frame is compared with one whose own repeated pixels have
      // not been made transparent yet.
      for (int i = FImages.Count() - 1; i > 0; --i) {
        int under = i - 1;
        while (under > 0) {
          const TGIFGraphicControlExtension* gce =
              FImages.GetImage(under)->GraphicControlExtension();
          // A frame with this disposal is taken away again after its display, so the picture
          // beneath comes from an earlier one: if frame 3 is such a frame, frame 4 is merged
          // against frame 2.
          if (!gce || gce->Disposal() != dmPrevious) break;
          --under;
        }
        FImages.GetImage(i)->Merge(FImages.GetImage(under));
        step();
      }
    }
    pass(4);
    // Transparent borders cut off; a frame with nothing left goes, its time kept.
    if (options.Contains(ooCrop)) {
      // From last to first, so a deletion shifts only frames already handled. A delay passed down
      // can also travel on: three frames of delay 5, the last two without visible pixels, end as
      // one frame of 15.
      for (int i = FImages.Count() - 1; i >= 0; --i) {
        TGIFSubImage& frame = *FImages.GetImage(i);
        // A frame cleared to the background clears its whole area, transparent borders
        // included, so it keeps them; the first frame keeps its time and loop even when
        // nothing of it shows.
        const bool clears = frame.GraphicControlExtension() &&
                            frame.GraphicControlExtension()->Disposal() == dmBackground;
        if (!frame.Empty() && frame.Transparent() && !clears && (i > 0 || HasOpaquePixel(frame))) {
          // Read now, because the frame and its extension may be deleted below.
          const int delay = frame.GraphicControlExtension()->Delay();
          frame.Crop();
          if (frame.Empty()) {
            if (i > 0) AddDelay(*FImages.GetImage(i - 1), delay);
            // The reference `frame` must not be used after this.
            FImages.Delete(i);
          }
        }
        step();
      }
    }
    pass(5);
    // Extensions that change nothing.
    if (options.Contains(ooCleanup)) {
      // Taken after the crop pass, which may have left only one frame.
      const bool singleFrame = FImages.Count() == 1;
      for (int i = FImages.Count() - 1; i >= 0; --i) {
        TGIFSubImage& frame = *FImages.GetImage(i);
        TGIFExtensionList& extensions = frame.Extensions();
        // Backwards as well, since deleting moves the later extensions down.
        for (int e = extensions.Count() - 1; e >= 0; --e) {
          TGIFExtension* x = extensions.GetExtension(e);
          const bool loop = dynamic_cast<TGIFAppExtNSLoop*>(x) != nullptr;
          // Comments, text and unknown application extensions go in every case. The loop extension
          // stays only on the first frame of an image with several.
          if (dynamic_cast<TGIFCommentExtension*>(x) || dynamic_cast<TGIFTextExtension*>(x) ||
              dynamic_cast<TGIFUnknownAppExtension*>(x) || (loop && (i > 0 || singleFrame))) {
            extensions.Delete(e);
          }
        }
        if (TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
            gce && CarriesNothing(*gce, singleFrame)) {
          extensions.Delete(extensions.IndexOf(gce));
        }
        // An empty frame that still has an extension, such as one with a delay, is kept.
        if (frame.Empty() && extensions.Count() == 0) FImages.Delete(i);
      }
      step();
    }
  } catch (...) {
    // Ends the progress before passing the error on; changes made by earlier passes stay in the
    // image.
    Progress(this, psEnding, 0, true, Optimizing);
    throw;
  }
  Progress(this, psEnding, 100, true, Optimizing);
}

void TGIFImage::WriteData(TByteStream& stream) {
  if (OptimizeBeforeStreaming) {
    // Works on this image itself, not on a copy, so the frames stay changed after the write. With
    // rmNone the reduction check in Optimize does not raise.
    Optimize({ooCrop, ooMerge, ooCleanup, ooColorMap, ooReduceColors}, rmNone, dmNearest, 8);
  }
  SaveToStream(stream);
}

// Frees cached palettes and bitmaps and keeps the pixels. Drawing is stopped first, as it may be
// using them.
void TGIFImage::Pack() {
  StopDraw();
  FGlobalPalette.reset();
  for (int i = 0; i < FImages.Count(); ++i) {
    TGIFSubImage& frame = *FImages.GetImage(i);
    frame.DropBitmap();
    frame.SetPaletteCache(nullptr);
  }
  // Only for a single frame: several frames may have different local maps, which one global map
  // could not replace without new pixel indices. The pixels are not rewritten here, so each colour
  // has to keep its index.
  if (GlobalColorMap().Count() == 0 && FImages.Count() == 1) {
    TGIFColorMap& local = FImages.GetImage(0)->ColorMap();
    GlobalColorMap().Assign(local);
    // Cleared only after the copy, as the colours exist nowhere else.
    local.Clear();
  }
}

}  // namespace qv
