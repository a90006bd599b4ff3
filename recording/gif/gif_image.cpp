#include "recording/gif/gif_image.h"

#include <algorithm>
#include <mutex>

#include "recording/gif/gif_painter.h"

namespace qv {

bool DisplayIsPaletted = false;
bool RenderFramesOnLoad = false;
bool OptimizeBeforeStreaming = false;

namespace {

int Percent(std::int64_t Done, std::int64_t Total) {
  return Total > 0 ? static_cast<int>((Done * 200 + Total) / (2 * Total)) : 100;
}

}  // namespace

std::unique_ptr<TGIFSubImage> TGIFImageList::SetImage(int Index,
                                                      std::unique_ptr<TGIFSubImage> Item) {
  std::unique_ptr<TGIFItem> Old = SetItem(Index, std::move(Item));
  return std::unique_ptr<TGIFSubImage>(static_cast<TGIFSubImage*>(Old.release()));
}

void TGIFImageList::SaveToStream(ByteStream& Stream) {
  for (int i = 0; i < Count(); ++i) {
    GetImage(i)->SaveToStream(Stream);
    if (Image())
      Image()->Progress(this, psRunning, Percent(i + 1, Count()), false, gif_text::Saving);
  }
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
  TGIFVersion Result = gvUnknown;
  for (int i = 0; i < FImages.Count() && Result != gv89a; ++i) {
    Result = std::max(Result, FImages.GetImage(i)->Version());
  }
  return Result;
}

int TGIFImage::ColorResolution() const {
  int Result = FHeader.ColorResolution();
  for (int i = 0; i < FImages.Count(); ++i) {
    Result = std::max(Result, FImages.GetImage(i)->ColorResolution());
  }
  return Result;
}

int TGIFImage::BitsPerPixel() const {
  int Result = FHeader.BitsPerPixel();
  for (int i = 0; i < FImages.Count(); ++i) {
    Result = std::max(Result, FImages.GetImage(i)->BitsPerPixel());
  }
  return Result;
}

bool TGIFImage::IsTransparent() const {
  for (int i = 0; i < FImages.Count(); ++i) {
    if (FImages.GetImage(i)->Transparent()) return true;
  }
  return false;
}

void TGIFImage::SetReductionBits(int Value) {
  if (Value < 3 || Value > 8) RaiseGIFError(gif_text::InvalidBitsPerPixel);
  FReductionBits = Value;
}

void TGIFImage::SetAnimationSpeed(int Value) {
  Value = std::clamp(Value, 0, 1000);
  if (Value == FAnimationSpeed) return;
  FAnimationSpeed = Value;
  std::lock_guard<std::recursive_mutex> lock(FPainters->Lock);
  if (FDrawPainter) FDrawPainter->SetAnimationSpeed(Value);
}

void TGIFImage::SetAnimate(bool Value) {
  TGIFDrawOptions options = FDrawOptions;
  if (Value) {
    options.Include(goAnimate);
  } else {
    options.Exclude(goAnimate);
  }
  SetDrawOptions(options);
}

void TGIFImage::SetWidth(int Value) {
  if (Value < 0 || Value > 0xFFFF) RaiseGIFError(gif_text::InvalidImageDimensions);
  for (int i = 0; i < FImages.Count(); ++i) {
    const TGIFSubImage& Frame = *FImages.GetImage(i);
    if (Frame.Left() + Frame.Width() > Value) RaiseGIFError(gif_text::ImageWidthTooSmall);
  }
  if (Value == Width()) return;
  FHeader.SetWidth(Value);
  Changed();
}

void TGIFImage::SetHeight(int Value) {
  if (Value < 0 || Value > 0xFFFF) RaiseGIFError(gif_text::InvalidImageDimensions);
  for (int i = 0; i < FImages.Count(); ++i) {
    const TGIFSubImage& Frame = *FImages.GetImage(i);
    if (Frame.Top() + Frame.Height() > Value) RaiseGIFError(gif_text::ImageHeightTooSmall);
  }
  if (Value == Height()) return;
  FHeader.SetHeight(Value);
  Changed();
}

void TGIFImage::Clear() {
  FImages.Clear();
  FHeader.ColorMap().Clear();
  FHeader.SetWidth(0);
  FHeader.SetHeight(0);
  FHeader.PackScreenDescriptor();
  FGlobalPalette.reset();
}

int TGIFImage::Add(std::unique_ptr<TGIFSubImage> Frame) {
  if (!Frame || Frame->Image() != this) RaiseGIFError(gif_text::UnsupportedObject);
  const int Index = FImages.Add(std::move(Frame));
  Changed();
  return Index;
}

void TGIFImage::SaveToStream(ByteStream& Stream) {
  Progress(this, psStarting, 0, false, gif_text::Saving);
  try {
    FHeader.SaveToStream(Stream);
    FImages.SaveToStream(Stream);
    TGIFTrailer(this).SaveToStream(Stream);
  } catch (...) {
    Progress(this, psEnding, 0, true, gif_text::Saving);
    throw;
  }
  Progress(this, psEnding, 100, true, gif_text::Saving);
}

void TGIFImage::SaveToFile(const std::string& FileName) {
  SaveToFileReplacing(FileName, [this](ByteStream& Stream) { SaveToStream(Stream); });
}

void TGIFImage::Assign(const TGIFImage* Source) {
  if (Source == this) return;
  Clear();
  if (!Source) return;
  OnProgress = Source->OnProgress;
  OnWarning = Source->OnWarning;
  const auto Unset = [this] {
    OnProgress = nullptr;
    OnWarning = nullptr;
  };
  Progress(this, psStarting, 0, false, gif_text::Copying);
  try {
    FHeader.Assign(Source->FHeader);
    FDrawBackgroundColor = Source->FDrawBackgroundColor;
    FDrawOptions = Source->FDrawOptions;
    FColorReduction = Source->FColorReduction;
    FDitherMode = Source->FDitherMode;
    FForceFrame = Source->FForceFrame;
    OnStartPaint = Source->OnStartPaint;
    OnPaint = Source->OnPaint;
    OnEndPaint = Source->OnEndPaint;
    OnAfterPaint = Source->OnAfterPaint;
    OnLoop = Source->OnLoop;
    const int Count = Source->FImages.Count();
    for (int i = 0; i < Count; ++i) {
      auto Frame = std::make_unique<TGIFSubImage>(this);
      Frame->Assign(*Source->FImages.GetImage(i));
      Add(std::move(Frame));
      Progress(this, psRunning, Percent(i + 1, Count), false, gif_text::Copying);
    }
    FitScreenToFrames();
  } catch (...) {
    Progress(this, psEnding, 0, false, gif_text::Copying);
    Unset();
    throw;
  }
  Progress(this, psEnding, 100, false, gif_text::Copying);
  Unset();
}

void TGIFImage::Warning(TGIFPersistent* Sender, TGIFSeverity Severity, const std::string& Message) {
  if (OnWarning) OnWarning(Sender, Severity, Message);
}

void TGIFImage::Progress(TGIFPersistent* Sender, TProgressStage Stage, int PercentDone,
                         bool RedrawNow, const std::string& Msg) {
  if (OnProgress) OnProgress(Sender, Stage, PercentDone, RedrawNow, TGIFRect{}, Msg);
}

void TGIFImage::Changed() {
  if (OnChange) OnChange(this);
}

void TGIFImage::FitScreenToFrames() {
  int ScreenWidth = Width();
  int ScreenHeight = Height();
  for (int i = 0; i < FImages.Count(); ++i) {
    const TGIFSubImage& Frame = *FImages.GetImage(i);
    ScreenWidth = std::max(ScreenWidth, Frame.Left() + Frame.Width());
    ScreenHeight = std::max(ScreenHeight, Frame.Top() + Frame.Height());
  }
  // A screen smaller than its frames would mislead whoever draws them.
  if (ScreenWidth > 0xFFFF || ScreenHeight > 0xFFFF) {
    RaiseGIFError(gif_text::InvalidImageDimensions);
  }
  FHeader.SetWidth(ScreenWidth);
  FHeader.SetHeight(ScreenHeight);
}

bool TGIFImage::ShouldDither() const {
  return FDrawOptions.Contains(goDither) &&
         (!FDrawOptions.Contains(goAutoDither) || DisplayIsPaletted);
}

}  // namespace qv
