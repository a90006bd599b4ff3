// The painter's play, and the image's painter control. A threaded painter composes frames on
// its own thread and hands each picture and callback to the main thread synchronised, so the
// main thread never sees a half-composed screen.
#include "recording/gif/gif_painter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "recording/gif/gif_image.h"

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;

int64_t Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

TColor PainterBackground(TGIFImage& image) {
  constexpr TColor clNone = 0x1FFFFFFF, clWindow = 0x00FFFFFF;
  if (image.DrawBackgroundColor() != clNone) return image.DrawBackgroundColor();
  if (image.GlobalColorMap().Count() == 0) return clWindow;
  return image.BackgroundColor();
}

}  // namespace

TGIFPainter::TGIFPainter(TGIFImage& image, TDraw draw, TGIFDrawOptions options,
                         TMainThreadDispatcher& dispatcher)
    : TThread(dispatcher),
      FImage(image),
      FDraw(std::move(draw)),
      FDrawOptions(options),
      FAsync(options.Contains(goAsync)),
      FCompositor(image, PainterBackground(image), options.Contains(goTransparent)),
      FAnimationSpeed(image.AnimationSpeed()) {}

TGIFPainter::~TGIFPainter() {
  Stop();
  WaitFor();
}

void TGIFPainter::Start() {
  if (FAsync) {
    if (Started()) {
      Resume();
    } else {
      TThread::Start();
    }
    return;
  }
  Execute();
  if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
}

void TGIFPainter::Stop() {
  FPaused = false;
  Terminate();
}

void TGIFPainter::TerminatedSet() {
  std::lock_guard lock(FEventLock);
  FEvent = true;
  FEventSignal.notify_all();
}

void TGIFPainter::Restart() {
  FDoRestart = true;
  Resume();
}

void TGIFPainter::Pause() {
  FPaused = true;
}

void TGIFPainter::Resume() {
  FPaused = false;
  TerminatedSet();  // wakes the wait
}

void TGIFPainter::Finish() {
  WaitFor();
  if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
}

int TGIFPainter::AnimationSpeed() const {
  return FAnimationSpeed;
}

void TGIFPainter::SetAnimationSpeed(int value) {
  FAnimationSpeed = std::clamp(value, 0, 1000);
  TerminatedSet();
}

void TGIFPainter::SetActiveImage(int value) {
  if (value >= 0 && value < FImage.Images().Count()) FActiveImage = value;
}

bool TGIFPainter::WaitEvent(int64_t milliseconds) {
  std::unique_lock lock(FEventLock);
  if (milliseconds < 0) {
    FEventSignal.wait(lock, [this] { return FEvent; });
  } else if (!FEventSignal.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                    [this] { return FEvent; })) {
    return false;
  }
  FEvent = false;
  return true;
}

void TGIFPainter::CallSynchronized(const std::function<void()>& call) {
  if (Terminated()) return;
  if (FAsync) {
    Synchronize(call);
  } else {
    call();
  }
}

void TGIFPainter::Fire(const TPainterEvent& event) {
  if (event) CallSynchronized([this, &event] { event(this); });
}

void TGIFPainter::Execute() {
  try {
    Play();
  } catch (...) {
    // Kept for Finish (or the synchronous Start): nothing is thrown across the thread.
    FError = std::current_exception();
    Terminate();
  }
}

void TGIFPainter::Play() {
  const bool animate = FDrawOptions.Contains(goAnimate);
  const bool continuous = FDrawOptions.Contains(goLoopContinously);
  FDoRestart = true;
  while (FDoRestart && !Terminated()) {
    FActiveImage = 0;
    Fire(OnStartPaint);
    FStarted = false;
    FDoRestart = false;
    FCompositor.Reset();
    int loops = 1, loopStart = 0;
    bool loopSeen = false;
    int wait = FAsync ? 0 : 1;  // hundredths of a second
    Clock::time_point timeMark = Clock::now();
    int64_t previousWait = 0;
    while (loops != 0 || continuous) {
      if (Stopping()) break;
      FActiveImage = loopStart;
      if (FStarted) Fire(OnLoop);
      if (FDrawOptions.Contains(goClearOnLoop)) FCompositor.Reset();
      while (!Stopping() && FActiveImage < FImage.Images().Count()) {
        const int shown = FActiveImage;
        TGIFSubImage& frame = *FImage.Images().GetImage(shown);
        if (frame.Empty()) break;
        // Composed before the wait, so that drawing it takes no time from the frame's delay.
        FCompositor.Render(shown);
        if (wait < 1) {
          std::this_thread::yield();
        } else {
          const int speed = FAnimationSpeed;
          int64_t milliseconds = -1;
          if (speed > 0) {
            const Clock::time_point now = Clock::now();
            const int64_t lost = (Milliseconds(timeMark, now) - previousWait) / 2;
            milliseconds =
                std::llround(static_cast<double>(int64_t{wait} * DelayUnit - lost) * 100.0 / speed);
            previousWait = milliseconds;
            timeMark = now;
          } else if (!FAsync) {
            milliseconds = int64_t{MaximumDelay} * DelayUnit;
          }
          if (FAsync) {
            if ((milliseconds > 0 || speed == 0) && WaitEvent(milliseconds)) {
              previousWait = 0;
              timeMark = Clock::now();
            }
          } else {
            const Clock::time_point end =
                Clock::now() + std::chrono::milliseconds(std::max<int64_t>(milliseconds, 1));
            while (!Stopping() && Clock::now() < end) {
              std::this_thread::sleep_for(
                  std::min<Clock::duration>(end - Clock::now(), std::chrono::milliseconds(100)));
            }
          }
        }
        while (FPaused && !Terminated()) WaitEvent(-1);
        if (Terminated()) break;
        Fire(OnPaint);
        if (Terminated()) break;

        const TGIFExtensionList& extensions = frame.Extensions();
        for (int e = 0; e < extensions.Count(); ++e) {
          const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(extensions.GetExtension(e));
          if (!loop || loopSeen) continue;
          loopSeen = true;
          loops = loop->Loops();
          if (FAsync && (loops == 0 || continuous)) loops = -1;  // never reaches 0
          loopStart = shown;
        }
        CallSynchronized([this] { FDraw(FCompositor.Screen()); });
        FStarted = true;
        if (Terminated()) break;

        wait = DefaultDelay;
        if (const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
            gce && gce->Delay() != 0) {
          wait = std::max<int>(gce->Delay(), MinimumDelay);
          if (!FAsync) wait = std::min(wait, MaximumDelay);
        }
        Fire(OnAfterPaint);
        if (Terminated()) break;
        if (FActiveImage == shown) FActiveImage = shown + 1;
        if (!animate) break;
      }
      if (loops > 0) --loops;
      if (!animate || !FDrawOptions.Contains(goLoop)) break;
    }
    if (Terminated()) break;
  }
  FActiveImage = -1;
  Fire(OnEndPaint);
}

// --- The image's painter control

TGIFPainter* TGIFImage::Paint(std::function<void(const TPixelSurface&)> draw,
                              TGIFDrawOptions options) {
  if (Empty() || Width() == 0 || Height() == 0) return nullptr;
  if (FImages.Count() == 1) {
    options.Exclude(goAsync);
    options.Exclude(goAnimate);
  }
  auto made = std::make_unique<TGIFPainter>(*this, std::move(draw), options);
  TGIFPainter* painter = made.get();
  painter->OnStartPaint = OnStartPaint;
  painter->OnPaint = OnPaint;
  painter->OnAfterPaint = OnAfterPaint;
  painter->OnLoop = OnLoop;
  painter->OnEndPaint = OnEndPaint;
  {
    std::lock_guard<std::recursive_mutex> lock(FPainters->Lock);
    FPainters->Items.push_back(std::move(made));
  }
  if (painter->Async()) {
    painter->Start();
    return painter;
  }
  // Synchronous: played here, then gone; what ended it reaches the caller.
  const auto release = [this, painter] {
    std::lock_guard<std::recursive_mutex> lock(FPainters->Lock);
    auto& items = FPainters->Items;
    auto it = std::find_if(items.begin(), items.end(), [&](auto& p) { return p.get() == painter; });
    if (it != items.end()) {
      std::unique_ptr<TGIFPainter> gone = std::move(*it);
      items.erase(it);
    }
  };
  try {
    painter->Start();
  } catch (...) {
    release();
    throw;
  }
  release();
  return nullptr;
}

namespace {

template <typename F>
void ForEachPainter(TGIFPainterList& painters, F f) {
  std::lock_guard<std::recursive_mutex> lock(painters.Lock);
  for (auto& p : painters.Items) f(*p);
}

}  // namespace

void TGIFImage::PaintStart() {
  ForEachPainter(*FPainters, [](TGIFPainter& p) {
    if (p.Async()) p.Start();
  });
}

void TGIFImage::PaintPause() {
  ForEachPainter(*FPainters, [](TGIFPainter& p) { p.Pause(); });
}

void TGIFImage::PaintResume() {
  PaintStart();
}

void TGIFImage::PaintRestart() {
  ForEachPainter(*FPainters, [](TGIFPainter& p) { p.Restart(); });
}

void TGIFImage::PaintStop() {
  // Threaded painters are taken out of the list and waited for outside its lock, while the
  // main thread keeps serving their synchronised calls; synchronous ones are only stopped:
  // their Paint is further up this thread's stack and frees them.
  std::vector<std::unique_ptr<TGIFPainter>> stopped;
  {
    std::lock_guard<std::recursive_mutex> lock(FPainters->Lock);
    auto& items = FPainters->Items;
    for (auto it = items.rbegin(); it != items.rend(); ++it) (*it)->Stop();
    for (auto it = items.begin(); it != items.end();) {
      if ((*it)->Async()) {
        stopped.push_back(std::move(*it));
        it = items.erase(it);
      } else {
        ++it;
      }
    }
    FDrawPainter = nullptr;
  }
  for (auto& p : stopped) p->WaitFor();
}

void TGIFImage::StopDraw() {
  std::unique_ptr<TGIFPainter> stopped;
  {
    std::lock_guard<std::recursive_mutex> lock(FPainters->Lock);
    if (!FDrawPainter) return;
    FDrawPainter->Stop();
    auto& items = FPainters->Items;
    auto it = std::find_if(items.begin(), items.end(),
                           [&](auto& p) { return p.get() == FDrawPainter && p->Async(); });
    if (it != items.end()) {
      stopped = std::move(*it);
      items.erase(it);
    }
    FDrawPainter = nullptr;
  }
  if (stopped) stopped->WaitFor();
}

void TGIFImage::SetDrawOptions(TGIFDrawOptions value) {
  if (value == FDrawOptions) return;
  StopDraw();
  FDrawOptions = value;
  Pack();
  Changed();
}

}  // namespace qv
