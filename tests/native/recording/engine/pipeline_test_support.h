#pragma once
// Frames, a recording encoder and a grabber of known pictures for the tests of the
// optimizer, the encoders and the recorder.

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "recording/engine/encoder.h"
#include "recording/engine/frame_stream.h"
#include "recording/engine/grabber.h"

namespace qv::test {

// A memory frame of 4 x 3 pixels of one shade; `lastRowPixel` changes one pixel of the
// picture's last row.
inline std::unique_ptr<TFrameStream> ShadeFrame(uint8_t shade, double delay,
                                                bool lastRowPixel = false) {
  auto f = std::make_unique<TFrameStream>(fstMemory);
  f->FrameDelay = delay;
  f->FrameBitmap = std::make_unique<TFrameBitmap>(4, 3, 32);
  std::memset(f->FrameBitmap->Bits(), shade, static_cast<size_t>(f->FrameBitmap->Stride()) * 3);
  if (lastRowPixel) f->FrameBitmap->ScanLine(2)[5] ^= 1;
  return f;
}

// Keeps what it is given to encode: each frame and its delay then.
class TRecordingEncoder : public TCustomEncoder {
 public:
  using TCustomEncoder::TCustomEncoder;
  ~TRecordingEncoder() override {
    AbortEncoder();
    WaitForWorkingThread(InfiniteTimeout);
    JoinThreads();
  }
  struct TEncoded {
    PFrameStream Frame;
    double Delay;
  };
  std::vector<TEncoded> Encoded() {
    std::lock_guard lock(FLock);
    return FEncoded;
  }
  std::atomic<int> SleepMs{0};

 protected:
  bool EncodeFrame(PFrameStream frame) override {
    if (SleepMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(SleepMs.load()));
    std::lock_guard lock(FLock);
    FEncoded.push_back({frame, frame ? frame->FrameDelay : -1});
    return true;
  }
  void CurrentWorkingIndex(int) override {}

 private:
  std::mutex FLock;
  std::vector<TEncoded> FEncoded;
};

// A screen of one colour that the test changes; it counts its copies.
class TFakeScreenGrabber : public TCustomScreenGrabber {
 public:
  using TCustomScreenGrabber::TCustomScreenGrabber;
  std::atomic<uint32_t> Color{0xFF102030};
  std::atomic<bool> Fail{false};
  std::atomic<int> Copies{0};
  std::function<void()> OnCopy;  // called on the grabbing thread; set before the recording

 protected:
  void CopyScreen(int left, int top, TFrameBitmap& target, bool) override {
    if (Fail.load()) throw std::runtime_error("Screen cannot be read");
    ++Copies;
    if (OnCopy) OnCopy();
    const uint32_t c = Color.load();
    for (int y = 0; y < target.Height(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(target.ScanLine(y));
      // The screen position shows in the picture, so that a wrong area is seen.
      for (int x = 0; x < target.Width(); ++x)
        row[x] = c ^ static_cast<uint32_t>((x + left) * 7 + (y + top) * 13) % 2;
    }
  }
};

}  // namespace qv::test
