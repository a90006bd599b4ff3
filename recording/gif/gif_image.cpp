/*
 * Owns a GIF's header and frames and carries out what spans them: saving, copying, sizing the
 * screen and caching a picture of the first frame. A save writes header, frames and trailer in
 * that order, with the image data compressed ahead by helper jobs when there is enough of it.
 * Setting the size or adding a frame drops the cached picture before the change handler is told.
 * Painters read the same frames, so they are stopped before the frames are cleared.
 */
#include "recording/gif/gif_image.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>

#include "recording/gif/gif_compositor.h"
#include "recording/gif/gif_encoder.h"
#include "recording/gif/gif_painter.h"
#include "recording/gif/ordered_work.h"

namespace qv {

bool DisplayIsPaletted = false;
bool RenderFramesOnLoad = false;
bool OptimizeBeforeStreaming = false;

namespace {

// Rounds to the nearest whole number: 2 of 3 gives (400 + 3) / 6 = 67. A total of zero counts as
// finished.
int Percent(int64_t done, int64_t total) {
  return total > 0 ? static_cast<int>((done * 200 + total) / (2 * total)) : 100;
}

}  // namespace

std::unique_ptr<TGIFSubImage> TGIFImageList::SetImage(int index,
                                                      std::unique_ptr<TGIFSubImage> item) {
  // Release and cast pass ownership of the old item to the caller under its real type, which holds
  // as long as the list takes nothing but frames.
  std::unique_ptr<TGIFItem> old = SetItem(index, std::move(item));
  return std::unique_ptr<TGIFSubImage>(static_cast<TGIFSubImage*>(old.release()));
}

void TGIFImageList::SaveToStream(TByteStream& stream) {
  const int count = Count();
  int64_t pixels = 0;
  for (int i = 0; i < count; ++i) pixels += GetImage(i)->DataSize();
  const int helpers = std::min(Concurrency > 0 ? Concurrency : MachineConcurrency(), count);
  // Compressing is nearly all of a save: the frames' image data is encoded on every core a
  // few frames ahead of the writing, which stays in order and gives the same bytes.
  if (helpers < 2 || pixels < ParallelSavePixels) {
    for (int i = 0; i < count; ++i) {
      GetImage(i)->SaveToStream(stream);
      ReportSaved(i + 1);
    }
    return;
  }
  struct TEncoded {
    std::vector<uint8_t> Bytes;
    std::exception_ptr Error;  // the bytes are what the encoder wrote before it failed
  };
  TOrderedWork<TEncoded> work(helpers);
  int next = 0;
  for (int i = 0; i < count; ++i) {
    // Tops up the queue to two jobs per helper, 8 for 4 helpers, which bounds the encoded data
    // held in memory. When nothing is pending, next equals i, so the frame that Take needs has
    // been queued.
    for (; next < count && work.Pending() < static_cast<size_t>(2 * helpers); ++next) {
      TGIFSubImage* frame = GetImage(next);
      // Done on the calling thread before the job is queued. The job keeps a bare pointer, so the
      // frame must stay in the list until its result is taken.
      frame->PrepareSave();
      work.Add([frame] {
        TEncoded encoded;
        if (frame->Empty()) return encoded;
        TMemoryByteStream data;
        try {
          EncodeImageData(*frame, data);
        } catch (...) {
          // Kept rather than thrown, so that the partial bytes reach the stream in the frame's
          // turn and the error follows them.
          encoded.Error = std::current_exception();
        }
        encoded.Bytes = data.TakeBytes();
        return encoded;
      });
    }
    const TEncoded encoded = work.Take();
    GetImage(i)->SaveToStream(stream, encoded.Bytes);
    if (encoded.Error) std::rethrow_exception(encoded.Error);
    ReportSaved(i + 1);
  }
}

void TGIFImageList::ReportSaved(int frames) {
  if (Image())
    Image()->Progress(this, psRunning, Percent(frames, Count()), false, gif_text::Saving);
}

TGIFImage::TGIFImage()
    : FImages(this), FHeader(this), FPainters(std::make_unique<TGIFPainterList>()) {
  Clear();
}

TGIFImage::~TGIFImage() {
  PaintStop();
  // Frames first: they look at the header and the global map while they go.
  FImages.Clear();
}

TGIFVersion TGIFImage::Version() const {
  TGIFVersion result = gvUnknown;
  // Relies on gv89a being the highest enum value, so the search can stop there. With no frames
  // gvUnknown remains, which makes the header refuse to save.
  for (int i = 0; i < FImages.Count() && result != gv89a; ++i) {
    result = std::max(result, FImages.GetImage(i)->Version());
  }
  return result;
}

int TGIFImage::ColorResolution() const {
  int result = FHeader.ColorResolution();
  for (int i = 0; i < FImages.Count(); ++i) {
    result = std::max(result, FImages.GetImage(i)->ColorResolution());
  }
  return result;
}

int TGIFImage::BitsPerPixel() const {
  int result = FHeader.BitsPerPixel();
  for (int i = 0; i < FImages.Count(); ++i) {
    result = std::max(result, FImages.GetImage(i)->BitsPerPixel());
  }
  return result;
}

bool TGIFImage::IsTransparent() const {
  for (int i = 0; i < FImages.Count(); ++i) {
    if (FImages.GetImage(i)->Transparent()) return true;
  }
  return false;
}

void TGIFImage::SetReductionBits(int value) {
  if (value < 3 || value > 8) RaiseGIFError(gif_text::InvalidBitsPerPixel);
  FReductionBits = value;
}

void TGIFImage::SetAnimationSpeed(int value) {
  value = std::clamp(value, 0, 1000);
  if (value == FAnimationSpeed) return;
  FAnimationSpeed = value;
  // The lock spans the test and the call, so code that takes the same lock cannot replace the
  // painter between them.
  std::lock_guard<std::recursive_mutex> lock(FPainters->Lock);
  if (FDrawPainter) FDrawPainter->SetAnimationSpeed(value);
}

void TGIFImage::SetAnimate(bool value) {
  TGIFDrawOptions options = FDrawOptions;
  if (value) {
    options.Include(goAnimate);
  } else {
    options.Exclude(goAnimate);
  }
  SetDrawOptions(options);
}

void TGIFImage::SetWidth(int value) {
  if (value < 0 || value > 0xFFFF) RaiseGIFError(gif_text::InvalidImageDimensions);
  // Checked before anything is stored: a frame at left 10 with width 20 raises for 29 and passes
  // for 30.
  for (int i = 0; i < FImages.Count(); ++i) {
    const TGIFSubImage& frame = *FImages.GetImage(i);
    if (frame.Left() + frame.Width() > value) RaiseGIFError(gif_text::ImageWidthTooSmall);
  }
  if (value == Width()) return;
  FHeader.SetWidth(value);
  DropCachedBitmap();
  Changed();
}

void TGIFImage::SetHeight(int value) {
  if (value < 0 || value > 0xFFFF) RaiseGIFError(gif_text::InvalidImageDimensions);
  for (int i = 0; i < FImages.Count(); ++i) {
    const TGIFSubImage& frame = *FImages.GetImage(i);
    if (frame.Top() + frame.Height() > value) RaiseGIFError(gif_text::ImageHeightTooSmall);
  }
  if (value == Height()) return;
  FHeader.SetHeight(value);
  DropCachedBitmap();
  Changed();
}

void TGIFImage::Clear() {
  // No painter may read the frames that go here, nor show the picture they made.
  PaintStop();
  FImages.Clear();
  FHeader.ColorMap().Clear();
  FHeader.SetWidth(0);
  FHeader.SetHeight(0);
  // Packed after the maps are gone, as its bits come from the global map and the frames.
  FHeader.PackScreenDescriptor();
  FGlobalPalette.reset();
}

int TGIFImage::Add(std::unique_ptr<TGIFSubImage> frame) {
  if (!frame || frame->Image() != this) RaiseGIFError(gif_text::UnsupportedObject);
  const int index = FImages.Add(std::move(frame));
  DropCachedBitmap();
  Changed();
  return index;
}

// Rendered on the first call and kept until dropped. The result points into this image, so callers
// must not hold it across a change. Null when there are no frames or the screen has no area to
// render.
const TPixelSurface* TGIFImage::Bitmap() {
  if (Empty()) return nullptr;
  if (!HasBitmap() && Width() > 0 && Height() > 0) {
    // Areas the first frame leaves show white, as a new bitmap does.
    TGIFCompositor first(*this, 0x00FFFFFF, false);
    first.Render(0);
    FBitmap = TPixelSurface(Width(), Height());
    const TPixelView from = first.Screen().View(), to = FBitmap.View();
    for (int y = 0; y < to.Height; ++y) {
      std::memcpy(to.Row(y), from.Row(y), static_cast<size_t>(to.Width) * 4);
    }
  }
  return HasBitmap() ? &FBitmap : nullptr;
}

void TGIFImage::SaveToStream(TByteStream& stream) {
  Progress(this, psStarting, 0, false, gif_text::Saving);
  try {
    FHeader.SaveToStream(stream);
    FImages.SaveToStream(stream);
    TGIFTrailer(this).SaveToStream(stream);
  } catch (...) {
    // A failed save reports its ending too, at 0 percent, so that a listener that saw the start
    // also sees the end.
    Progress(this, psEnding, 0, true, gif_text::Saving);
    throw;
  }
  Progress(this, psEnding, 100, true, gif_text::Saving);
}

void TGIFImage::SaveToFile(const std::string& fileName) {
  SaveToFileReplacing(fileName, [this](TByteStream& stream) { SaveToStream(stream); });
}

void TGIFImage::Assign(const TGIFImage* source) {
  if (source == this) return;
  Clear();
  if (!source) return;
  // The source's handlers are lent for the copy alone: unset clears them on success and on
  // failure, so this image ends with neither, whatever it had before.
  OnProgress = source->OnProgress;
  OnWarning = source->OnWarning;
  const auto unset = [this] {
    OnProgress = nullptr;
    OnWarning = nullptr;
  };
  Progress(this, psStarting, 0, false, gif_text::Copying);
  try {
    FHeader.Assign(source->FHeader);
    FThreadPriority = source->FThreadPriority;
    FDrawBackgroundColor = source->FDrawBackgroundColor;
    FDrawOptions = source->FDrawOptions;
    FColorReduction = source->FColorReduction;
    FDitherMode = source->FDitherMode;
    FForceFrame = source->FForceFrame;
    OnStartPaint = source->OnStartPaint;
    OnPaint = source->OnPaint;
    OnEndPaint = source->OnEndPaint;
    OnAfterPaint = source->OnAfterPaint;
    OnLoop = source->OnLoop;
    const int count = source->FImages.Count();
    for (int i = 0; i < count; ++i) {
      // Made for this image and then filled, since Add refuses a frame that belongs to another.
      auto frame = std::make_unique<TGIFSubImage>(this);
      frame->Assign(*source->FImages.GetImage(i));
      Add(std::move(frame));
      Progress(this, psRunning, Percent(i + 1, count), false, gif_text::Copying);
    }
    FitScreenToFrames();
  } catch (...) {
    Progress(this, psEnding, 0, false, gif_text::Copying);
    unset();
    throw;
  }
  Progress(this, psEnding, 100, false, gif_text::Copying);
  unset();
}

void TGIFImage::Warning(TGIFPersistent* sender, TGIFSeverity severity, const std::string& message) {
  if (OnWarning) OnWarning(sender, severity, message);
}

void TGIFImage::Progress(TGIFPersistent* sender, TProgressStage stage, int percentDone,
                         bool redrawNow, const std::string& msg) {
  if (OnProgress) OnProgress(sender, stage, percentDone, redrawNow, TGIFRect{}, msg);
}

void TGIFImage::Changed() {
  if (OnChange) OnChange(this);
}

// Grows the screen but never shrinks it: a width of 100 with a frame at left 90 and width 20
// becomes 110. Both sizes are checked before either is stored.
void TGIFImage::FitScreenToFrames() {
  int screenWidth = Width();
  int screenHeight = Height();
  for (int i = 0; i < FImages.Count(); ++i) {
    const TGIFSubImage& frame = *FImages.GetImage(i);
    screenWidth = std::max(screenWidth, frame.Left() + frame.Width());
    screenHeight = std::max(screenHeight, frame.Top() + frame.Height());
  }
  // A screen smaller than its frames would mislead whoever draws them.
  if (screenWidth > 0xFFFF || screenHeight > 0xFFFF) {
    RaiseGIFError(gif_text::InvalidImageDimensions);
  }
  FHeader.SetWidth(screenWidth);
  FHeader.SetHeight(screenHeight);
}

// goAutoDither narrows goDither: with both set, dithering happens only on a paletted display, and
// goAutoDither alone has no effect.
bool TGIFImage::ShouldDither() const {
  return FDrawOptions.Contains(goDither) &&
         (!FDrawOptions.Contains(goAutoDither) || DisplayIsPaletted);
}

}  // namespace qv
