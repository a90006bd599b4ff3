#pragma once
// The GIF frame encoder: every frame record becomes a frame of an animated GIF held in
// memory, with its delay in a graphic control extension and the loop extension after the
// first frame's; the owner saves it to a file (which appears only when complete) or to
// memory. Frame files are read back with the strict BMP reader: another process may have
// changed them.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/system_blocks.h"
#include "recording/engine/encoder.h"
#include "recording/gif/byte_stream.h"
#include "recording/gif/gif_extensions.h"
#include "recording/gif/gif_image.h"

namespace qv {

using TOnEncodedFrameIndex = std::function<void(TObject* sender, int index)>;

// Frame delays in ms as GIF delays in hundredths, so that the animation plays in the time
// recorded: each frame's rounding remainder goes on to the next, and no frame is written
// shorter than browsers play it (they show 0 or 1 hundredth as 10): a shorter frame is left
// out and its time added to the frame before; a first frame that short is raised to the
// least, and the frames after it give the time back.
class TGIFDelays {
 public:
  static constexpr uint16_t MinDelay = 2;

  struct TStep {
    bool NewFrame;   // the frame is written, with Delay
    uint16_t Delay;  // else: the frame before now has this delay
  };
  TStep Next(double frameDelayMs);
  // A frame left out: its time goes to the frame before (to the next when none is written).
  TStep Skip(double frameDelayMs);
  void Clear() { *this = TGIFDelays(); }

 private:
  TStep AddToLast(int64_t due);

  double FExactMs = 0;   // every frame's time so far
  int64_t FWritten = 0;  // hundredths written so far
  uint16_t FLast = 0;    // the delay of the last frame written
  bool FHasLast = false;
};

class TCustomGIFEncoder : public TCustomEncoder {
 public:
  explicit TCustomGIFEncoder(TComponent* owner = nullptr,
                             TMainThreadDispatcher& dispatcher = MainThread());
  ~TCustomGIFEncoder() override;

  std::string ClassName() const override { return "TCustomGIFEncoder"; }

  // Raises "GIFObj is empty" without frames. ASync returns at once and synchronises
  // OnAsyncSavedToDisk when the file is complete; its failure goes to the error manager.
  void SaveToDisk(const std::string& fileName, bool aSync);
  // Into any stream, as the GIF writer makes it: a file stream never holds the GIF whole.
  void SaveToMemory(TByteStream& stream);
  void ClearGIFObject();
  // Waits for an asynchronous save.
  void WaitForSave();

  // Read only while the encoder is idle.
  TGIFImage& GIFObj() { return FGIFObj; }
  // Of the last run, read once it has ended (or in OnFinished): frames whose file could not be
  // read back or had gone, left out with their time given to the frame before; and whether
  // the memory ran out, which ended the run early with the frames made so far.
  int LostFrames() const { return FLostFrames; }
  bool RanOutOfMemory() const { return FOutOfMemory; }
  // The frames of the last run made into the GIF or merged into one before them.
  int EncodedFrames() const { return FEncodedFrames; }

  TColorReduction GIFColorReduction = rmNetscape;
  TDitherMode GIFDitherMode = dmNearest;
  bool UseColorQuantizationDithering = false;
  uint16_t LoopCount = 0;  // 0: endless
  bool UseLoop = true;
  TProgressEvent OnSaveProgress;
  TNotifyEvent OnAsyncSavedToDisk;
  TOnEncodedFrameIndex OnEncodedFrameIndex;
  // Threads that read and convert frames ahead of the one being added, and that compress
  // frames while a save writes: 0 takes the machine's cores (at most MaxHelpers), 1 does all
  // on the worker and the saving thread. Read at each start.
  int Concurrency = 0;
  static constexpr int MaxHelpers = 8;

 protected:
  bool EncodeFrame(PFrameStream frame) override;
  PPreparedFrame PrepareFrame(PFrameStream frame) override;
  bool FinishFrame(PFrameStream frame, PPreparedFrame prepared) override;
  int PrepareHelpers() const override;
  void BeforeStart() override;
  void AfterFinish() override;
  void AfterRun() override { FreeReadBuffers(); }
  void CurrentWorkingIndex(int index) override;

 private:
  void WriteToFile(const std::string& fileName);
  void OutOfMemory();
  // Saves under FLock with OnSaveProgress reporting, unset again however the save ends.
  template <class TSave>
  void SaveWithProgress(TSave&& save);

  class TGIFPreparedFrame;
  // The frame-file buffers that the encode's threads pass from frame to frame: fresh pages
  // for every frame cost more than reading and converting it (three times the encode at
  // 1080p). The encode's end gives them back, before the save, and so does a failed one.
  struct TReadBuffers {
    TSystemBlockVector<uint8_t> File;
    std::vector<TGIFRGBQuad> ColorTable;
  };
  std::unique_ptr<TReadBuffers> TakeReadBuffers();
  void GiveBackReadBuffers(std::unique_ptr<TReadBuffers> buffers);
  void FreeReadBuffers();

  TGIFImage FGIFObj;
  // The image's reduction as the run started, for the helpers, which must not read the image.
  bool FReduceColors = false;
  TColorReduction FReduction = rmNetscape;
  TDitherMode FDither = dmNearest;
  int FReductionBits = 8;
  // The worker's: the delays so far and the last frame's control extension (owned by it).
  TGIFDelays FDelays;
  TGIFGraphicControlExtension* FControlExt = nullptr;
  int FLostFrames = 0;
  int FEncodedFrames = 0;
  bool FOutOfMemory = false;
  std::recursive_mutex FLock;  // saves and clears of FGIFObj
  std::mutex FReadBuffersLock;
  std::vector<std::unique_ptr<TReadBuffers>> FReadBuffers;
  std::thread FSaveThread;
  std::atomic<int> FLatestIndex{0};
  std::atomic<bool> FIndexReportQueued{false};
};

class TGIFEncoder : public TCustomGIFEncoder {
 public:
  using TCustomGIFEncoder::TCustomGIFEncoder;
  std::string ClassName() const override { return "TGIFEncoder"; }
};

}  // namespace qv
