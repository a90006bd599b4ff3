// The painter's play, and the image's painter control. A threaded painter composes frames on
// its own thread and hands each picture and callback to the main thread synchronised, so the
// main thread never sees a half-composed screen.
#include "recording/gif/gif_painter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#include "recording/gif/gif_canvas.h"
#include "recording/gif/gif_image.h"

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Shared by all painters and null until set; WaitSynchronous then simply skips it.
std::atomic<TGIFPainter::TMessagePump> MessagePump{nullptr};

int64_t Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// A colour set on the image wins. Otherwise the header's background is used, but without a global
// colour map its index has no entry to name, so a fixed white stands in.
TColor PainterBackground(TGIFImage& image) {
  constexpr TColor clNone = 0x1FFFFFFF, clWindow = 0x00FFFFFF;
  if (image.DrawBackgroundColor() != clNone) return image.DrawBackgroundColor();
  if (image.GlobalColorMap().Count() == 0) return clWindow;
  return image.BackgroundColor();
}

// True when the play clears at a loop or when at least one frame is disposed of by background or
// previous. The painter works this out once, when made, and uses it to decide whether a lost
// canvas matters.
bool DisposesOrClears(TGIFImage& image, TGIFDrawOptions options) {
  if (options.Contains(goClearOnLoop)) return true;
  for (int i = 0; i < image.Images().Count(); ++i) {
    const TGIFGraphicControlExtension* gce = image.Images().GetImage(i)->GraphicControlExtension();
    if (gce && (gce->Disposal() == dmBackground || gce->Disposal() == dmPrevious)) return true;
  }
  return false;
}

}  // namespace

void TGIFPainter::SetMessagePump(TMessagePump pump) {
  MessagePump = pump;
}

TGIFPainter::TGIFPainter(TGIFImage& image, TDraw draw, TGIFDrawOptions options,
                         TMainThreadDispatcher& dispatcher)
    : TThread(dispatcher),
      FImage(image),
      FDraw(std::move(draw)),
      FDrawOptions(options),
      FAsync(options.Contains(goAsync)),
      FBuffered(DisposesOrClears(image, options)),
      FCompositor(image, PainterBackground(image), options.Contains(goTransparent)),
      FAnimationSpeed(image.AnimationSpeed()) {}

// The play uses this object's members from its own thread, so the thread has to end before they
// are destroyed.
TGIFPainter::~TGIFPainter() {
  Stop();
  WaitFor();
}

// A threaded painter is started the first time and merely resumed afterwards, which lets
// PaintStart and PaintResume share this call. A synchronous one plays on the calling thread and
// returns at the end of its play.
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
  if (std::exception_ptr error = TakeError()) std::rethrow_exception(error);
}

void TGIFPainter::Stop() {
  FPaused = false;
  // A low-priority thread would otherwise keep whoever waits for its end waiting.
  if (FAsync) SetPriority(tpNormal);
  Terminate();
}

// Serves for more than termination: Resume and SetAnimationSpeed call it just to end a wait early.
// The flag is set under the lock so that a thread about to sleep cannot miss it, and it stays set
// until a WaitEvent takes it.
void TGIFPainter::TerminatedSet() {
  {
    std::lock_guard lock(FEventLock);
    FEvent = true;
    FEventSignal.notify_all();
  }
  // A wait on the main thread (Draw's, a synchronous painter's) looks again.
  Dispatcher().NotifyWaiters();
}

// The flag is set before the wake-up, so the woken play finds it. Play's outer loop then begins
// again at frame 0.
void TGIFPainter::Restart() {
  FDoRestart = true;
  Resume();
}

// Ends no wait: the play stops at its check after the current delay, with the next frame composed
// but not yet shown.
void TGIFPainter::Pause() {
  FPaused = true;
}

void TGIFPainter::Resume() {
  FPaused = false;
  TerminatedSet();  // wakes the wait
}

void TGIFPainter::Finish() {
  WaitFor();
  if (std::exception_ptr error = TakeError()) std::rethrow_exception(error);
}

// Hands the error over once; a second call gets null, so the same failure is not raised twice.
std::exception_ptr TGIFPainter::TakeError() {
  std::lock_guard lock(FEventLock);
  return std::exchange(FError, nullptr);
}

int TGIFPainter::AnimationSpeed() const {
  return FAnimationSpeed;
}

// The wake-up cuts the current delay short, so a play held at speed 0, which waits without end,
// moves on at once. For the following frames the new speed counts.
void TGIFPainter::SetAnimationSpeed(int value) {
  FAnimationSpeed = std::clamp(value, 0, 1000);
  TerminatedSet();
}

// Values outside the frames are ignored. Set from a paint handler, the new frame is kept by Play,
// which steps on only when the index is unchanged.
void TGIFPainter::SetActiveImage(int value) {
  if (value >= 0 && value < FImage.Images().Count()) FActiveImage = value;
}

// True when woken by the event, false when the time ran out; a negative time waits without limit.
// The event is used up by the wait that sees it, and one set beforehand ends the next wait at
// once.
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

// Waits in slices of at most 100 ms, so that a stop is noticed and the message pump runs between
// them: 250 ms becomes about 100, 100 and 50. The slice is rounded up for WaitServing, since a
// rest of 0.4 ms cut down to 0 would spin. A pump that returns false ends the play.
void TGIFPainter::WaitSynchronous(int64_t milliseconds) {
  TMainThreadDispatcher& dispatcher = Dispatcher();
  const bool onMainThread = dispatcher.IsMainThread();
  const Clock::time_point end =
      Clock::now() + std::chrono::milliseconds(std::max<int64_t>(milliseconds, 1));
  for (Clock::time_point now = Clock::now(); !Stopping() && now < end; now = Clock::now()) {
    const auto slice = std::min<Clock::duration>(end - now, 100ms);
    if (onMainThread) {
      // Threads that synchronise with the main thread get through while it plays.
      dispatcher.WaitServing([this] { return Stopping(); },
                             std::chrono::ceil<std::chrono::milliseconds>(slice));
    } else {
      std::this_thread::sleep_for(slice);
    }
    if (const TMessagePump pump = MessagePump.load(); pump && !pump()) Terminate();
  }
}

// A canvas counts as lost only when the play is buffered, the option asks for the check, a check
// was given and that check fails.
bool TGIFPainter::CanvasLost() const {
  return FBuffered && FDrawOptions.Contains(goValidateCanvas) && FCanvasCheck && !FCanvasCheck();
}

// After termination calls are dropped, so a stopped painter fires no further events, OnEndPaint
// included. For a threaded painter the call runs on the main thread.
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
    // Kept for Finish (or the synchronous Start, or Draw): nothing is thrown across the thread,
    // nor from a destructor.
    {
      std::lock_guard lock(FEventLock);
      FError = std::current_exception();
    }
    // Comes after the error is stored, so that whoever is woken by the termination finds it.
    Terminate();
  }
}

// Three nested loops: the outer one runs once per start or restart, the middle one once per pass
// of the animation, the inner one once per frame. A frame is composed, the previous frame's delay
// is waited out, and then it is drawn between OnPaint and OnAfterPaint. Handlers may stop the
// painter, hence the checks for termination after the calls.
void TGIFPainter::Play() {
  const bool animate = FDrawOptions.Contains(goAnimate);
  const bool continuous = FDrawOptions.Contains(goLoopContinously);
  FDoRestart = true;
  while (FDoRestart && !Terminated()) {
    FActiveImage = 0;
    Fire(OnStartPaint);
    // Stays false until a picture is drawn, which keeps OnLoop from firing on the first pass.
    FStarted = false;
    // Cleared after OnStartPaint, so a restart requested by that handler is covered by the run
    // just beginning.
    FDoRestart = false;
    FCompositor.Reset();
    // One pass unless a loop extension asks for more.
    int loops = 1, loopStart = 0;
    bool loopSeen = false;
    // A threaded play shows its first frame without delay; a synchronous one waits briefly, which
    // gives the message pump a turn first.
    int wait = FAsync ? 0 : 1;  // hundredths of a second
    Clock::time_point timeMark = Clock::now();
    int64_t previousWait = 0;
    while (loops != 0 || continuous) {
      if (Stopping()) break;
      // Later passes begin at the frame that carried the loop extension, which need not be frame
      // 0.
      FActiveImage = loopStart;
      if (FStarted) Fire(OnLoop);
      if (FDrawOptions.Contains(goClearOnLoop)) FCompositor.Reset();
      while (!Stopping() && FActiveImage < FImage.Images().Count()) {
        const int shown = FActiveImage;
        TGIFSubImage& frame = *FImage.Images().GetImage(shown);
        // An empty frame ends the pass, not the whole play.
        if (frame.Empty()) break;
        // Composed before the wait, so that drawing it takes no time from the frame's delay.
        FCompositor.Render(shown);
        if (wait < 1) {
          std::this_thread::yield();
        } else {
          const int speed = FAnimationSpeed;
          // Stays -1, a wait without end, for a threaded play at speed 0.
          int64_t milliseconds = -1;
          if (speed > 0) {
            const Clock::time_point now = Clock::now();
            // Half of the time by which the last round overran its wait is taken off the next one,
            // which evens out the pace without a jump. With a delay of 100 ms, a previous wait of
            // 100 and 120 measured, 10 is lost: the next wait is 90 ms at speed 100, or 45 at
            // speed 200.
            const int64_t lost = (Milliseconds(timeMark, now) - previousWait) / 2;
            milliseconds =
                std::llround(static_cast<double>(int64_t{wait} * DelayUnit - lost) * 100.0 / speed);
            previousWait = milliseconds;
            timeMark = now;
          } else if (!FAsync) {
            // At speed 0 a synchronous play still moves on, after the longest delay, because it
            // holds up its caller.
            milliseconds = int64_t{MaximumDelay} * DelayUnit;
          }
          if (FAsync) {
            // A play far behind can get a result of zero or less. The wait is then skipped, as a
            // negative value would wait without end; only speed 0 means that. After an early
            // wake-up the timing starts afresh, so the cut delay does not distort the next one.
            if ((milliseconds > 0 || speed == 0) && WaitEvent(milliseconds)) {
              previousWait = 0;
              timeMark = Clock::now();
            }
          } else {
            WaitSynchronous(milliseconds);
          }
        }
        while (FPaused && !Terminated()) WaitEvent(-1);
        if (Terminated()) break;
        Fire(OnPaint);
        if (Terminated()) break;

        const TGIFExtensionList& extensions = frame.Extensions();
        // The first loop extension met in a run decides; later ones, and the same one on later
        // passes, are passed over.
        for (int e = 0; e < extensions.Count(); ++e) {
          const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(extensions.GetExtension(e));
          if (!loop || loopSeen) continue;
          loopSeen = true;
          // The current pass counts: 3 goes to 2, 1 and 0 at the ends of three passes. A
          // synchronous play given 0 ends after this pass unless it loops continuously.
          loops = loop->Loops();
          if (FAsync && (loops == 0 || continuous)) loops = -1;  // never reaches 0
          loopStart = shown;
        }
        // On the main thread for a threaded painter, so that a canvas is checked and drawn on
        // where it lives, and Draw's wait sees the first frame the moment it is drawn.
        CallSynchronized([this] {
          if (CanvasLost()) {
            Terminate();  // quietly: the window is gone
            return;
          }
          FDraw(FCompositor.Screen());
          // Set after the drawing, so that a first frame reported as started is really there to
          // show.
          FStarted = true;
          // The frames rendered on this thread with a new palette are shown now.
          if (FImage.TakePaletteModified()) FImage.Changed();
        });
        if (Terminated()) break;

        // This delay belongs to the frame just shown and is waited out before the next. A missing
        // or zero delay gives the default, and others are raised to the minimum; a synchronous
        // play also caps them, since it blocks its caller.
        wait = DefaultDelay;
        if (const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
            gce && gce->Delay() != 0) {
          wait = std::max<int>(gce->Delay(), MinimumDelay);
          if (!FAsync) wait = std::min(wait, MaximumDelay);
        }
        Fire(OnAfterPaint);
        if (Terminated()) break;
        // A handler may have chosen another frame through SetActiveImage; that choice is kept.
        if (FActiveImage == shown) FActiveImage = shown + 1;
        if (!animate) break;
      }
      if (loops > 0) --loops;
      // Without goLoop one pass is played, whatever the loop extension says.
      if (!animate || !FDrawOptions.Contains(goLoop)) break;
    }
    if (Terminated()) break;
  }
  FActiveImage = -1;
  Fire(OnEndPaint);
}

// --- The image's painter control

std::unique_ptr<TGIFPainter> TGIFImage::ReleasePainter(TGIFPainter* painter) {
  // The lock is recursive because StopDraw calls this while holding it. The reference is cleared
  // only if it still names this painter. The result is null when the painter has already left the
  // list.
  std::lock_guard<std::recursive_mutex> lock(FPainters->Lock);
  if (painter->PainterRef && *painter->PainterRef == painter) *painter->PainterRef = nullptr;
  auto& items = FPainters->Items;
  auto it = std::find_if(items.begin(), items.end(), [&](auto& p) { return p.get() == painter; });
  if (it == items.end()) return nullptr;
  std::unique_ptr<TGIFPainter> gone = std::move(*it);
  items.erase(it);
  return gone;
}

TGIFPainter* TGIFImage::MakePainter(TGIFPainter** ref,
                                    std::function<void(const TPixelSurface&)> draw,
                                    TGIFDrawOptions options, const TPixelSurface* under,
                                    std::function<bool()> canvasCheck) {
  if (ref) *ref = nullptr;
  if (Empty() || Width() == 0 || Height() == 0) return nullptr;
  // A single frame has nothing to animate, so it is played at once on the calling thread.
  if (FImages.Count() == 1) {
    options.Exclude(goAsync);
    options.Exclude(goAnimate);
  }
  auto made = std::make_unique<TGIFPainter>(*this, std::move(draw), options);
  TGIFPainter* painter = made.get();
  if (under) painter->SetUnderlay(*under);
  painter->SetCanvasCheck(std::move(canvasCheck));
  painter->PainterRef = ref;
  // The handlers are copied here; changing the image's handlers later does not reach this painter.
  painter->OnStartPaint = OnStartPaint;
  painter->OnPaint = OnPaint;
  painter->OnAfterPaint = OnAfterPaint;
  painter->OnLoop = OnLoop;
  painter->OnEndPaint = OnEndPaint;
  {
    std::lock_guard<std::recursive_mutex> lock(FPainters->Lock);
    FPainters->Items.push_back(std::move(made));
    // Set before the play begins, so that StopDraw called from a handler finds a synchronous
    // painter too.
    if (ref) *ref = painter;
  }
  if (painter->Async()) {
    painter->SetPriority(FThreadPriority);
    return painter;  // started by the caller
  }
  // Synchronous: played here, then gone; what ended it reaches the caller.
  try {
    painter->Start();
  } catch (...) {
    ReleasePainter(painter);
    throw;
  }
  ReleasePainter(painter);
  return nullptr;
}

TGIFPainter* TGIFImage::Paint(std::function<void(const TPixelSurface&)> draw,
                              TGIFDrawOptions options) {
  TGIFPainter* painter = MakePainter(nullptr, std::move(draw), options, nullptr, nullptr);
  if (painter) painter->Start();
  return painter;
}

TGIFPainter* TGIFImage::Paint(TGIFCanvas& canvas, const TGIFRect& rect, TGIFDrawOptions options) {
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return nullptr;
  const bool tile = options.Contains(goTile);
  // What no frame covers shows what the canvas had there.
  const TPixelSurface under = canvas.CopyRect(rect, Width(), Height());
  TGIFPainter* painter = MakePainter(
      nullptr, [&canvas, rect, tile](const TPixelSurface& s) { canvas.DrawPicture(rect, s, tile); },
      options, &under, [&canvas] { return canvas.IsWindowCanvas(); });
  // What comes back is a threaded painter that has not started; a synchronous one has already
  // played inside MakePainter.
  if (painter) painter->Start();
  return painter;
}

void TGIFImage::SetForceFrame(int value) {
  FForceFrame = value;
  Changed();
}

void TGIFImage::PrepareDrawBitmap(TGIFCanvas& canvas, const TGIFRect& rect) {
  // The play starts from what lies under the image.
  FBitmap = canvas.CopyRect(rect, Width(), Height());
}

void TGIFImage::DrawTiledOrStretched(TGIFCanvas& canvas, const TGIFRect& rect) {
  if (FBitmap.Width() > 0) canvas.DrawPicture(rect, FBitmap, FDrawOptions.Contains(goTile));
}

void TGIFImage::Draw(TGIFCanvas& canvas, const TGIFRect& rect) {
  // While waiting for the first frame, Draw serves the main thread's calls, and an OnChange
  // handler may draw again. Such a nested call returns without drawing; the guard clears the flag
  // on exceptions too.
  if (FIsDrawing || Empty()) return;
  FIsDrawing = true;
  struct TDrawingGuard {
    bool& Flag;
    ~TDrawingGuard() { Flag = false; }
  } guard{FIsDrawing};

  const bool transparent = FDrawOptions.Contains(goTransparent);
  const bool tile = FDrawOptions.Contains(goTile);
  if (FImages.Count() == 1 || !FDrawOptions.Contains(goAnimate)) {
    const int index = FForceFrame >= 0 && FForceFrame < FImages.Count() ? FForceFrame : 0;
    canvas.DrawFrame(*FImages.GetImage(index), rect, transparent, tile);
    return;
  }

  const bool direct = FDrawOptions.Contains(goDirectDraw);
  // A threaded play that has ended: what ended it reaches this caller, and drawn directly it
  // begins again (the cached Bitmap keeps its last picture instead).
  if (FDrawPainter && FDrawPainter->Async() && FDrawPainter->Finished()) {
    // The error is taken before StopDraw frees the painter that holds it. With the painter gone,
    // the next Draw starts anew.
    if (std::exception_ptr error = FDrawPainter->TakeError()) {
      StopDraw();
      std::rethrow_exception(error);
    }
    if (direct) StopDraw();
  }
  // With a kept picture, drawing is just a copy; a painter still playing goes on updating it.
  if (HasBitmap() && !direct) {
    DrawTiledOrStretched(canvas, rect);
    return;
  }
  if (FDrawPainter && FDrawCanvas == &canvas && FDrawRect == rect) return;  // it draws there
  StopDraw();

  std::function<void(const TPixelSurface&)> draw;
  std::function<bool()> canvasCheck;
  TPixelSurface under;
  if (direct) {
    under = canvas.CopyRect(rect, Width(), Height());
    draw = [&canvas, rect, tile](const TPixelSurface& s) { canvas.DrawPicture(rect, s, tile); };
    canvasCheck = [&canvas] { return canvas.IsWindowCanvas(); };
  } else {
    PrepareDrawBitmap(canvas, rect);
    // A memory bitmap is no window's device context: a play that checks its canvas ends.
    canvasCheck = [] { return false; };
    draw = [this](const TPixelSurface& screen) {
      // The row copies below rely on equal sizes; a picture that does not fit the Bitmap is
      // skipped.
      if (screen.Width() != FBitmap.Width() || screen.Height() != FBitmap.Height()) return;
      const TPixelView from = screen.View(), to = FBitmap.View();
      for (int y = 0; y < to.Height; ++y) {
        std::memcpy(to.Row(y), from.Row(y), static_cast<size_t>(to.Width) * 4);
      }
      Changed();
    };
  }
  TGIFPainter* painter = MakePainter(&FDrawPainter, std::move(draw), FDrawOptions,
                                     direct ? &under : &FBitmap, std::move(canvasCheck));
  if (!painter) return;
  FDrawCanvas = &canvas;
  FDrawRect = rect;
  painter->Start();
  if (direct) return;
  // Its first frame, drawn on the main thread while this one serves it.
  MainThread().WaitServing(
      [&] { return FDrawPainter != painter || painter->PaintStarted() || painter->Terminated(); });
  // A handler served during the wait may have called StopDraw or PaintStop and so freed the
  // painter. The pointer is used only while the reference still equals it; the wait's condition
  // tests that first for the same reason.
  if (FDrawPainter == painter) {
    if (std::exception_ptr error = painter->TakeError()) {
      StopDraw();
      std::rethrow_exception(error);
    }
  }
  DrawTiledOrStretched(canvas, rect);
}

namespace {

// The function runs with the lock held, so it must not wait for a painter's thread to end.
template <typename F>
void ForEachPainter(TGIFPainterList& painters, F f) {
  std::lock_guard<std::recursive_mutex> lock(painters.Lock);
  for (auto& p : painters.Items) f(*p);
}

}  // namespace

void TGIFImage::PaintStart() {
  // Synchronous painters are skipped: Start would play them a second time inside their own play.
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
    // All are told to stop before the first wait, so that they wind down together and not one
    // after another.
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
    FDrawCanvas = nullptr;
  }
  for (auto& p : stopped) p->WaitFor();
  // Dropped after the waits, because until then the draw painter may still hand over a picture
  // that is copied into it.
  FBitmap = TPixelSurface();
}

void TGIFImage::StopDraw() {
  std::unique_ptr<TGIFPainter> stopped;
  {
    std::lock_guard<std::recursive_mutex> lock(FPainters->Lock);
    if (FDrawPainter) {
      FDrawPainter->Stop();
      // A synchronous painter is only told to stop, since its play is further up this stack and
      // MakePainter frees it. A threaded one is taken out here and waited for once the lock is
      // released.
      if (FDrawPainter->Async()) stopped = ReleasePainter(FDrawPainter);
      FDrawPainter = nullptr;
    }
    FDrawCanvas = nullptr;
  }
  if (stopped) stopped->WaitFor();
  FBitmap = TPixelSurface();
}

void TGIFImage::SetDrawOptions(TGIFDrawOptions value) {
  if (value == FDrawOptions) return;
  // The running painter keeps its own copy of the options, so it is stopped; the next Draw makes
  // one with the new value.
  StopDraw();
  FDrawOptions = value;
  Pack();
  Changed();
}

}  // namespace qv
