#include "recording/engine/gif_frame_encoder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/graphics/graphic_errors.h"
#include "platform/text/paths.h"
#include "recording/gif/bitmap_pixel_format.h"
#include "recording/gif/bmp_reader.h"
#include "recording/gif/color_reduction.h"
#include "recording/gif/gif_extensions.h"
#include "recording/gif/ordered_work.h"

namespace qv {

namespace {

TPixelFormat FormatOf(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8:
      return pf8bit;
    case 16:
      return pf15bit;
    case 24:
      return pf24bit;
    default:
      return pf32bit;
  }
}

}  // namespace

TCustomGIFEncoder::TCustomGIFEncoder(TComponent* owner, TMainThreadDispatcher& dispatcher)
    : TCustomEncoder(owner, dispatcher) {
  SetNotifyCurrentWorkingIndex(true);
}

TCustomGIFEncoder::~TCustomGIFEncoder() {
  WaitForSave();
  // The worker uses this class's members: it ends before they go.
  AbortEncoder();
  WaitForWorkingThread(InfiniteTimeout);
  JoinThreads();
}

TGIFDelays::TStep TGIFDelays::Next(double frameDelayMs) {
  if (frameDelayMs > 0) FExactMs += frameDelayMs;
  // Halves and more go up.
  const int64_t due = static_cast<int64_t>(std::floor(FExactMs / 10 + 0.5)) - FWritten;
  if (due < MinDelay && FHasLast) return AddToLast(due);
  FLast = static_cast<uint16_t>(std::clamp<int64_t>(due, MinDelay, 65535));
  FHasLast = true;
  FWritten += FLast;
  return {true, FLast};
}

TGIFDelays::TStep TGIFDelays::Skip(double frameDelayMs) {
  if (frameDelayMs > 0) FExactMs += frameDelayMs;
  if (!FHasLast) return {false, 0};  // the time waits for the next frame written
  return AddToLast(static_cast<int64_t>(std::floor(FExactMs / 10 + 0.5)) - FWritten);
}

TGIFDelays::TStep TGIFDelays::AddToLast(int64_t due) {
  if (due > 0) {
    const int64_t last = std::min<int64_t>(FLast + due, 65535);
    FWritten += last - FLast;
    FLast = static_cast<uint16_t>(last);
  }
  return {false, FLast};
}

void TCustomGIFEncoder::BeforeStart() {
  std::lock_guard lock(FLock);
  FGIFObj.Clear();
  FGIFObj.SetColorReduction(GIFColorReduction);
  FGIFObj.SetDitherMode(GIFDitherMode);
  FGIFObj.SetCompression(gcLZW);
  FGIFObj.Images().Concurrency =
      Concurrency > 0 ? Concurrency : std::min(MachineConcurrency(), MaxHelpers);
  FReduceColors = UseColorQuantizationDithering;
  FReduction = FGIFObj.ColorReduction();
  FDither = FGIFObj.DitherMode();
  FReductionBits = FGIFObj.ReductionBits();
  FDelays.Clear();
  FControlExt = nullptr;
  FLostFrames = 0;
  FEncodedFrames = 0;
  FOutOfMemory = false;
  FreeReadBuffers();
}

std::unique_ptr<TCustomGIFEncoder::TReadBuffers> TCustomGIFEncoder::TakeReadBuffers() {
  std::lock_guard lock(FReadBuffersLock);
  if (FReadBuffers.empty()) return std::make_unique<TReadBuffers>();
  std::unique_ptr<TReadBuffers> buffers = std::move(FReadBuffers.back());
  FReadBuffers.pop_back();
  return buffers;
}

void TCustomGIFEncoder::GiveBackReadBuffers(std::unique_ptr<TReadBuffers> buffers) {
  std::lock_guard lock(FReadBuffersLock);
  FReadBuffers.push_back(std::move(buffers));
}

void TCustomGIFEncoder::FreeReadBuffers() {
  std::lock_guard lock(FReadBuffersLock);
  FReadBuffers.clear();
  FReadBuffers.shrink_to_fit();
}

void TCustomGIFEncoder::ClearGIFObject() {
  std::lock_guard lock(FLock);
  FGIFObj.Clear();
}

// A frame's pixels made ready to become a GIF frame: 8 bits with a colour table, or the
// reduced colours when the image reduces them.
class TCustomGIFEncoder::TGIFPreparedFrame final : public TPreparedFrame {
 public:
  // Why the frame has no pixels: its file could not be read back, or the memory ran out.
  enum TLoss { lsNone, lsUnreadable, lsOutOfMemory };
  TGIFPreparedFrame() = default;
  explicit TGIFPreparedFrame(TLoss loss) : Loss(loss) {}
  TGIFBitmap Bitmap;
  TLoss Loss = lsNone;
};

bool TCustomGIFEncoder::EncodeFrame(PFrameStream frame) {
  return FinishFrame(frame, PrepareFrame(frame));
}

int TCustomGIFEncoder::PrepareHelpers() const {
  const int helpers = Concurrency > 0 ? Concurrency : std::min(MachineConcurrency(), MaxHelpers);
  return helpers > 1 ? helpers : 0;
}

TCustomEncoder::PPreparedFrame TCustomGIFEncoder::PrepareFrame(PFrameStream frame) {
  if (!frame) return nullptr;
  try {
    // Not thread_local: the threads' storage outlived the encode and stayed in the program
    // after every recording.
    struct TLease {
      TCustomGIFEncoder& Encoder;
      std::unique_ptr<TReadBuffers> Buffers;
      ~TLease() { Encoder.GiveBackReadBuffers(std::move(Buffers)); }
    } lease{*this, TakeReadBuffers()};
    TGIFBitmapView view;
    std::vector<TGIFRGBQuad> palette;
    if (frame->FrameStreamType() == fstDisk) {
      frame->WaitUntilSavedToDisk(InfiniteTimeout);
      const std::string fileName = frame->FileName();
      if (fileName.empty()) return nullptr;  // never written: its writer had failed
      std::error_code error;
      if (!std::filesystem::exists(PathFromUtf8(fileName), error))
        return std::make_unique<TGIFPreparedFrame>(TGIFPreparedFrame::lsUnreadable);
      view = ReadBMPView(fileName, lease.Buffers->File, lease.Buffers->ColorTable);
    } else {
      const TFrameBitmap* bitmap = frame->FrameBitmap.get();
      if (!bitmap || !bitmap->Bits()) return nullptr;
      view.Bits = bitmap->Bits();
      view.Width = bitmap->Width();
      view.Height = bitmap->Height();
      view.PixelFormat = FormatOf(bitmap->BitsPerPixel());
      view.Stride = bitmap->Stride();
      view.BottomUp = true;
      if (bitmap->BitsPerPixel() == 8) {
        for (uint32_t c : bitmap->Palette) {
          palette.push_back(TGIFRGBQuad{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                                        static_cast<uint8_t>(c >> 16), 0});
        }
        view.ColorTable = palette.data();
        view.ColorTableCount = static_cast<int>(palette.size());
      }
    }
    auto prepared = std::make_unique<TGIFPreparedFrame>();
    const int bits = PixelFormatBits(view.PixelFormat);
    if (!FReduceColors) {
      prepared->Bitmap = ConvertBitmapTo8Bit(view);
    } else if (bits == 1 || bits == 4 || bits == 8) {
      // Kept as it is: the frame takes over its colour table.
      prepared->Bitmap = ConvertBitmapTo8Bit(view);
    } else {
      // What adding the deeper bitmap would do to it, done here, away from the image.
      prepared->Bitmap = ReduceBitmapColors(view, FReduction, FDither, FReductionBits);
      if (prepared->Bitmap.Empty()) throw EInvalidGraphicOperation(gif_text::ScanLineOutOfRange);
    }
    return prepared;
  } catch (const EBMPError&) {
    // Another program changed or cut the file: the rest of the recording is still worth a GIF.
    return std::make_unique<TGIFPreparedFrame>(TGIFPreparedFrame::lsUnreadable);
  } catch (const std::bad_alloc&) {
    return std::make_unique<TGIFPreparedFrame>(TGIFPreparedFrame::lsOutOfMemory);
  } catch (const std::exception&) {
    throw std::runtime_error("Error Message1");
  }
}

bool TCustomGIFEncoder::FinishFrame(PFrameStream frame, PPreparedFrame prepared) {
  if (!frame || FOutOfMemory) return false;
  const auto* gifFrame = static_cast<const TGIFPreparedFrame*>(prepared.get());
  if (gifFrame && gifFrame->Loss == TGIFPreparedFrame::lsOutOfMemory) {
    OutOfMemory();
    return false;
  }
  if (!gifFrame || gifFrame->Loss == TGIFPreparedFrame::lsUnreadable) {
    // Left out; the picture before stays on for its time.
    if (gifFrame) ++FLostFrames;
    const TGIFDelays::TStep step = FDelays.Skip(frame->FrameDelay);
    if (FControlExt) FControlExt->SetDelay(step.Delay);
    ++FEncodedFrames;
    return false;
  }
  try {
    const TGIFDelays::TStep step = FDelays.Next(frame->FrameDelay);
    if (!step.NewFrame) {
      if (FControlExt) FControlExt->SetDelay(step.Delay);
      ++FEncodedFrames;
      return true;
    }
    const TGIFBitmap& bitmap = gifFrame->Bitmap;
    const int index = FGIFObj.Add(bitmap.View());
    TGIFSubImage* image = FGIFObj.Images().GetImage(index);
    auto control = std::make_unique<TGIFGraphicControlExtension>(image);
    control->SetDelay(step.Delay);
    FControlExt = control.get();
    image->Extensions().Add(std::move(control));
    ++FEncodedFrames;
    return true;
  } catch (const std::bad_alloc&) {
    OutOfMemory();
    return false;
  } catch (const std::exception&) {
    throw std::runtime_error("Error Message1");
  }
}

// The frames made so far become the GIF: the run ends before the next frame, as a stop ends
// it, and the frames it could not hold stay out.
void TCustomGIFEncoder::OutOfMemory() {
  FOutOfMemory = true;
  Stop(false);
}

void TCustomGIFEncoder::AfterFinish() {
  TCustomEncoder::AfterFinish();
  FreeReadBuffers();
  if (!UseLoop || FGIFObj.Images().Count() < 1) return;
  TGIFSubImage* first = FGIFObj.Images().GetImage(0);
  auto loop = std::make_unique<TGIFAppExtNSLoop>(first);
  loop->SetLoops(LoopCount);
  first->Extensions().Add(std::move(loop));
}

// One report waits at a time and tells the latest frame: frames that convert fast queued a
// report each, faster than the main thread repainted the row, and it answered nothing else.
void TCustomGIFEncoder::CurrentWorkingIndex(int index) {
  FLatestIndex.store(index);
  if (FIndexReportQueued.exchange(true)) return;
  Dispatcher().Queue(this, [this] {
    FIndexReportQueued.store(false);  // before the read: a later index queues a new report
    if (OnEncodedFrameIndex) OnEncodedFrameIndex(this, FLatestIndex.load());
  });
}

template <class TSave>
void TCustomGIFEncoder::SaveWithProgress(TSave&& save) {
  std::lock_guard lock(FLock);
  struct TProgressScope {
    TGIFImage& Image;
    ~TProgressScope() { Image.OnProgress = nullptr; }
  } scope{FGIFObj};
  FGIFObj.OnProgress = OnSaveProgress;
  save(FGIFObj);
}

void TCustomGIFEncoder::WriteToFile(const std::string& fileName) {
  SaveWithProgress([&](TGIFImage& image) { image.SaveToFile(fileName); });
}

void TCustomGIFEncoder::SaveToDisk(const std::string& fileName, bool aSync) {
  {
    std::lock_guard lock(FLock);
    if (FGIFObj.Images().Count() < 1) throw std::runtime_error("GIFObj is empty");
  }
  if (!aSync) {
    WriteToFile(fileName);
    return;
  }
  WaitForSave();
  FSaveThread = std::thread([this, fileName] {
    try {
      WriteToFile(fileName);
      Dispatcher().Synchronize(this, [this] {
        if (OnAsyncSavedToDisk) OnAsyncSavedToDisk(this);
      });
    } catch (const std::exception& e) {
      BroadcastError(e, TOptimizerException::Create, "TCustomGIFEncoder.SaveToDisk", typeid(*this),
                     resAnonymousThread);
    }
  });
}

void TCustomGIFEncoder::WaitForSave() {
  if (!FSaveThread.joinable()) return;
  if (Dispatcher().IsMainThread()) {
    std::atomic<bool> done{false};
    // The save synchronises at its end: serve the main thread until it has ended.
    std::thread joiner([&] {
      FSaveThread.join();
      done.store(true);
      Dispatcher().NotifyWaiters();
    });
    Dispatcher().WaitServingWorkers([&] { return done.load(); });
    joiner.join();
  } else {
    FSaveThread.join();
  }
}

void TCustomGIFEncoder::SaveToMemory(TByteStream& stream) {
  SaveWithProgress([&](TGIFImage& image) { image.SaveToStream(stream); });
}

}  // namespace qv
