// Playing animations: the order of the callbacks, loop counts, delays and speed, jumps made by
// a callback, errors reaching the caller, and the threaded painter started, paused, resumed,
// sped up and stopped (this file also runs under ThreadSanitizer).
#include "recording/gif/gif_painter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace
}  // namespace qv
