// The screen recorder: its states and events, the start checks, the time limit across
// pauses, delays that add up to the time recorded, duplicates merged, failures reported,
// and random pause, resume, stop and abort with real clocks and threads.
#include "recording/engine/screen_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "recording/engine/gif_frame_encoder.h"
#include "recording/engine/recorder_misc.h"
#include "recording/gif/bmp_reader.h"
#include "tests/native/recording/engine/engine_test_support.h"
#include "tests/native/recording/engine/pipeline_test_support.h"
#include "tests/support/error_of.h"
#include "tests/support/fake_clock_gen.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::ErrorOf;
using test::TDeadlockGuard;
using test::TFakeClocks;
using test::TFakeScreenGrabber;
using test::TRecordingEncoder;

constexpr int kFPS = 20;

// A recorder with a fake screen, the optimizer and a GIF encoder; clocks and the counter
// are fakes unless a test asks for real ones.
struct TRig {
  explicit TRig(bool fakeClocks = true, TEncoderStartTime start = estRealTime) {
    Grabber.ClientArea().SetBounds(10, 20, 8, 6);
    Grabber.OutputSize().SetSize(8, 6);
    Encoder.SetEncoderStartTime(start);
    Optimizer.SetOptimizerMode(omVFR);
    Optimizer.SetEncoder(&Encoder);
    Recorder.SetGrabber(&Grabber);
    Recorder.SetOptimizer(&Optimizer);
    Recorder.SetFramePerSecond(kFPS);
    Recorder.SetRecordTime(12000);
    Recorder.FrameOutputParameters().SaveKind = fskToMemory;
    Recorder.UseFPSCalculation = false;
    if (fakeClocks) {
      Recorder.ClockFactory = [this] { return Clocks.Make(); };
      Recorder.PerformanceCounter = [this] { return Counter.load(); };
    }
    const auto log = [this](char c) { return [this, c](TObject*) { Events += c; }; };
    Recorder.OnBegin = log('B');
    Recorder.OnPaused = log('P');
    Recorder.OnResume = log('R');
    Recorder.OnCaptured = log('C');
    Recorder.OnAborted = log('A');
    Recorder.OnError = [this](TRecorderModuleType, const TRecorderErrorDetail& d,
                              const std::string& message) {
      std::lock_guard lock(ErrorLock);
      Errors.push_back(d.MethodName + ": " + message);
    };
  }
  void AdvanceMs(int64_t ms) { Counter += ms * TPerformanceCalculator::Frequency() / 1000; }
  // One frame tick of the fake frame clock; false when it is off.
  bool Frame() {
    test::TFakeClockGen* clock = Clocks.Find(kFPS);
    return clock && clock->Tick();
  }
  std::vector<std::string> ErrorList() {
    std::lock_guard lock(ErrorLock);
    return Errors;
  }

  TFakeClocks Clocks;
  std::atomic<int64_t> Counter{1'000'000'000};
  TFakeScreenGrabber Grabber;
  TGIFEncoder Encoder;
  TOptimizer Optimizer;
  TScreenRecorder Recorder;
  std::string Events;
  std::mutex ErrorLock;
  std::vector<std::string> Errors;
};

TEST(TScreenRecorder, StatesAndEventsFollowTheOperations) {
  TDeadlockGuard guard;
  struct TStep {
    char Op;  // s start, i start without limit, p pause, r resume, t stop, a abort
    TRecordState State;
    const char* Events;
  };
  const std::vector<std::vector<TStep>> sequences = {
      {{'s', rsRunning, "B"},
       {'p', rsPaused, "P"},
       {'p', rsPaused, ""},
       {'r', rsRunning, "R"},
       {'r', rsRunning, ""},
       {'t', rsFinished, "C"},
       {'t', rsFinished, ""},
       {'p', rsFinished, ""},
       {'s', rsRunning, "B"},
       {'a', rsAborted, "A"},
       {'a', rsAborted, ""},
       {'r', rsAborted, ""},
       {'i', rsRunning, "B"},
       {'p', rsPaused, "P"},
       {'t', rsFinished, "C"}},
      {{'t', rsNone, ""},
       {'a', rsNone, ""},
       {'r', rsNone, ""},
       {'i', rsRunning, "B"},
       {'p', rsPaused, "P"},
       {'a', rsAborted, "A"},
       {'s', rsRunning, "B"},
       {'t', rsFinished, "C"}},
  };
  for (const auto& steps : sequences) {
    TRig rig;
    for (const TStep& step : steps) {
      SCOPED_TRACE(std::string("op ") + step.Op);
      rig.Events.clear();
      switch (step.Op) {
        case 's':
          rig.Recorder.CaptureScreen();
          break;
        case 'i':
          rig.Recorder.CaptureScreenInfinite();
          break;
        case 'p':
          rig.Recorder.PauseCapture();
          break;
        case 'r':
          rig.Recorder.ResumeCapture();
          break;
        case 't':
          rig.Recorder.StopCapture();
          break;
        case 'a':
          rig.Recorder.AbortCapture();
          break;
      }
      EXPECT_EQ(rig.Recorder.RecordState(), step.State);
      EXPECT_EQ(rig.Events, step.Events);
      // Frames are grabbed only while running.
      EXPECT_EQ(rig.Frame(), step.State == rsRunning);
    }
    EXPECT_TRUE(rig.ErrorList().empty());
  }
}

TEST(TScreenRecorder, StartChecksAndTheRecordTimeRange) {
  TDeadlockGuard guard;
  for (const auto& [set, read] : std::vector<std::pair<int, int>>{{500, 12000},
                                                                  {0, 12000},
                                                                  {12001, 12000},
                                                                  {15000, 12000},
                                                                  {1000, 1000},
                                                                  {12000, 12000}}) {
    TScreenRecorder recorder;
    recorder.SetRecordTime(set);
    EXPECT_EQ(recorder.RecordTime(), read) << set;
  }
  {
    TScreenRecorder recorder;
    EXPECT_EQ(ErrorOf([&] { recorder.CaptureScreen(); }),
              "Recorder not starting, because Grabber not assigned");
    TFakeScreenGrabber grabber;
    recorder.SetGrabber(&grabber);
    EXPECT_EQ(ErrorOf([&] { recorder.CaptureScreen(); }),
              "Recorder not starting, because Optimizer not assigned");
    recorder.SetGrabber(nullptr);
  }
  {
    // Frames to disk without a folder would be written to the root of the drive.
    TRig rig;
    rig.Recorder.FrameOutputParameters().SaveKind = fskToDisk;
    for (auto start : {&TScreenRecorder::CaptureScreen, &TScreenRecorder::CaptureScreenInfinite})
      EXPECT_EQ(ErrorOf([&] { (rig.Recorder.*start)(); }),
                "Recorder not starting, because frames folder not assigned");
    EXPECT_EQ(rig.Recorder.RecordState(), rsNone);
    EXPECT_EQ(rig.Events, "");
  }
  TRig rig;
  rig.Recorder.SetFramePerSecond(0);
  EXPECT_EQ(ErrorOf([&] { rig.Recorder.CaptureScreen(); }), "FPS Timer not initialize");
  EXPECT_EQ(rig.Recorder.RecordState(), rsNone);
  rig.Recorder.SetFramePerSecond(kFPS);
  rig.Recorder.CaptureScreen();
  for (auto start : {&TScreenRecorder::CaptureScreen, &TScreenRecorder::CaptureScreenInfinite}) {
    EXPECT_EQ(ErrorOf([&] { (rig.Recorder.*start)(); }),
              "Recorder not starting, because operation state is running");
    rig.Recorder.PauseCapture();
  }
  EXPECT_EQ(rig.Recorder.RecordState(), rsPaused);
  rig.Recorder.StopCapture();
  EXPECT_EQ(rig.Events, "BPC");
}

// A grabber, optimizer or encoder let go, by the writers or with the recorder, reports to
// no one: the recorder's manager may be gone.
TEST(TScreenRecorder, ComponentsLetGoNoLongerReportToTheRecorder) {
  TDeadlockGuard guard;
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    TFakeScreenGrabber grabber;
    grabber.ClientArea().SetBounds(0, 0, 8, 6);
    grabber.OutputSize().SetSize(8, 6);
    TGIFEncoder encoder;
    TOptimizer optimizer;
    optimizer.SetEncoder(&encoder);
    auto recorder = std::make_unique<TScreenRecorder>();
    recorder->SetGrabber(&grabber);
    recorder->SetOptimizer(&optimizer);
    recorder->SetFramePerSecond(kFPS);
    recorder->FrameOutputParameters().SaveKind = fskToMemory;
    recorder->UseFPSCalculation = false;
    int errors = 0;
    recorder->OnError = [&](TRecorderModuleType, const TRecorderErrorDetail&, const std::string&) {
      ++errors;
    };
    recorder->CaptureScreenInfinite();
    recorder->StopCapture();
    ASSERT_NE(grabber.ErrorManager(), nullptr) << "handed over at the start";
    ASSERT_NE(encoder.ErrorManager(), nullptr);
    if (way == 0) {
      recorder->SetGrabber(nullptr);
      recorder->SetOptimizer(nullptr);
    } else if (way == 1) {
      TFakeScreenGrabber other;
      TOptimizer otherOptimizer;
      recorder->SetGrabber(&other);
      recorder->SetOptimizer(&otherOptimizer);
      EXPECT_EQ(grabber.ErrorManager(), nullptr);
      recorder->SetGrabber(nullptr);
      recorder->SetOptimizer(nullptr);
    } else {
      recorder.reset();
    }
    for (TErrorManagerSupportBase* c :
         std::initializer_list<TErrorManagerSupportBase*>{&grabber, &optimizer, &encoder}) {
      EXPECT_EQ(c->ErrorManager(), nullptr) << c->ClassName();
      c->BroadcastError(std::runtime_error("late"), TRecorderException::Create, "Late", typeid(*c),
                        resUnknown);
    }
    EXPECT_EQ(errors, 0);
  }
}

// An encoder that takes its time over a frame's pixels, as a real one does.
class TSlowReader : public TCustomEncoder {
 public:
  using TCustomEncoder::TCustomEncoder;
  ~TSlowReader() override {
    AbortEncoder();
    WaitForWorkingThread(InfiniteTimeout);
    JoinThreads();
  }
  std::atomic<int> Reading{0};
  std::atomic<uint64_t> Sum{0};

 protected:
  bool EncodeFrame(PFrameStream frame) override {
    const TFrameBitmap* bitmap = frame && frame->FrameBitmap ? frame->FrameBitmap.get() : nullptr;
    if (!bitmap) return false;
    ++Reading;
    std::this_thread::sleep_for(150ms);
    uint64_t sum = 0;
    for (ptrdiff_t i = 0; i < bitmap->Stride() * bitmap->Height(); ++i) sum += bitmap->Bits()[i];
    Sum += sum;
    return true;
  }
  void CurrentWorkingIndex(int) override {}
};

// An abort while a real-time encoder still reads a frame (its optimizer already ended, so no
// finaliser reached it) frees nothing before the encoder has let go.
TEST(TScreenRecorder, AnAbortFreesNoFrameARunningEncoderReads) {
  TDeadlockGuard guard;
  TFakeClocks clocks;
  TFakeScreenGrabber grabber;
  grabber.ClientArea().SetBounds(0, 0, 64, 48);
  grabber.OutputSize().SetSize(64, 48);
  TSlowReader encoder;
  TOptimizer optimizer;
  optimizer.SetEncoder(&encoder);
  // On the heap: ThreadSanitizer would take its locks for those of a later test's
  // recorder at the same stack address (std::mutex tells it of no end).
  const auto owned = std::make_unique<TScreenRecorder>();
  TScreenRecorder& recorder = *owned;
  recorder.ClockFactory = [&] { return clocks.Make(); };
  recorder.SetGrabber(&grabber);
  recorder.SetOptimizer(&optimizer);
  recorder.SetFramePerSecond(kFPS);
  recorder.FrameOutputParameters().SaveKind = fskToMemory;
  recorder.UseFPSCalculation = false;
  std::string events;
  recorder.OnAborted = [&](TObject*) { events += 'A'; };
  recorder.CaptureScreenInfinite();
  for (uint32_t color : {1u, 2u, 3u}) {
    grabber.Color = color;
    ASSERT_TRUE(clocks.Find(kFPS)->Tick());
  }
  ASSERT_TRUE(MainThread().WaitServing([&] { return encoder.Reading.load() > 0; }, 5000ms));
  optimizer.Stop(true);
  recorder.AbortCapture();
  EXPECT_EQ(events, "A");
  EXPECT_FALSE(encoder.IsRunning());
  EXPECT_EQ(recorder.readcount(), 0);
  EXPECT_GT(encoder.Sum.load(), 0u);
}

// A grabber that counts the bitmaps it is given that still show a picture: a fresh one is
// all zeros, and every picture of this screen has alpha 255.
class TNotingGrabber : public TFakeScreenGrabber {
 public:
  std::atomic<int> Reused{0};

 protected:
  void CopyScreen(int left, int top, TFrameBitmap& target, bool cursor) override {
    if (reinterpret_cast<const uint32_t*>(target.ScanLine(0))[0] != 0) ++Reused;
    TFakeScreenGrabber::CopyScreen(left, top, target, cursor);
  }
};

// A fresh full-HD bitmap per frame cost a page fault per 4 KB, a third of a frame's time:
// the grab fills bitmaps that the disk task has written out, in a pool that goes at the stop.
TEST(TScreenRecorder, FramesReuseTheBitmapsTheDiskTaskHasWritten) {
  TDeadlockGuard guard;
  test::TTempFolder folder;
  TFakeClocks clocks;
  TNotingGrabber grabber;
  constexpr int kWidth = 64, kHeight = 48;
  grabber.ClientArea().SetBounds(0, 0, kWidth, kHeight);
  grabber.OutputSize().SetSize(kWidth, kHeight);
  TRecordingEncoder encoder;
  encoder.SetEncoderStartTime(estSignal);
  TOptimizer optimizer;
  optimizer.SetEncoder(&encoder);  // omCFR: each frame goes to the disk task at once
  // On the heap: ThreadSanitizer would take its locks for those of a later test's
  // recorder at the same stack address (std::mutex tells it of no end).
  const auto owned = std::make_unique<TScreenRecorder>();
  TScreenRecorder& recorder = *owned;
  recorder.ClockFactory = [&] { return clocks.Make(); };
  recorder.SetGrabber(&grabber);
  recorder.SetOptimizer(&optimizer);
  recorder.SetFramePerSecond(kFPS);
  recorder.UseFPSCalculation = false;
  recorder.FrameOutputParameters().SaveKind = fskToDisk;
  recorder.FrameOutputParameters().SaveFolderPath = folder.File("");
  recorder.CaptureScreenInfinite();
  constexpr int kFrames = 12;
  const auto colorOf = [](int frame) { return 0xFF000000u | static_cast<uint32_t>(frame) << 4; };
  for (int i = 0; i < kFrames; ++i) {
    grabber.Color = colorOf(i);
    ASSERT_TRUE(clocks.Find(kFPS)->Tick());
    ASSERT_TRUE(test::WaitUntil([&] {
      const PFrameStream frame = recorder.Frames().Get(i);
      return frame && frame->IsSavedToDisk();
    }));
  }
  recorder.StopCapture();
  // Only the first grab takes a new bitmap: each tick came after the frame before was written.
  EXPECT_EQ(grabber.Reused.load(), kFrames - 1);
  // Each frame file holds its own frame's picture, not a later one's that reused its bitmap.
  for (int i = 0; i < kFrames; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const TGIFBitmap file = ReadBMP(recorder.Frames().Get(i)->FileName());
    ASSERT_EQ(file.Width(), kWidth);
    ASSERT_EQ(file.Height(), kHeight);
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t shown = reinterpret_cast<const uint32_t*>(file.ScanLine(y))[x];
        wrong += shown != (colorOf(i) ^ static_cast<uint32_t>(x * 7 + y * 13) % 2);
      }
    EXPECT_EQ(wrong, 0);
  }
}

// The time limit is what remains of the record time after each segment; a segment that
// used up what remained leaves nothing, and the resume ends the recording.
TEST(TScreenRecorder, TheTimeLimitHoldsAcrossPauses) {
  TDeadlockGuard guard;
  TRig rig;
  rig.Recorder.SetRecordTime(4000);
  std::vector<uint32_t> progress;
  rig.Recorder.OnTimeProgress = [&](TObject*, uint32_t ms) { progress.push_back(ms); };
  rig.Recorder.CaptureScreen();
  EXPECT_EQ(rig.Recorder.RemainingRecordTime(), 4000);
  rig.AdvanceMs(1500);
  rig.Recorder.PauseCapture();
  rig.AdvanceMs(60000);  // the pause is not counted
  rig.Recorder.ResumeCapture();
  EXPECT_EQ(rig.Recorder.RemainingRecordTime(), 2500);
  rig.AdvanceMs(1000);
  ASSERT_NE(rig.Clocks.Find(1), nullptr);
  rig.Clocks.Find(1)->Tick();  // the elapsed-time clock
  EXPECT_EQ(progress, std::vector<uint32_t>{2500});
  rig.AdvanceMs(1600);  // past what remained, e.g. pause pressed as the time ran out
  rig.Recorder.PauseCapture();
  EXPECT_EQ(rig.Recorder.RecordState(), rsPaused);
  rig.Recorder.ResumeCapture();
  EXPECT_EQ(rig.Recorder.RecordState(), rsFinished);
  EXPECT_EQ(rig.Recorder.RemainingRecordTime(), 0);
  EXPECT_EQ(rig.Events, "BPRPC");
}

TEST(TScreenRecorder, TheTimeLimitEndsARealRecording) {
  TDeadlockGuard guard;
  TRig rig(false);
  rig.Recorder.SetRecordTime(1000);
  using TClock = std::chrono::steady_clock;
  const auto ms = [](TClock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  };
  const TClock::time_point beforeStart = TClock::now();
  rig.Recorder.CaptureScreen();
  const TClock::time_point afterStart = TClock::now();
  std::this_thread::sleep_for(300ms);
  const TClock::time_point beforePause = TClock::now();
  rig.Recorder.PauseCapture();
  const TClock::time_point afterPause = TClock::now();
  std::this_thread::sleep_for(400ms);
  rig.Recorder.ResumeCapture();
  // What remains is the limit less the first segment, which lay within the calls around it
  // however late a loaded machine ran them; the pause is not counted.
  EXPECT_GE(rig.Recorder.RemainingRecordTime(), 1000 - ms(afterPause - beforeStart) - 1);
  EXPECT_LE(rig.Recorder.RemainingRecordTime(), 1000 - ms(beforePause - afterStart) + 1);
  ASSERT_TRUE(
      MainThread().WaitServing([&] { return rig.Recorder.RecordState() == rsFinished; }, 5000ms));
  EXPECT_GE(ms(TClock::now() - beforeStart), 1400);  // 1000 ms recorded plus the 400 ms pause
  EXPECT_EQ(rig.Events, "BPRC");
}

TEST(TScreenRecorder, DuplicatesAreMergedAndDelaysAddUpToTheTimeRecorded) {
  TDeadlockGuard guard;
  {  // fake ticks: A A A B B C
    TRig rig;
    rig.Recorder.CaptureScreenInfinite();
    for (uint32_t color : {1u, 1u, 1u, 2u, 2u, 3u}) {
      rig.Grabber.Color = color;
      ASSERT_TRUE(rig.Frame());
      std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kFPS));  // measured delays
    }
    rig.Recorder.StopCapture();
    EXPECT_EQ(rig.Encoder.GIFObj().Images().Count(), 3);
    EXPECT_EQ(rig.Optimizer.DroppedFramesCount(), 3);
    EXPECT_EQ(rig.Recorder.readcount(), 0);  // real-time encoding: released at the stop
  }
  // Real clock at 20 fps over about 1.5 s, with a pause: the kept frames' delays add up
  // to the time recorded, the pause left out.
  // On a loaded machine a call or a tick can come late, so the time recorded is known only
  // between two bounds: at most the calls' outer span, at least the span of the grabs.
  TRig rig(false, estSignal);
  using TClock = std::chrono::steady_clock;
  std::mutex grabLock;
  std::vector<TClock::time_point> grabs;
  rig.Grabber.OnCopy = [&] {
    std::lock_guard lock(grabLock);
    grabs.push_back(TClock::now());
  };
  struct TCall {
    TClock::time_point Before, After;
  };
  const auto timed = [](auto&& call) {
    TCall t{TClock::now(), {}};
    call();
    t.After = TClock::now();
    return t;
  };
  const TCall start = timed([&] { rig.Recorder.CaptureScreenInfinite(); });
  std::this_thread::sleep_for(700ms);
  rig.Grabber.Color = 7;
  std::this_thread::sleep_for(100ms);
  const TCall pause = timed([&] { rig.Recorder.PauseCapture(); });
  std::this_thread::sleep_for(300ms);
  const TCall resume = timed([&] { rig.Recorder.ResumeCapture(); });
  std::this_thread::sleep_for(700ms);
  const TCall stop = timed([&] { rig.Recorder.StopCapture(); });
  const auto ms = [](TClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  // A segment's first frame gets one frame's time, every later one the time since the grab
  // before it, read just after its own grab: so a segment counts at least from its second
  // grab (its first reading came before it) to its last one.
  constexpr double kFirstDelay = 1000.0 / kFPS;
  const double longest = ms((pause.After - start.Before) + (stop.After - resume.Before));
  double grabbed = 0;
  {
    std::lock_guard lock(grabLock);
    for (const bool first : {true, false}) {
      std::vector<TClock::time_point> segment;
      for (const TClock::time_point t : grabs)
        if ((t < resume.Before) == first) segment.push_back(t);
      ASSERT_FALSE(segment.empty());
      grabbed += kFirstDelay + (segment.size() > 1 ? ms(segment.back() - segment[1]) : 0);
    }
  }
  constexpr double kClockGrain = 2;
  EXPECT_GE(rig.Recorder.totaldelay(), grabbed - kClockGrain);
  EXPECT_LE(rig.Recorder.totaldelay(), longest + 2 * kFirstDelay + kClockGrain);
  // Two pictures only: everything between merged.
  EXPECT_EQ(rig.Encoder.GetTaskCount(), 2);
  ASSERT_TRUE(rig.Encoder.SendStarterSignal());
  rig.Encoder.WaitForWorkingThread(InfiniteTimeout);
  EXPECT_TRUE(test::WaitUntil([&] { return rig.Recorder.readcount() == 0; }));
  EXPECT_EQ(rig.Encoder.GIFObj().Images().Count(), 2);
}

// Failures of any stage reach OnError; a start that fails half-way is aborted.
TEST(TScreenRecorder, FailuresReachOnErrorAndAFailedStartAborts) {
  TDeadlockGuard guard;
  {
    TRig rig;
    rig.Recorder.UseFPSCalculation = true;
    rig.Clocks.FailAt = 3;  // the FPS clock, made after the tasks started
    rig.Recorder.CaptureScreen();
    EXPECT_EQ(rig.Recorder.RecordState(), rsAborted);
    EXPECT_EQ(rig.Events, "A");
    EXPECT_EQ(rig.ErrorList(), std::vector<std::string>{"BeginCapture: no clock"});
    EXPECT_EQ(rig.Clocks.Count(), 0u);
    rig.Clocks.FailAt = 0;
    rig.Recorder.CaptureScreen();  // and the next start works
    EXPECT_EQ(rig.Recorder.RecordState(), rsRunning);
    rig.Recorder.StopCapture();
  }
  {
    TRig rig;
    rig.Recorder.FrameOutputParameters().SaveKind = fskToDisk;
    rig.Recorder.FrameOutputParameters().SaveFolderPath = "/nonexistent/folder/for/frames";
    rig.Grabber.Fail = true;
    rig.Recorder.CaptureScreenInfinite();
    for (int i = 0; i < 3; ++i) {
      rig.Frame();  // one report for a run of failed grabs that lasted
      rig.AdvanceMs(600);
    }
    rig.Grabber.Fail = false;
    rig.Frame();
    rig.Recorder.StopCapture();
    const auto errors = rig.ErrorList();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Grab: Screen cannot be read");
    EXPECT_EQ(errors[1].rfind("FramesToDiskTaskErrorProc: Cannot create file", 0), 0u) << errors[1];
  }
}

// A stop waits for the optimizer and the encoder; meanwhile the time limit, an error report
// or a worker's synchronised call may ask for another stop, pause or abort. The recording
// ends once, as the first request said.
TEST(TScreenRecorder, AStopCoincidingWithTheTimeLimitOrAnotherRequestEndsItOnce) {
  TDeadlockGuard guard;
  {
    SCOPED_TRACE("the time limit ran out as the user stopped");
    TRig rig;
    rig.Recorder.SetRecordTime(1000);
    rig.Recorder.CaptureScreen();
    rig.Frame();
    std::this_thread::sleep_for(1300ms);  // the time-out is queued, not yet served
    rig.Recorder.StopCapture();
    EXPECT_EQ(rig.Events, "BC");
    MainThread().ProcessPending();
    EXPECT_EQ(rig.Events, "BC");
  }
  {
    SCOPED_TRACE("an error report queued an abort");
    TRig rig;
    rig.Recorder.CaptureScreenInfinite();
    rig.Frame();
    MainThread().Queue(&rig, [&rig] { rig.Recorder.AbortCapture(); });
    rig.Recorder.StopCapture();
    EXPECT_EQ(rig.Events, "BC");
    MainThread().ProcessPending();
    EXPECT_EQ(rig.Events, "BC");
    EXPECT_EQ(rig.Recorder.RecordState(), rsFinished);
  }
  {
    SCOPED_TRACE("the encoder's start, served inside the stop, asks for more");
    TRig rig;
    rig.Encoder.OnStarted = [&rig](TObject*) {
      rig.Recorder.AbortCapture();
      rig.Recorder.PauseCapture();
      rig.Recorder.StopCapture();
    };
    rig.Recorder.CaptureScreenInfinite();
    rig.Frame();
    rig.Recorder.StopCapture();
    EXPECT_EQ(rig.Events, "BC");
    EXPECT_EQ(rig.Recorder.RecordState(), rsFinished);
  }
  MainThread().ProcessPending();
}

// A grab that fails for a moment (a secure desktop, an elevation prompt) leaves its tick
// without a frame and the recording goes on; a screen unreadable for a second is reported,
// once, and that report is what ends the recording in the capture screen.
TEST(TScreenRecorder, AShortRunOfFailedGrabsKeepsRecordingAndALastingOneIsReportedOnce) {
  TDeadlockGuard guard;
  TRig rig;
  rig.Recorder.CaptureScreenInfinite();
  const auto ticks = [&rig](int count) {
    for (int i = 0; i < count; ++i) {
      rig.AdvanceMs(50);
      rig.Frame();
    }
  };
  rig.Grabber.Color = 0xFF000010;
  ticks(1);
  rig.Grabber.Fail = true;
  ticks(19);  // 950 ms
  rig.Grabber.Fail = false;
  rig.Grabber.Color = 0xFF000020;
  ticks(1);
  rig.Grabber.Fail = true;
  ticks(19);  // a new run: it counts from its own start
  EXPECT_EQ(rig.Recorder.FailedGrabCount(), 38);
  EXPECT_TRUE(rig.ErrorList().empty()) << rig.ErrorList().front();
  EXPECT_EQ(rig.Recorder.RecordState(), rsRunning);
  EXPECT_EQ(rig.Recorder.readcount(), 2) << "a failed tick adds no frame";
  ticks(30);
  EXPECT_EQ(rig.ErrorList(), std::vector<std::string>{"Grab: Screen cannot be read"});
  rig.Recorder.StopCapture();
  EXPECT_EQ(rig.Events, "BC");
}

// A recorder destroyed in the middle of a recording stops everything that uses its frames
// before it frees them.
TEST(TScreenRecorder, DestroyedWhileRecordingToDisk) {
  TDeadlockGuard guard;
  test::TTempFolder folder;
  for (TEncoderStartTime start : {estRealTime, estSignal}) {
    auto rig = std::make_unique<TRig>(false, start);
    rig->Recorder.SetFramePerSecond(100);
    rig->Recorder.FrameOutputParameters().SaveKind = fskToDisk;
    rig->Recorder.FrameOutputParameters().SaveFolderPath = folder.File("");
    rig->Recorder.CaptureScreenInfinite();
    for (int i = 0; i < 10; ++i) {
      rig->Grabber.Color = i;
      std::this_thread::sleep_for(15ms);
    }
    rig.reset();
  }
}

// Random operations at random moments, with real clocks, both encoder start modes, frames
// in memory and on disk: no deadlock, no state outside the table, and every stopped
// recording encodes to a GIF that plays as long as the frames the optimizer kept.
TEST(TScreenRecorder, RandomPauseResumeStopAndAbort) {
  TDeadlockGuard guard(std::chrono::seconds(120));
  test::TTempFolder folder;
  std::mt19937 random(20261216);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    TRig rig(false, round % 2 ? estSignal : estRealTime);
    rig.Recorder.SetFramePerSecond(100);
    rig.Recorder.UseFPSCalculation = round % 3 == 0;
    if (round % 4 >= 2) {
      rig.Recorder.FrameOutputParameters().SaveKind = fskToDisk;
      rig.Recorder.FrameOutputParameters().SaveFolderPath = folder.File("");
    }
    std::atomic<bool> painting{true};
    std::thread painter([&] {
      std::mt19937 r(round);
      while (painting) {
        rig.Grabber.Color = r() % 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(r() % 15));
      }
    });
    for (int op = 0; op < 25; ++op) {
      switch (random() % 6) {
        case 0:
          rig.Recorder.PauseCapture();
          break;
        case 1:
          rig.Recorder.ResumeCapture();
          break;
        case 2:
          rig.Recorder.StopCapture();
          break;
        case 3:
          rig.Recorder.AbortCapture();
          break;
        default:
          if (rig.Recorder.RecordState() != rsRunning && rig.Recorder.RecordState() != rsPaused) {
            if (rig.Encoder.IsRunning() || rig.Recorder.readcount() > 0) break;
            rig.Recorder.CaptureScreenInfinite();
          }
      }
      const TRecordState state = rig.Recorder.RecordState();
      ASSERT_TRUE(state == rsNone || state == rsRunning || state == rsPaused ||
                  state == rsFinished || state == rsAborted);
      if (state == rsFinished && rig.Encoder.EncoderStartTime() == estSignal &&
          rig.Recorder.readcount() > 0 && !rig.Encoder.IsRunning()) {
        const int kept = rig.Encoder.GetTaskCount();
        ASSERT_TRUE(rig.Encoder.SendStarterSignal());
        rig.Encoder.WaitForWorkingThread(InfiniteTimeout);
        // Frames too short to play (10 ms at 100 fps) go into the frame before: the GIF
        // plays as long as the kept frames were recorded.
        TGIFImage& gif = rig.Encoder.GIFObj();
        EXPECT_LE(gif.Images().Count(), kept);
        EXPECT_GE(gif.Images().Count(), std::min(kept, 1));
        int hundredths = 0;
        for (int i = 0; i < gif.Images().Count(); ++i) {
          TGIFExtensionList& extensions = gif.Images().GetImage(i)->Extensions();
          for (int e = 0; e < extensions.Count(); ++e)
            if (auto* c = dynamic_cast<TGIFGraphicControlExtension*>(extensions.GetExtension(e)))
              hundredths += c->Delay();
        }
        EXPECT_NEAR(hundredths * 10, rig.Recorder.totaldelay(), 20);
        ASSERT_TRUE(test::WaitUntil([&] { return rig.Recorder.readcount() == 0; }));
      }
      MainThread().WaitServing([] { return false; }, std::chrono::milliseconds(random() % 40));
    }
    rig.Recorder.AbortCapture();
    painting = false;
    painter.join();
    EXPECT_TRUE(rig.ErrorList().empty());
  }
}

}  // namespace
}  // namespace qv
