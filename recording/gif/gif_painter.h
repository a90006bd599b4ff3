#pragma once
// Playing a GIF image: a painter shows the frames one after another with their delays,
// disposal and loop count at the image's speed, on a thread of its own or synchronously in
// the caller's, and raises the paint callbacks. Where the pictures go is the caller's: a
// function, or a canvas (the image's Draw and Paint).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/graphics/pixel_view.h"
#include "platform/threading/thread.h"
#include "recording/gif/gif_compositor.h"
#include "recording/gif/gif_types.h"

namespace qv {

class TGIFImage;
class TGIFPainter;

struct TGIFPainterList {
  std::recursive_mutex Lock;
  std::vector<std::unique_ptr<TGIFPainter>> Items;
};

class TGIFPainter : public TThread, public TGIFPersistent {
 public:
  // Milliseconds per hundredth of delay at speed 100; the delay of a frame without one; the
  // shortest delay; the longest delay of a synchronous painter.
  static constexpr int DelayUnit = 12;
  static constexpr int DefaultDelay = 10;
  static constexpr int MinimumDelay = 3;
  static constexpr int MaximumDelay = 1000;

  using TDraw = std::function<void(const TPixelSurface& screen)>;
  // Sender is the painter.
  using TPainterEvent = TGIFNotifyEvent;
  // Takes and dispatches the messages waiting for the calling thread; False once a quit
  // message came (it is posted again for the loop that owns it). The platform side sets it.
  using TMessagePump = bool (*)();
  static void SetMessagePump(TMessagePump pump);

  // `draw` gets the composed screen after each frame: on the main thread (synchronised) for a
  // threaded painter, in the caller's for a synchronous one.
  TGIFPainter(TGIFImage& image, TDraw draw, TGIFDrawOptions options,
              TMainThreadDispatcher& dispatcher = MainThread());
  ~TGIFPainter() override;

  bool Async() const { return FAsync; }
  // Before Start: what lies under the image (screen-sized), and, with goValidateCanvas, the
  // check made before each buffered frame (False ends the play quietly).
  void SetUnderlay(const TPixelSurface& under) { FCompositor.SetUnderlay(under.View()); }
  void SetCanvasCheck(std::function<bool()> check) { FCanvasCheck = std::move(check); }
  // The variable that refers to this painter (the image's draw painter); cleared when the
  // painter leaves the image while it still refers to it.
  TGIFPainter** PainterRef = nullptr;
  // A threaded painter starts its thread; a synchronous one plays to its end here and
  // rethrows what ended it.
  void Start();
  void Stop();
  void Restart();
  // A paused painter waits before its next frame until it is resumed or stopped.
  void Pause();
  void Resume();
  // Waits for the end of a threaded painter's play; rethrows the exception that ended it, once.
  void Finish();
  // The exception that ended the play, taken (null when none did or it was taken already).
  std::exception_ptr TakeError();

  TGIFDrawOptions DrawOptions() const { return FDrawOptions; }
  int AnimationSpeed() const;
  void SetAnimationSpeed(int value);
  bool PaintStarted() const { return FStarted; }
  int ActiveImage() const { return FActiveImage; }
  // Values outside the frames are ignored.
  void SetActiveImage(int value);
  const TGIFCompositor& Compositor() const { return FCompositor; }

  TPainterEvent OnStartPaint, OnPaint, OnAfterPaint, OnLoop, OnEndPaint;

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  void Play();
  // A synchronous painter's wait: serves the main thread's synchronised calls and the
  // thread's messages meanwhile.
  void WaitSynchronous(int64_t milliseconds);
  bool CanvasLost() const;
  void Fire(const TPainterEvent& event);
  void CallSynchronized(const std::function<void()>& call);
  // Waits up to `milliseconds` (forever when negative); True when woken early.
  bool WaitEvent(int64_t milliseconds);
  bool Stopping() const { return Terminated() || FDoRestart; }

  TGIFImage& FImage;
  TDraw FDraw;
  TGIFDrawOptions FDrawOptions;
  bool FAsync;
  // Buffered as a canvas painter would be: some frame is disposed of, or passes start cleared.
  bool FBuffered;
  std::function<bool()> FCanvasCheck;
  TGIFCompositor FCompositor;
  std::atomic<int> FAnimationSpeed;
  std::atomic<int> FActiveImage{-1};
  std::atomic<bool> FStarted{false};
  std::atomic<bool> FDoRestart{false};
  std::atomic<bool> FPaused{false};
  std::exception_ptr FError;
  mutable std::mutex FEventLock;
  std::condition_variable FEventSignal;
  bool FEvent = false;  // auto-reset
};

}  // namespace qv
