// The duplication grabber and the library loader under Wine. A test library of ours serves
// known pictures through the library's exports; the real library is loaded too, and since
// Wine cannot duplicate the desktop the recording falls back to GDI.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/platform_helper_win.h"
#include "recording/engine/dda_screen_grabber_win.h"
#include "recording/engine/dxgcapture_loader_win.h"
#include "recording/engine/gdi_screen_grabber_win.h"
#include "tests/support/cursor_ground_win.h"
#include "tests/win/recording/engine/bin_file_win.h"

namespace qv {
namespace {

using test::BinFile;

// Initialises the helper before asking it, so callers need not mind that order.
bool ReportsWindows8OrGreater() {
  InitPlatformHelper();
  return TPlatformHelper::IsWindows8OrGreater();
}

// The test library's own controls.
struct TFakeLibrary {
  // Null until SetUp has resolved them, which needs the library to be loaded.
  void (*Reset)(int32_t, int32_t);
  void (*NewPicture)(uint32_t, int32_t);
  void (*SetSource)(int32_t);
  void (*FailWith)(int32_t);
  void (*LastRequest)(int32_t*);
  // The library fills this through a plain int32_t pointer to Kind, so the seven fields must keep
  // their type and order. Kind is 1 for a request of the whole monitor and 2 for a rectangle.
  struct TRequest {
    int32_t Kind, Left, Top, Right, Bottom, Calls, SourceCalls;
  };
  TRequest Last() const {
    TRequest r;
    LastRequest(&r.Kind);
    return r;
  }
};

// Only looks in a library that is already loaded and takes no reference to it. The result goes out
// through proc because ASSERT_NE needs a function that returns void.
template <class T>
void Resolve(T& proc, const char* name) {
  proc = reinterpret_cast<T>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"fake_dxgcapture.dll"), name)));
  ASSERT_NE(proc, nullptr) << name;
}

// Each pixel tells where it came from: red is the seed, green is y and blue is x, so Pattern(3, 8,
// 4) is 0xFF030408. A shifted or flipped picture shows at once.
uint32_t Pattern(uint32_t seed, int x, int y) {
  return 0xFF000000u | (seed & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t(x & 0xFF);
}
// Holds for 32-bit frames only, where a row can be read as one uint32_t per pixel.
uint32_t PixelAt(const TFrameBitmap& frame, int x, int y) {
  return reinterpret_cast<const uint32_t*>(frame.ScanLine(y))[x];
}

// Gives each test a freshly loaded library with a 64 x 48 monitor and a grabber initialised on it.
// Reset comes before the grabber is built, so that the size is known and the request counter
// starts at 0.
class TDDAGrabberWithTestLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ReportsWindows8OrGreater()) << "the prefix must tell this program Windows 10";
    ASSERT_TRUE(LoadDXGCapture(BinFile(L"fake_dxgcapture.dll")));
    Resolve(Fake.Reset, "fake_reset");
    Resolve(Fake.NewPicture, "fake_new_picture");
    Resolve(Fake.SetSource, "fake_set_source");
    Resolve(Fake.FailWith, "fake_fail_with");
    Resolve(Fake.LastRequest, "fake_last_request");
    Fake.Reset(kWidth, kHeight);
    Grabber = std::make_unique<TDDAScreenGrabber>();
    Grabber->InitializeDDA();
  }
  void TearDown() override {
    // The grabber goes while the library is still loaded, so that anything it releases through the
    // exports can still be called.
    Grabber.reset();
    UnloadDXGCapture();
  }
  // The area is given in monitor coordinates. Together with the output size it decides which of
  // the two requests the grabber makes.
  void Select(int left, int top, int width, int height, int outWidth, int outHeight) {
    Grabber->ClientArea().SetBounds(left, top, width, height);
    Grabber->OutputSize().SetSize(outWidth, outHeight);
  }

  static constexpr int kWidth = 64, kHeight = 48;
  TFakeLibrary Fake{};
  std::unique_ptr<TDDAScreenGrabber> Grabber;
};

TEST_F(TDDAGrabberWithTestLibrary, WholeMonitorIsWrittenUprightIntoTheFrameAndReusedOnCode4) {
  Select(0, 0, kWidth, kHeight, kWidth, kHeight);
  // A step without a new picture expects the seed before it, so the frames show 7, 7, 7, 9, 9.
  struct TStep {
    bool NewPicture;
    uint32_t Seed;  // delivered, or expected again
  } steps[] = {{true, 7}, {false, 7}, {false, 7}, {true, 9}, {false, 9}};
  int calls = 0;
  for (const TStep& s : steps) {
    if (s.NewPicture) Fake.NewPicture(s.Seed, 0);
    // A new bitmap at each step, so a repeated picture can only come from the grabber's kept copy
    // and not from what the bitmap held.
    TFrameBitmap frame(kWidth, kHeight, 32);
    ASSERT_EQ(Grabber->Grab(&frame), &frame);
    const auto last = Fake.Last();
    EXPECT_EQ(last.Kind, 1) << "the whole monitor takes fill_frame_bytes";
    EXPECT_EQ(last.Calls, ++calls) << "one request per grab";
    // Points from the top and the bottom row catch a picture written upside down: (0, 0) would
    // then have green 47 instead of 0.
    for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {5, kHeight - 1}, {33, 20}})
      ASSERT_EQ(PixelAt(frame, x, y), Pattern(s.Seed, x, y)) << s.Seed << " at " << x << "," << y;
  }
}

// Before the first picture has come a frame is black, as the kept copy is, also when the
// bitmap still shows an earlier frame (the recorder reuses its bitmaps).
TEST_F(TDDAGrabberWithTestLibrary, AFrameBeforeTheFirstPictureIsBlackWhateverItHeld) {
  struct TCase {
    const char* Name;
    int Left, Top, Width, Height;
  } cases[] = {{"whole monitor", 0, 0, kWidth, kHeight}, {"part", 8, 4, 40, 30}};
  for (const TCase& c : cases) {
    Fake.Reset(kWidth, kHeight);  // nothing new to give
    // A new grabber has no kept copy, so the second case does not profit from the first.
    Grabber = std::make_unique<TDDAScreenGrabber>();
    Grabber->InitializeDDA();
    Select(c.Left, c.Top, c.Width, c.Height, c.Width, c.Height);
    TFrameBitmap frame(c.Width, c.Height, 32);
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x)
        reinterpret_cast<uint32_t*>(frame.ScanLine(y))[x] = Pattern(5, x, y);
    ASSERT_EQ(Grabber->Grab(&frame), &frame) << c.Name;
    EXPECT_EQ(Fake.Last().Calls, 1) << c.Name;
    // Pattern sets the top byte, so each pixel was non-zero before the grab; now all four bytes
    // must be 0.
    int lit = 0;
    for (int y = 0; y < c.Height; ++y)
      for (int x = 0; x < c.Width; ++x) lit += PixelAt(frame, x, y) != 0;
    EXPECT_EQ(lit, 0) << c.Name << ": the frame kept what it held";
  }
}

TEST_F(TDDAGrabberWithTestLibrary, PartsOfTheMonitorOrOtherOutputSizesTakeTheRectangle) {
  // The whole-monitor request needs an area at (0, 0), of the monitor's size and not scaled. Each
  // row breaks at least one of these.
  struct TCase {
    const char* Name;
    int Left, Top, Width, Height, OutWidth, OutHeight;
  } cases[] = {
      {"part at its own size", 8, 4, 40, 30, 40, 30},
      {"whole monitor, smaller output", 0, 0, kWidth, kHeight, 32, 24},
      {"part, smaller output", 8, 4, 40, 30, 20, 15},
      {"monitor's size, but shifted", 4, 2, kWidth, kHeight, kWidth, kHeight},
  };
  for (const TCase& c : cases) {
    Select(c.Left, c.Top, c.Width, c.Height, c.OutWidth, c.OutHeight);
    Fake.NewPicture(3, 0);
    TFrameBitmap frame(c.OutWidth, c.OutHeight, 32);
    ASSERT_EQ(Grabber->Grab(&frame), &frame) << c.Name;
    const auto last = Fake.Last();
    EXPECT_EQ(last.Kind, 2) << c.Name;
    EXPECT_EQ(last.Left, c.Left) << c.Name;
    EXPECT_EQ(last.Top, c.Top) << c.Name;
    // Right and bottom are exclusive: for the first row 8 + 40 gives 48 and 4 + 30 gives 34.
    EXPECT_EQ(last.Right, c.Left + c.Width) << c.Name;
    EXPECT_EQ(last.Bottom, c.Top + c.Height) << c.Name;
    // Scaled output has no exact pixels to compare. The shifted row is left out as well, since 4 +
    // 64 = 68 reaches past the 64 columns of the monitor.
    if (c.Width == c.OutWidth && c.Left + c.Width <= kWidth) {
      EXPECT_EQ(PixelAt(frame, 0, 0), Pattern(3, c.Left, c.Top)) << c.Name;
      EXPECT_EQ(PixelAt(frame, c.Width - 1, c.Height - 1),
                Pattern(3, c.Left + c.Width - 1, c.Top + c.Height - 1))
          << c.Name;
    }
  }
  // Nothing new: the rectangle's last picture again.
  Select(8, 4, 40, 30, 40, 30);
  Fake.NewPicture(5, 0);
  TFrameBitmap first(40, 30, 32), again(40, 30, 32);
  ASSERT_EQ(Grabber->Grab(&first), &first);
  ASSERT_EQ(Grabber->Grab(&again), &again);
  // Frame pixel (10, 10) of an area that starts at (8, 4) is monitor pixel (18, 14).
  EXPECT_EQ(PixelAt(again, 10, 10), Pattern(5, 18, 14));
}

// The library writes width x height x 4 bytes into what it is given: a frame that is not the
// 32-bit picture it would write never reaches it.
TEST_F(TDDAGrabberWithTestLibrary, AFrameOfAnotherSizeOrFormatNeverReachesTheLibrary) {
  Select(0, 0, kWidth, kHeight, kWidth, kHeight);
  // A picture is waiting, so a null result below comes from the frame and not from a lack of
  // anything to show.
  Fake.NewPicture(1, 0);
  struct TCase {
    const char* Name;
    int Width, Height, Bits;
  } refused[] = {{"narrower", kWidth - 1, kHeight, 32},
                 {"shorter", kWidth, kHeight - 1, 32},
                 {"8 bits", kWidth, kHeight, 8},
                 {"empty", 0, 0, 32}};
  for (const TCase& c : refused) {
    TFrameBitmap frame(c.Bits);
    // The empty case skips SetSize and so keeps the state in which the constructor left the frame.
    if (c.Width) frame.SetSize(c.Width, c.Height);
    EXPECT_EQ(Grabber->Grab(&frame), nullptr) << c.Name;
    EXPECT_EQ(Fake.Last().Calls, 0) << c.Name;
  }
  // A 24-bit frame goes through the 32-bit buffer.
  TFrameBitmap frame(kWidth, kHeight, 24);
  ASSERT_EQ(Grabber->Grab(&frame), &frame);
  EXPECT_EQ(Fake.Last().Kind, 2);
  // A 24-bit pixel is three bytes, blue first: pixel 5 starts at byte 15, and byte 16 is its
  // green, which is 3 in row 3.
  EXPECT_EQ(frame.ScanLine(3)[5 * 3 + 1], 3);  // green = y
}

TEST_F(TDDAGrabberWithTestLibrary, MonitorIndexSetsTheSourceOnceAndTheGetterRestoresIt) {
  Grabber->SetMonitorIndex(1);
  Grabber->SetMonitorIndex(2);
  EXPECT_EQ(Fake.Last().SourceCalls, 2);
  Grabber->SetMonitorIndex(2);
  EXPECT_EQ(Fake.Last().SourceCalls, 2) << "an unchanged index calls nothing";
  EXPECT_EQ(Grabber->MonitorIndex(), 2);
  EXPECT_EQ(Fake.Last().SourceCalls, 2);
  Fake.SetSource(1);  // the library moved on by itself
  // Reading the index also acts: the library is found on 1 and set back to 2, which makes the
  // third source call.
  EXPECT_EQ(Grabber->MonitorIndex(), 2);
  EXPECT_EQ(Fake.Last().SourceCalls, 3);
}

// The area is monitor-relative, the cursor's position is not: on a monitor at (200, 100) the
// cursor at screen (260, 150) belongs at (60, 50) of the frame.
TEST_F(TDDAGrabberWithTestLibrary, TheCursorIsPlacedRelativeToTheDuplicatedMonitor) {
  // Large enough for the whole arrow, since the limits 60 + 40 and 50 + 40 checked below both lie
  // inside.
  constexpr int kMonitorWidth = 160, kMonitorHeight = 120;
  constexpr uint32_t kGround = 0xFF204060;
  Fake.Reset(kMonitorWidth, kMonitorHeight);
  Grabber->SetMonitorOrigin({200, 100});
  Grabber->SetShowMouse(true);
  Select(0, 0, kMonitorWidth, kMonitorHeight, kMonitorWidth, kMonitorHeight);
  auto ground = std::make_unique<test::TArrowGround>();
  ASSERT_NE(ground->Handle(), nullptr);
  ASSERT_TRUE(test::MoveCursorTo(260, 150));
  // With 1 the picture is a single colour instead of the pattern, so a pixel that differs from it
  // belongs to the cursor.
  Fake.NewPicture(kGround, 1);
  TFrameBitmap frame(kMonitorWidth, kMonitorHeight, 32);
  ASSERT_EQ(Grabber->Grab(&frame), &frame);
  // The box starts inside out, so the first differing pixel sets all four edges, and maxX stays -1
  // if there is none.
  int minX = kMonitorWidth, minY = kMonitorHeight, maxX = -1, maxY = -1;
  for (int y = 0; y < kMonitorHeight; ++y)
    for (int x = 0; x < kMonitorWidth; ++x)
      if ((PixelAt(frame, x, y) & 0xFFFFFF) != (kGround & 0xFFFFFF)) {
        minX = std::min(minX, x), minY = std::min(minY, y);
        maxX = std::max(maxX, x), maxY = std::max(maxY, y);
      }
  ASSERT_GE(maxX, 0) << "no cursor drawn";
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(LoadCursorW(nullptr, IDC_ARROW), &info));
  // GetIconInfo hands out its own copies of the bitmaps, which the caller must delete; only the
  // hotspot is used here.
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  // The hotspot lies on the cursor's position, so the image starts that far to the left of 60 and
  // above 50. Two pixels are allowed for a transparent margin.
  EXPECT_NEAR(minX, 60 - static_cast<int>(info.xHotspot), 2);
  EXPECT_NEAR(minY, 50 - static_cast<int>(info.yHotspot), 2);
  EXPECT_LT(maxX, 60 + 40);
  EXPECT_LT(maxY, 50 + 40);
  // The kept copy holds no cursor: a reused picture shows it where it is now.
  ASSERT_TRUE(test::MoveCursorTo(210, 110));
  TFrameBitmap again(kMonitorWidth, kMonitorHeight, 32);
  ASSERT_EQ(Grabber->Grab(&again), &again);
  ground.reset();
  // This pixel was cursor ink in the first frame and must be ground again. The cursor at screen
  // (210, 110) now belongs at (10, 10).
  EXPECT_EQ(PixelAt(again, maxX, maxY) & 0xFFFFFF, kGround & 0xFFFFFF);
  EXPECT_NE(PixelAt(again, 10, 10) & 0xFFFFFF, kGround & 0xFFFFFF);
}

// A lost duplication (the library's codes 1 and 2) turns the grabber to GDI for good: that
// frame and the following ones show the screen, and the library is not asked again.
TEST_F(TDDAGrabberWithTestLibrary, ALostDuplicationRecordsOnThroughGDI) {
  constexpr COLORREF kScreen = RGB(30, 160, 40);
  // A topmost window in one colour gives the GDI capture a known part of the screen to show.
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = CreateSolidBrush(kScreen);
  wc.lpszClassName = L"QvLostDuplication";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 100,
                                80, kWidth, kHeight, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  // Dispatches messages for 300 ms so that the window gets painted before the screen is captured;
  // this thread has no other message loop.
  for (DWORD end = GetTickCount() + 300; GetTickCount() < end; Sleep(10)) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  // The colour in the frame's byte order: RGB(30, 160, 40) becomes 0xFF1EA028.
  const uint32_t screen =
      0xFF000000u | GetRValue(kScreen) << 16 | GetGValue(kScreen) << 8 | GetBValue(kScreen);
  for (const int32_t code : {1, 2}) {
    SCOPED_TRACE(code);
    Fake.Reset(kWidth, kHeight);
    // The fallback lasts for the grabber's life, so the second code needs a new one.
    Grabber = std::make_unique<TDDAScreenGrabber>();
    Grabber->InitializeDDA();
    Grabber->SetMonitorOrigin({100, 80});  // the monitor's (0, 0) lies on the window
    Select(0, 0, kWidth, kHeight, kWidth, kHeight);
    Fake.NewPicture(7, 0);
    TFrameBitmap first(kWidth, kHeight, 32);
    // This successful grab is request 1 and shows that the library was in use. The failing one is
    // request 2, and the count must then stay there.
    ASSERT_EQ(Grabber->Grab(&first), &first);
    EXPECT_EQ(PixelAt(first, 33, 20), Pattern(7, 33, 20));
    EXPECT_FALSE(Grabber->FellBackToGDI());
    Fake.FailWith(code);
    for (int i = 0; i < 3; ++i) {
      // The library has a new picture on offer each time, so a frame that shows the window cannot
      // come from it.
      Fake.NewPicture(9, 0);
      TFrameBitmap frame(kWidth, kHeight, 32);
      ASSERT_EQ(Grabber->Grab(&frame), &frame) << i;
      // GDI does not maintain the top byte, so it is forced to 0xFF on the grabbed side before
      // comparing.
      for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, kHeight - 1}, {33, 20}})
        EXPECT_EQ(PixelAt(frame, x, y) | 0xFF000000u, screen) << i << " at " << x << "," << y;
      EXPECT_EQ(Fake.Last().Calls, 2) << "the library was asked again";
    }
    EXPECT_TRUE(Grabber->FellBackToGDI());
  }
  DestroyWindow(window);
  DeleteObject(wc.hbrBackground);
}

// Run by the copy of this program that the prefix tells Windows 7.
TEST(OnWindows7, GDIIsChosenWithoutLoadingTheLibrary) {
  // Only whether the variable is set matters here, not its value; without it the test is skipped.
  const char* expected = std::getenv("QV_EXPECT_WINDOWS");
  const bool windows8 = ReportsWindows8OrGreater();
  if (!expected) GTEST_SKIP() << "run as recording_engine_win7_tests.exe";
  ASSERT_FALSE(windows8);
  DXGCaptureModuleStart(windows8);
  EXPECT_FALSE(DXGCaptureLoaded());
  EXPECT_EQ(GetModuleHandleW(L"DXGCapture.dll"), nullptr);
  std::unique_ptr<TCustomScreenGrabber> grabber = CreateScreenGrabber(windows8, 1, {0, 0});
  EXPECT_NE(dynamic_cast<TGDIScreenGrabber*>(grabber.get()), nullptr);
  // Asked a second time because creating the grabber is another point at which the library could
  // be loaded.
  EXPECT_EQ(GetModuleHandleW(L"DXGCapture.dll"), nullptr);
}

}  // namespace
}  // namespace qv
