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

  // Hundredths of a second for a delay in ms: halves and more go up.
  static uint16_t GIFDelay(double frameDelayMs);

 protected:
  bool EncodeFrame(PFrameStream frame) override;
  void BeforeStart() override;
  void AfterFinish() override;
  void CurrentWorkingIndex(int index) override;

 private:
  void WriteToFile(const std::string& fileName);
  // Saves under FLock with OnSaveProgress reporting, unset again however the save ends.
  template <class TSave>
  void SaveWithProgress(TSave&& save);

  TGIFImage FGIFObj;
  std::recursive_mutex FLock;  // saves and clears of FGIFObj
  std::thread FSaveThread;
};

class TGIFEncoder : public TCustomGIFEncoder {
 public:
  using TCustomGIFEncoder::TCustomGIFEncoder;
  std::string ClassName() const override { return "TGIFEncoder"; }
};

}  // namespace qv
