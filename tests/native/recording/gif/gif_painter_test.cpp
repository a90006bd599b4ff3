// Playing animations: the order of the callbacks, loop counts, delays and speed, jumps made by
// a callback, errors reaching the caller, and the threaded painter started, paused, resumed,
// sped up and stopped (this file also runs under ThreadSanitizer).
#include "recording/gif/gif_painter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "recording/gif/byte_stream.h"
#include "recording/gif/gif_canvas.h"
#include "recording/gif/gif_image.h"

namespace qv {
namespace {

const bool kMainThreadKnown = (MainThread(), true);

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Frames of 2 x 1 pixels, frame i painting colour i; a loop extension on the first when
// loops >= 0.
void MakeAnimation(TGIFImage& image, int frames, int delay, int loops) {
  std::vector<TGIFColor> colors;
  for (int i = 0; i < frames; ++i) colors.push_back({static_cast<uint8_t>(10 * i + 10), 0, 0});
  image.GlobalColorMap().ImportColorMap(colors.data(), frames);
  for (int i = 0; i < frames; ++i) {
    auto frame = std::make_unique<TGIFSubImage>(&image);
    frame->SetFrameBounds(0, 0, 2, 1);
    frame->Data()[0] = frame->Data()[1] = static_cast<uint8_t>(i);
    if (i == 0 && loops >= 0) {
      auto loop = std::make_unique<TGIFAppExtNSLoop>(frame.get());
      loop->SetLoops(static_cast<uint16_t>(loops));
      frame->Extensions().Add(std::move(loop));
    }
    auto gce = std::make_unique<TGIFGraphicControlExtension>(frame.get());
    gce->SetDelay(static_cast<uint16_t>(delay));
    frame->Extensions().Add(std::move(gce));
    image.Add(std::move(frame));
  }
}

// What a painter did, as text: S(tart), P(aint) and A(fter paint) with the frame, L(oop),
// E(nd), and D with the red of the drawn picture's frame.
struct Recorder {
  std::string Log;
  std::atomic<int> Draws{0};

  void Attach(TGIFImage& image) {
    const auto note = [this](const char* what, bool frame) {
      return [this, what, frame](TGIFPersistent* sender) {
        Log += what;
        if (frame) Log += std::to_string(static_cast<TGIFPainter*>(sender)->ActiveImage());
        Log += ' ';
      };
    };
    image.OnStartPaint = note("S", false);
    image.OnPaint = note("P", true);
    image.OnAfterPaint = note("A", true);
    image.OnLoop = note("L", false);
    image.OnEndPaint = note("E", false);
  }
  TGIFPainter::TDraw Draw() {
    return [this](const TPixelSurface& screen) {
      Log += "D" + std::to_string(PixelRed(screen.At(0, 0)) / 10 - 1) + ' ';
      ++Draws;
    };
  }
};

TEST(GIFPainter, PlaysEveryPassOfTheLoopCountThenEnds) {
  struct Case {
    int Loops;  // -1: no loop extension
    TGIFDrawOptions Options;
    const char* Log;
  };
  const TGIFDrawOptions loop{goAnimate, goLoop};
  const char* once = "S P0 D0 A0 P1 D1 A1 E ";
  const char* twice = "S P0 D0 A0 P1 D1 A1 L P0 D0 A0 P1 D1 A1 E ";
  const Case cases[] = {
      {-1, loop, once},
      {2, loop, twice},
      {2, {goAnimate}, once},  // without goLoop one pass
      {0, loop, once},         // endless only for a threaded painter
      {2, {goLoop}, "S P0 D0 A0 E "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Log);
    TGIFImage image;
    MakeAnimation(image, 2, 1, c.Loops);
    image.SetAnimationSpeed(1000);
    Recorder r;
    r.Attach(image);
    EXPECT_EQ(image.Paint(r.Draw(), c.Options), nullptr);
    EXPECT_EQ(r.Log, c.Log);
    EXPECT_TRUE(image.Painters().Items.empty());
  }
}

TEST(GIFPainter, AOneFrameImageIsDrawnOnceWithoutAThread) {
  TGIFImage image;
  MakeAnimation(image, 1, 100, 0);
  Recorder r;
  r.Attach(image);
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(image.Paint(r.Draw(), {goAsync, goAnimate, goLoop}), nullptr);
  EXPECT_EQ(r.Log, "S P0 D0 A0 E ");
  EXPECT_LT(Clock::now() - start, 500ms);  // not its one second of delay
}

TEST(GIFPainter, AnAfterPaintHandlerChoosesTheNextFrame) {
  TGIFImage image;
  MakeAnimation(image, 4, 1, -1);
  image.SetAnimationSpeed(1000);
  Recorder r;
  r.Attach(image);
  image.OnAfterPaint = [&](TGIFPersistent* sender) {
    auto* painter = static_cast<TGIFPainter*>(sender);
    if (painter->ActiveImage() == 0) painter->SetActiveImage(2);
    painter->SetActiveImage(99);  // ignored
  };
  image.Paint(r.Draw(), {goAnimate});
  EXPECT_EQ(r.Log, "S P0 D0 P2 D2 P3 D3 E ");
}

// A delay of 1 counts as 3, 36 ms at speed 100 and 18 ms at 200; a synchronous painter
// waits 12 ms before its first frame.
TEST(GIFPainter, WaitsTheFramesDelaysAtTheImagesSpeed) {
  for (const int speed : {100, 200}) {
    TGIFImage image;
    MakeAnimation(image, 4, 1, -1);
    image.SetAnimationSpeed(speed);
    Recorder r;
    const Clock::time_point start = Clock::now();
    image.Paint(r.Draw(), {goAnimate});
    const auto elapsed = Clock::now() - start;
    const auto expected = (12ms + 3 * 36ms) * 100 / speed;
    EXPECT_GE(elapsed, expected - 10ms) << speed;
    EXPECT_EQ(r.Draws, 4);
  }
}

TEST(GIFPainter, WhatEndsASynchronousPlayReachesTheCaller) {
  TGIFImage image;
  MakeAnimation(image, 3, 1, -1);
  image.SetAnimationSpeed(1000);
  int paints = 0;
  image.OnPaint = [&](TGIFPersistent*) {
    if (++paints == 2) throw std::runtime_error("broken canvas");
  };
  EXPECT_THROW(
      {
        try {
          image.Paint([](const TPixelSurface&) {}, {goAnimate});
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "broken canvas");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(paints, 2);
  EXPECT_TRUE(image.Painters().Items.empty());
}

// --- The threaded painter

bool WaitForDraws(Recorder& r, int draws) {
  return MainThread().WaitServing([&] { return r.Draws >= draws; }, 5s);
}

void ServeFor(std::chrono::milliseconds time) {
  const Clock::time_point end = Clock::now() + time;
  MainThread().WaitServing([&] { return Clock::now() >= end; }, time);
}

TEST(GIFPainter, AThreadedPainterPausesResumesAndStops) {
  TGIFImage image;
  MakeAnimation(image, 3, 1, 0);  // endless
  image.SetAnimationSpeed(1000);
  Recorder r;
  TGIFPainter* painter = image.Paint(r.Draw(), {goAsync, goAnimate, goLoop});
  ASSERT_NE(painter, nullptr);
  ASSERT_TRUE(WaitForDraws(r, 8));  // beyond one pass
  image.PaintPause();
  ServeFor(100ms);  // a frame already waiting for the main thread may still come
  const int paused = r.Draws;
  ServeFor(100ms);
  EXPECT_EQ(r.Draws, paused);
  image.PaintResume();
  EXPECT_TRUE(WaitForDraws(r, paused + 3));
  image.PaintStop();
  EXPECT_TRUE(image.Painters().Items.empty());
  const int stopped = r.Draws;
  ServeFor(50ms);
  EXPECT_EQ(r.Draws, stopped);
}

// A threaded painter renders dithered frames on its own thread: after a new palette the
// change is told once, on the main thread, when the painter shows its frame.
TEST(GIFPainter, ANewPaletteIsToldOnceOnTheMainThread) {
  TGIFImage image;
  MakeAnimation(image, 3, 1, 0);
  image.SetAnimationSpeed(1000);
  image.SetDrawOptions(TGIFDrawOptions{goDither});  // renderings in the web palette
  const std::thread::id main = std::this_thread::get_id();
  std::atomic<int> changes{0}, offMain{0};
  image.OnChange = [&](TGIFPersistent*) {
    ++(std::this_thread::get_id() == main ? changes : offMain);
  };
  image.SetPaletteModified(true);
  Recorder r;
  ASSERT_NE(image.Paint(r.Draw(), {goAsync, goAnimate, goLoop, goDither}), nullptr);
  ASSERT_TRUE(WaitForDraws(r, 6));
  image.PaintStop();
  EXPECT_EQ(offMain, 0);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(image.PaletteModified());
}

TEST(GIFPainter, SpeedZeroHoldsAThreadedPlayUntilTheSpeedChanges) {
  TGIFImage image;
  MakeAnimation(image, 3, 1, -1);
  image.SetAnimationSpeed(0);
  Recorder r;
  r.Attach(image);
  TGIFPainter* painter = image.Paint(r.Draw(), {goAsync, goAnimate});
  ASSERT_TRUE(WaitForDraws(r, 1));
  ServeFor(100ms);
  EXPECT_EQ(r.Draws, 1);
  painter->SetAnimationSpeed(1000);
  ASSERT_TRUE(MainThread().WaitServing([&] { return r.Log.find('E') != std::string::npos; }, 5s));
  EXPECT_EQ(r.Log, "S P0 D0 A0 P1 D1 A1 P2 D2 A2 E ");
  painter->Finish();
  image.PaintStop();
}

TEST(GIFPainter, ARestartBeginsAgainAtTheFirstFrame) {
  TGIFImage image;
  MakeAnimation(image, 3, 1, -1);
  image.SetAnimationSpeed(0);  // held after the first frame
  Recorder r;
  r.Attach(image);
  image.Paint(r.Draw(), {goAsync, goAnimate});
  ASSERT_TRUE(WaitForDraws(r, 1));
  image.PaintRestart();
  ASSERT_TRUE(MainThread().WaitServing([&] { return r.Log.size() >= 22; }, 5s));
  EXPECT_EQ(r.Log, "S P0 D0 A0 S P0 D0 A0 ");
  image.PaintStop();
}

TEST(GIFPainter, WhatEndsAThreadedPlayIsRethrownByFinish) {
  TGIFImage image;
  MakeAnimation(image, 3, 1, -1);
  image.SetAnimationSpeed(1000);
  image.OnAfterPaint = [](TGIFPersistent*) { throw std::runtime_error("handler failed"); };
  TGIFPainter* painter = image.Paint([](const TPixelSurface&) {}, {goAsync, goAnimate});
  ASSERT_NE(painter, nullptr);
  EXPECT_THROW(painter->Finish(), std::runtime_error);
  EXPECT_NO_THROW(painter->Finish());  // raised once
  image.PaintStop();
}

TEST(GIFPainter, AThreadedPainterRunsAtTheImagesPriorityUntilStopped) {
  TGIFImage image;
  MakeAnimation(image, 2, 1, 0);
  image.SetAnimationSpeed(0);
  image.SetThreadPriority(tpLower);
  Recorder r;
  TGIFPainter* painter = image.Paint(r.Draw(), {goAsync, goAnimate, goLoop});
  ASSERT_NE(painter, nullptr);
  EXPECT_EQ(painter->Priority(), tpLower);
  painter->Stop();  // so that nobody waits long for a low-priority thread
  EXPECT_EQ(painter->Priority(), tpNormal);
  image.PaintStop();
}

// A synchronous play on the main thread keeps serving the main thread's synchronised calls
// while it waits, so a worker that synchronises is not held up for the whole play.
TEST(GIFPainter, ASynchronousWaitServesSynchronisedCalls) {
  TGIFImage image;
  MakeAnimation(image, 2, 25, -1);  // 300 ms after the first frame
  std::atomic<bool> firstDrawn{false};
  bool servedDuringPlay = false;
  bool playing = true;
  std::thread worker([&] {
    while (!firstDrawn) std::this_thread::sleep_for(1ms);
    MainThread().Synchronize(nullptr, [&] { servedDuringPlay = playing; });
  });
  image.Paint([&](const TPixelSurface&) { firstDrawn = true; }, {goAnimate});
  playing = false;
  worker.join();
  EXPECT_TRUE(servedDuringPlay);
}

// Destroying the image stops its painters first.
TEST(GIFPainter, AnImageGoesWhileItsPainterRuns) {
  Recorder r;
  {
    TGIFImage image;
    MakeAnimation(image, 3, 1, 0);
    image.SetAnimationSpeed(1000);
    image.Paint(r.Draw(), {goAsync, goAnimate, goLoop});
    ASSERT_TRUE(WaitForDraws(r, 2));
  }
  const int draws = r.Draws;
  ServeFor(30ms);
  EXPECT_EQ(r.Draws, draws);
}

// --- The image drawing itself

// A canvas in memory: pictures are stretched by nearest neighbour (or tiled), frames drawn by
// Draw are noted. Whether it counts as a window's canvas can change while a play runs.
struct TestCanvas : TGIFCanvas {
  TPixelSurface Pixels;
  std::vector<std::string> Frames;  // "index transparent tile"
  std::atomic<int> Pictures{0};
  std::atomic<bool> Window{true};

  TestCanvas(int width, int height, uint32_t fill) : Pixels(width, height) {
    Pixels.View().Fill(fill);
  }
  TPixelSurface CopyRect(const TGIFRect& rect, int width, int height) override {
    TPixelSurface copy(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        copy.At(x, y) = Pixels.At(rect.Left + x * (rect.Right - rect.Left) / width,
                                  rect.Top + y * (rect.Bottom - rect.Top) / height);
      }
    }
    return copy;
  }
  void DrawPicture(const TGIFRect& rect, const TPixelSurface& picture, bool tile) override {
    ++Pictures;
    for (int y = rect.Top; y < rect.Bottom; ++y) {
      for (int x = rect.Left; x < rect.Right; ++x) {
        const int px = tile ? (x - rect.Left) % picture.Width()
                            : (x - rect.Left) * picture.Width() / (rect.Right - rect.Left);
        const int py = tile ? (y - rect.Top) % picture.Height()
                            : (y - rect.Top) * picture.Height() / (rect.Bottom - rect.Top);
        Pixels.At(x, y) = picture.At(px, py);
      }
    }
  }
  void DrawFrame(TGIFSubImage& frame, const TGIFRect&, bool transparent, bool tile) override {
    Frames.push_back(std::to_string(frame.Image()->Images().IndexOf(&frame)) + " " +
                     std::to_string(transparent) + " " + std::to_string(tile));
  }
  bool IsWindowCanvas() const override { return Window; }
};

// The red of the canvas's pixel, as the frame number MakeAnimation painted there (-1 for what
// was under the image).
int FrameAt(const TestCanvas& canvas, int x, int y) {
  return static_cast<int>(PixelRed(canvas.Pixels.At(x, y))) / 10 - 1;
}

constexpr uint32_t Under = 0xFF000000;  // red 0: frame -1
constexpr TGIFRect Place{0, 0, 4, 2};   // twice the image's size

bool ServeUntil(const std::function<bool()>& done) {
  return MainThread().WaitServing(done, 5s);
}

TEST(GIFImageDraw, AStillImageDrawsOneFrameWithoutAPainter) {
  struct Case {
    int Frames;
    TGIFDrawOptions Options;
    int ForceFrame;
    const char* Drawn;
  };
  const Case cases[] = {
      {5, {goAsync}, 2, "2 0 0"},
      {5, {goAsync}, 9, "0 0 0"},
      {5, {goAsync}, -1, "0 0 0"},
      {5, {goTransparent, goTile}, 4, "4 1 1"},
      {1, {goAsync, goAnimate}, 3, "0 0 0"},  // one frame: still, whatever the options
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Drawn);
    TGIFImage image;
    MakeAnimation(image, c.Frames, 1, -1);
    image.SetDrawOptions(c.Options);
    image.SetForceFrame(c.ForceFrame);
    TestCanvas canvas(4, 2, Under);
    image.Draw(canvas, Place);
    ASSERT_EQ(canvas.Frames.size(), 1u);
    EXPECT_EQ(canvas.Frames[0], c.Drawn);
    EXPECT_TRUE(image.Painters().Items.empty());
  }
}

TEST(GIFImageDraw, ForceFrameSignalsAChange) {
  TGIFImage image;
  int changes = 0;
  image.OnChange = [&](TGIFPersistent*) { ++changes; };
  image.SetForceFrame(2);
  EXPECT_EQ(changes, 1);
}

// The first Draw returns once the first frame is in the cached bitmap, and shows it; each
// further frame reaches the bitmap with a change signalled; a later Draw shows the bitmap,
// wherever it is drawn, without a new painter.
TEST(GIFImageDraw, AnAnimationPlaysIntoTheCachedBitmap) {
  TGIFImage image;
  MakeAnimation(image, 3, 1, -1);
  image.SetAnimationSpeed(1000);
  image.SetDrawOptions({goAsync, goAnimate});
  std::atomic<int> changes{0};
  bool ended = false;
  image.OnChange = [&](TGIFPersistent*) { ++changes; };
  image.OnEndPaint = [&](TGIFPersistent*) { ended = true; };
  TestCanvas canvas(4, 2, Under);
  image.Draw(canvas, Place);
  ASSERT_TRUE(image.HasBitmap());  // the painter draws into it
  EXPECT_GE(changes, 1);
  EXPECT_EQ(canvas.Pictures, 1);
  EXPECT_EQ(FrameAt(canvas, 3, 1), FrameAt(canvas, 0, 0));  // one frame, stretched
  EXPECT_GE(FrameAt(canvas, 0, 0), 0);
  TGIFPainter* painter = image.DrawPainter();
  ASSERT_TRUE(ServeUntil([&] { return ended; }));
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(PixelRed(image.Bitmap()->At(1, 0)), 30u);  // the last frame

  TestCanvas other(4, 4, Under);
  image.Draw(other, {0, 0, 4, 4});
  EXPECT_EQ(FrameAt(other, 3, 3), 2);
  EXPECT_EQ(image.Painters().Items.size(), 1u);
  EXPECT_EQ(image.DrawPainter(), painter);
  image.StopDraw();
  EXPECT_FALSE(image.HasBitmap());
  EXPECT_TRUE(image.Painters().Items.empty());
}

// Drawn directly, the painter draws on the canvas itself and Draw returns at once; a Draw at
// the same place while it plays draws nothing, one elsewhere starts over there, and one after
// the play has ended plays it again.
TEST(GIFImageDraw, AnAnimationDrawnDirectlyPlaysOnTheCanvas) {
  TGIFImage image;
  MakeAnimation(image, 3, 1, -1);
  image.SetAnimationSpeed(0);  // held after the first frame
  image.SetDrawOptions({goAsync, goAnimate, goDirectDraw});
  std::atomic<int> ends{0};
  image.OnEndPaint = [&](TGIFPersistent*) { ++ends; };
  TestCanvas canvas(8, 2, Under);
  image.Draw(canvas, Place);
  TGIFPainter* first = image.DrawPainter();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(ServeUntil([&] { return canvas.Pictures == 1; }));
  EXPECT_EQ(FrameAt(canvas, 0, 0), 0);
  EXPECT_FALSE(image.HasBitmap());

  image.Draw(canvas, Place);
  EXPECT_EQ(image.DrawPainter(), first);
  EXPECT_EQ(image.Painters().Items.size(), 1u);

  const TGIFRect elsewhere{4, 0, 8, 2};
  image.Draw(canvas, elsewhere);
  ASSERT_NE(image.DrawPainter(), nullptr);
  EXPECT_EQ(image.Painters().Items.size(), 1u);  // the first one stopped and gone
  image.SetAnimationSpeed(1000);
  TGIFPainter* second = image.DrawPainter();
  ASSERT_TRUE(ServeUntil([&] { return ends == 1 && second->Finished(); }));
  EXPECT_EQ(FrameAt(canvas, 4, 0), 2);
  EXPECT_EQ(FrameAt(canvas, 0, 0), 0);

  const int pictures = canvas.Pictures;
  image.Draw(canvas, elsewhere);
  ASSERT_TRUE(ServeUntil([&] { return ends == 2; }));
  EXPECT_EQ(canvas.Pictures, pictures + 3);
  image.PaintStop();
}

// What ends the draw painter's play is raised by Draw: by the Draw that waits for the first
// frame, and when drawn directly by the next one.
TEST(GIFImageDraw, WhatEndsTheDrawPaintersPlayReachesDraw) {
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct);
    TGIFImage image;
    MakeAnimation(image, 3, 1, -1);
    image.SetAnimationSpeed(1000);
    TGIFDrawOptions options{goAsync, goAnimate};
    if (direct) options.Include(goDirectDraw);
    image.SetDrawOptions(options);
    image.OnStartPaint = [](TGIFPersistent*) { throw std::runtime_error("no canvas"); };
    TestCanvas canvas(4, 2, Under);
    if (direct) {
      image.Draw(canvas, Place);
      TGIFPainter* painter = image.DrawPainter();
      ASSERT_TRUE(ServeUntil([&] { return painter->Finished(); }));
    }
    EXPECT_THROW(image.Draw(canvas, Place), std::runtime_error);
    EXPECT_TRUE(image.Painters().Items.empty());
    EXPECT_EQ(image.DrawPainter(), nullptr);
  }
}

// With goValidateCanvas a play that buffers its frames (some frame is disposed of, or passes
// start cleared) ends quietly once its canvas is no window's; into the cached bitmap, a memory
// bitmap, it ends before the first frame, leaving what lay under the image.
TEST(GIFImageDraw, APlayThatChecksItsCanvasEndsWhenTheCanvasIsGone) {
  struct Case {
    const char* Name;
    TGIFDrawOptions Options;
    TDisposalMethod Disposal;
    int Pictures;
  };
  const TGIFDrawOptions direct{goAsync, goAnimate, goDirectDraw, goValidateCanvas};
  TGIFDrawOptions clearing = direct;
  clearing.Include(goClearOnLoop);
  const Case cases[] = {
      {"disposed of", direct, dmBackground, 2},
      {"cleared on loop", clearing, dmNone, 2},
      {"not buffered", direct, dmNone, 3},  // checks nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage image;
    MakeAnimation(image, 3, 1, -1);
    image.Images().GetImage(0)->GraphicControlExtension()->SetDisposal(c.Disposal);
    image.SetAnimationSpeed(1000);
    image.SetDrawOptions(c.Options);
    TestCanvas canvas(4, 2, Under);
    image.OnAfterPaint = [&](TGIFPersistent*) {
      if (canvas.Pictures == 2) canvas.Window = false;
    };
    image.Draw(canvas, Place);
    TGIFPainter* painter = image.DrawPainter();
    ASSERT_TRUE(ServeUntil([&] { return painter->Finished(); }));
    EXPECT_EQ(canvas.Pictures, c.Pictures);
    EXPECT_NO_THROW(painter->Finish());
  }
  TGIFImage image;
  MakeAnimation(image, 3, 1, -1);
  image.SetDrawOptions({goAsync, goAnimate, goClearOnLoop, goValidateCanvas});
  TestCanvas canvas(4, 2, Under);
  EXPECT_NO_THROW(image.Draw(canvas, Place));
  EXPECT_EQ(FrameAt(canvas, 0, 0), -1);
  image.PaintStop();
}

// Where no frame draws, the canvas keeps showing what it had.
TEST(GIFImageDraw, PaintOnACanvasStartsOnWhatWasThere) {
  TGIFImage image;
  MakeAnimation(image, 2, 1, -1);
  image.SetWidth(3);  // the frames cover the first two columns
  image.SetAnimationSpeed(1000);
  TestCanvas canvas(3, 1, 0xFF500000);  // red 80: reads as frame 7
  EXPECT_EQ(image.Paint(canvas, {0, 0, 3, 1}, {goAnimate}), nullptr);
  EXPECT_EQ(FrameAt(canvas, 0, 0), 1);
  EXPECT_EQ(FrameAt(canvas, 2, 0), 7);
  EXPECT_EQ(canvas.Pictures, 2);
  EXPECT_EQ(image.Paint(canvas, {0, 0, 0, 1}, {goAnimate}), nullptr);  // no area: nothing
  EXPECT_EQ(canvas.Pictures, 2);
}

// Replacing an image's frames stops every painter first and drops the picture they made, so
// no painter thread reads a freed frame.
TEST(GIFImageDraw, ClearLoadAndAssignStopThePaintersFirst) {
  TGIFImage source;
  MakeAnimation(source, 2, 1, 0);
  TMemoryByteStream saved;
  source.SaveToStream(saved);
  const std::vector<std::function<void(TGIFImage&)>> replacements = {
      [](TGIFImage& image) { image.Clear(); },
      [&](TGIFImage& image) {
        TMemoryByteStream bytes(saved.Bytes());
        image.LoadFromStream(bytes);
      },
      [&](TGIFImage& image) { image.Assign(&source); },
  };
  for (size_t i = 0; i < replacements.size(); ++i) {
    SCOPED_TRACE(i);
    TGIFImage image;
    MakeAnimation(image, 3, 1, 0);  // endless
    image.SetAnimationSpeed(1000);
    image.SetDrawOptions({goAsync, goAnimate, goLoop});
    TestCanvas canvas(4, 2, Under);
    image.Draw(canvas, Place);
    ASSERT_TRUE(image.HasBitmap());
    Recorder r;
    ASSERT_NE(image.Paint(r.Draw(), {goAsync, goAnimate, goLoop}), nullptr);
    ASSERT_TRUE(WaitForDraws(r, 2));
    replacements[i](image);
    EXPECT_TRUE(image.Painters().Items.empty());
    EXPECT_EQ(image.DrawPainter(), nullptr);
    EXPECT_FALSE(image.HasBitmap());
    const int draws = r.Draws;
    ServeFor(30ms);
    EXPECT_EQ(r.Draws, draws);
  }
}

}  // namespace
}  // namespace qv
