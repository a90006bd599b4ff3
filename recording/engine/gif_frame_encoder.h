#pragma once
// The GIF frame encoder: every frame record becomes a frame of an animated GIF held in
// memory, with its delay in a graphic control extension and the loop extension after the
// first frame's; the owner saves it to a file (which appears only when complete) or to
// memory. Frame files are read back with the strict BMP reader: another process may have
// changed them.

#include <mutex>
#include <string>

#include "recording/engine/encoder.h"
#include "recording/gif/byte_stream.h"
#include "recording/gif/gif_image.h"

namespace qv {

using TOnEncodedFrameIndex = std::function<void(TObject* sender, int index)>;

class TCustomGIFEncoder : public TCustomEncoder {
 public:
  explicit TCustomGIFEncoder(TComponent* owner = nullptr,
                             TMainThreadDispatcher& dispatcher = MainThread());
  ~TCustomGIFEncoder() override;

  std::string ClassName() const override { return "TCustomGIFEncoder"; }

  // Raises "GIFObj is empty" without frames. ASync returns at once and synchronises
  // OnAsyncSavedToDisk when the file is complete; its failure goes to the error manager.
  void SaveToDisk(const std::string& fileName, bool aSync);
  void SaveToMemory(TByteStream& stream);
  void ClearGIFObject();
  // Waits for an asynchronous save.
  void WaitForSave();

  // Read only while the encoder is idle.
  TGIFImage& GIFObj() { return FGIFObj; }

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

  // Hundredths of a second for a delay in ms: halves and more go up.
  static uint16_t GIFDelay(double frameDelayMs);

 protected:
  bool EncodeFrame(PFrameStream frame) override;
  PPreparedFrame PrepareFrame(PFrameStream frame) override;
  bool FinishFrame(PFrameStream frame, PPreparedFrame prepared) override;
  int PrepareHelpers() const override;
  void BeforeStart() override;
  void AfterFinish() override;
  void CurrentWorkingIndex(int index) override;

 private:
  void WriteToFile(const std::string& fileName);
  // Saves under FLock with OnSaveProgress reporting, unset again however the save ends.
  template <class TSave>
  void SaveWithProgress(TSave&& save);

  class TGIFPreparedFrame;

  TGIFImage FGIFObj;
  // The image's reduction as the run started, for the helpers, which must not read the image.
  bool FReduceColors = false;
  TColorReduction FReduction = rmNetscape;
  TDitherMode FDither = dmNearest;
  int FReductionBits = 8;
  std::recursive_mutex FLock;  // saves and clears of FGIFObj
  std::thread FSaveThread;
};

class TGIFEncoder : public TCustomGIFEncoder {
 public:
  using TCustomGIFEncoder::TCustomGIFEncoder;
  std::string ClassName() const override { return "TGIFEncoder"; }
};

}  // namespace qv
