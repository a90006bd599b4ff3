#include "recording/ui/gif_capture_main_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include <utility>

#include "app/app_globals.h"
#include "app/file_names_win.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/monitors_win.h"
#include "app/settings_store.h"
#include "online/link_history_win.h"
#include "platform/clock/clock_gen.h"
#include "platform/os/sys_error_win.h"
#include "platform/text/format.h"
#include "platform/text/paths.h"
#include "platform/text/wide_win.h"
#include "recording/gif/gif_image.h"
#include "recording/ui/gif_capture_main.h"
#include "recording/ui/gif_menu_controller_win.h"
#include "recording/ui/gif_record_process_form_win.h"
#include "recording/ui/recorder_frame_win.h"
#include "tests/native/online/fake_http.h"
#include "tests/support/private_bytes_win.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

struct TBox {
  std::string Text, Caption;
  UINT Icon;
  std::string Header;  // the process window's title behind the box
};

// A capture screen on the primary monitor, a selection on it, and the boxes it shows.
class GIFCaptureMainWin : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    ResetSettingsToDefaults("C:\\");
    SavePath = Utf8FromPath(FSaves.Path());
    // The fake client answers whatever host is asked; an unset one is refused before it.
    UploadServerHost = ServiceSiteHost = ImageHostAPIHost = "site.test";
    CheckUseCountDown = false;
    CheckGIFMouseShow = false;
    GIFRecordTime = 12;
    OpenScreen();
  }
  void OpenScreen() {
    TMonitorsData monitor;
    monitor.MonitorInfoEx.rcMonitor = {0, 0, GetSystemMetrics(SM_CXSCREEN),
                                       GetSystemMetrics(SM_CYSCREEN)};
    monitor.Index = 1;
    GIFCaptureMain = Screen = new TGIFCaptureMain(App.get());
    Screen->SetSelectedMon(monitor);
    Screen->OnMessageBox = [this](const std::string& text, const std::string& caption, UINT icon) {
      Boxes.push_back({text, caption, icon,
                       GIFRecordProcessForm ? GIFRecordProcessForm->LblProcessing->Caption() : ""});
    };
    Screen->Show();
    Pump(100);
    Screen->GIFAreaSelector1->SetBounds(100, 80, 120, 90);
    Screen->GIFAreaSelector1->ShowArea();
  }
  void TearDown() override {
    App.reset();
    EXPECT_EQ(GIFCaptureMain, nullptr);
    ResetSettingsToDefaults("C:\\");
    EXPECT_TRUE(Errors.empty()) << Errors.front();
  }
  bool Released() {
    return PumpUntil([] { return GIFCaptureMain == nullptr; }, 8000);
  }
  // Records half a second, stops and waits for the job's end; its row.
  TProcessElement* Record(TSetAfterSave afterSave) {
    Screen->StartCapture(afterSave);
    Pump(500);
    Screen->StopCapture();
    PumpUntil([this] { return Screen->ProcessElementNotifier() != nullptr; }, 8000);
    TProcessElement* row = Screen->ProcessElementNotifier();
    return Released() ? row : nullptr;
  }
  static bool IsGIF(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[6] = {};
    in.read(head, 6);
    return in && std::string(head, 6) == "GIF89a" && fs::file_size(file) > 30;
  }
  std::vector<fs::path> Saved() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(FSaves.Path())) files.push_back(e.path());
    return files;
  }

  TTempFolder FSaves{"-gif-saves"};
  TGIFCaptureMain* Screen = nullptr;
  std::vector<TBox> Boxes;
};

TEST_F(GIFCaptureMainWin, TheSystemKeysAreHeldOnlyWhileTheAreaIsChosen) {
  EXPECT_TRUE(Screen->KeyboardHooked());
  Screen->StartCapture(AfterSaveSet({asSave}));
  EXPECT_FALSE(Screen->KeyboardHooked());
  EXPECT_FALSE(Screen->Visible());
  ASSERT_NE(RecorderFrame, nullptr);
  Pump(600);
  Screen->StopCapture();
  ASSERT_TRUE(Released());
  EXPECT_EQ(RecorderFrame, nullptr);
  ASSERT_EQ(Saved().size(), 1u);
  EXPECT_EQ(Saved().front().filename(), "Qvarlix_1.gif");
}

TEST_F(GIFCaptureMainWin, TheKeysWorkWhenTheScreenItselfTookTheFocus) {
  // Bringing the screen to the front after a move or a resize of the selection.
  // Over the background: without a window manager the X focus follows the pointer.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2 + 100);
  ASSERT_TRUE(PumpUntil([this] {
    SetForegroundWindow(Screen->Handle());
    return GetForegroundWindow() == Screen->Handle();
  }));
  SetFocus(Screen->Handle());
  Pump(100);
  EXPECT_EQ(GetFocus(), Screen->BackgroundContainer1->Handle());
  auto press = [this](std::initializer_list<WORD> keys) {
    std::vector<INPUT> input;
    for (WORD k : keys) input.push_back(INPUT{INPUT_KEYBOARD, {.ki = {k, 0, 0, 0, 0}}});
    for (auto k = std::rbegin(keys); k != std::rend(keys); ++k)
      input.push_back(INPUT{INPUT_KEYBOARD, {.ki = {*k, 0, KEYEVENTF_KEYUP, 0, 0}}});
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
    Pump(150);
  };
  press({VK_CONTROL, 'A'});
  EXPECT_EQ(Screen->GIFAreaSelector1->BoundsRect(),
            TRect::Bounds(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
  // The hook swallows Ctrl+Esc: Escape goes once Ctrl is seen up.
  PumpUntil([] { return (GetAsyncKeyState(VK_CONTROL) & 0x8000) == 0; });
  press({VK_ESCAPE});
  EXPECT_TRUE(Released());
}

std::string ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return FromWide(name);
}

TEST_F(GIFCaptureMainWin, TheButtonStripCanBeClickedWhereverTheAreaLies) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  const TRect areas[] = {TRect::Bounds(w - 300, h - 60, 300, 60),  // bottom right corner
                         TRect::Bounds(0, 0, w, h)};               // the whole screen
  for (const TRect& a : areas) {
    Screen->GIFAreaSelector1->SetBounds(a.Left, a.Top, a.Width(), a.Height());
    Pump(100);
    ASSERT_NE(GIFMenuController, nullptr);
    RECT strip;
    GetWindowRect(GIFMenuController->Handle(), &strip);
    EXPECT_GE(strip.left, 0) << a.Left;
    EXPECT_LE(strip.right, w) << a.Left;
    EXPECT_LE(strip.bottom, h) << a.Left;
    // Every button of the strip is the strip's to click, not the mouse catcher's.
    for (int y = strip.top + 5; y < strip.bottom; y += 20) {
      const HWND hit = WindowFromPoint({(strip.left + strip.right) / 2, y});
      EXPECT_TRUE(hit == GIFMenuController->Handle() || IsChild(GIFMenuController->Handle(), hit))
          << a.Left << "," << a.Top << " at y " << y << ": " << ClassOf(hit);
    }
  }
}

TEST_F(GIFCaptureMainWin, TheMenuInEnglishShowsItsKeys) {
  EXPECT_EQ(Screen->mnuSelectAll->Caption, "Ekranı Kapla\tCtrl+A");
  LangCode = "EN";
  LangManager =
      std::make_unique<TLangManager>(Utf8FromPath(ExeFolder() / "Locales" / "Langs.db3"), LangCode);
  auto* english = new TGIFCaptureMain(App.get());
  const std::vector<std::string> captions{english->mnuSelectAll->Caption,
                                          english->CloseSelectorItem->Caption,
                                          english->StartRecodItem->Caption,
                                          english->StartCaptureAndUploadItem->Caption,
                                          english->StartCaptureAndSaveItem->Caption,
                                          english->StartCaptureAndSaveUploadItem->Caption,
                                          english->BtnExitItem->Caption};
  delete english;
  LangManager.reset();
  LangCode.clear();
  EXPECT_EQ(captions, (std::vector<std::string>{
                          "Cover the Screen\tCtrl+A", "Close the Selector\tF10",
                          "Record with the Predefined Settings\tCtrl+P",
                          "Record and Upload\tCtrl+I", "Record and Save to My Computer\tCtrl+C",
                          "Record, Save to My Computer and Upload\tCtrl+F", "Exit\tEsc"}));
  Screen->BtnExit();
  EXPECT_TRUE(Released());
}

std::atomic<int> SeenWindowsKeys{0};
LRESULT CALLBACK WatchWindowsKey(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam)->vkCode == VK_LWIN)
    ++SeenWindowsKeys;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(GIFCaptureMainWin, AScreenThatFailsToOpenHoldsNoSystemKeys) {
  Screen->BtnExit();
  ASSERT_TRUE(Released());
  // Installed before the screen: a hook the screen left behind would be asked first and
  // swallow the Windows key.
  HHOOK watch = SetWindowsHookExW(WH_KEYBOARD_LL, WatchWindowsKey, GetModuleHandleW(nullptr), 0);
  ASSERT_NE(watch, nullptr);
  LangCode = "XX";  // a language the file lacks: the menu's translation fails
  LangManager =
      std::make_unique<TLangManager>(Utf8FromPath(ExeFolder() / "Locales" / "Langs.db3"), LangCode);
  EXPECT_ANY_THROW(new TGIFCaptureMain(App.get()));
  LangManager.reset();
  LangCode.clear();
  Pump(100);
  SeenWindowsKeys = 0;
  INPUT keys[2] = {{INPUT_KEYBOARD, {.ki = {VK_LWIN, 0, 0, 0, 0}}},
                   {INPUT_KEYBOARD, {.ki = {VK_LWIN, 0, KEYEVENTF_KEYUP, 0, 0}}}};
  SendInput(2, keys, sizeof(INPUT));
  PumpUntil([] { return SeenWindowsKeys >= 2; }, 1000);
  UnhookWindowsHookEx(watch);
  EXPECT_EQ(SeenWindowsKeys, 2);
  GIFCaptureMain = nullptr;
}

TEST_F(GIFCaptureMainWin, ThePredefinedChoiceIsFixedWhenTheRecordingStarts) {
  CheckSaveGIF = true;
  CheckUploadGIF = false;
  Screen->StartRecod();
  ASSERT_NE(RecorderFrame, nullptr);
  EXPECT_EQ(Screen->AfterSave(), AfterSaveSet({asSave}));
  // Switched off in the settings dialog while recording: the recording is still saved.
  CheckSaveGIF = false;
  Pump(500);
  Screen->StopCapture();
  ASSERT_TRUE(Released());
  EXPECT_EQ(Saved().size(), 1u);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(GIFCaptureMainWin, WithoutAPredefinedSettingNothingIsRecorded) {
  CheckSaveGIF = CheckUploadGIF = false;
  Screen->StartRecod();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, NotPreDefinOption);
  EXPECT_EQ(Boxes[0].Icon, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(Boxes[0].Caption, WarningMsg);
  EXPECT_EQ(RecorderFrame, nullptr);
  EXPECT_TRUE(Screen->Visible());
  EXPECT_TRUE(Screen->KeyboardHooked());
  Screen->BtnExit();
  ASSERT_TRUE(Released());
}

// A recording begins when the temp disk holds the frames of its first three seconds and the
// reserve it keeps free (a second of frames and 32 MB); 12 s of full HD begin with 1.5 GB.
TEST_F(GIFCaptureMainWin, ARecordingIsRefusedOnlyWhenItCannotEvenBegin) {
  const auto folders = [] {
    std::error_code ignored;
    const fs::path folder = PathFromUtf8(GetGIFFramesFolder());
    return fs::exists(folder, ignored)
               ? std::distance(fs::directory_iterator(folder), fs::directory_iterator())
               : 0;
  };
  constexpr uint64_t kFrame = 54 + 120 * 4 * 90;  // the selection's own size
  constexpr uint64_t kStart = (uint64_t{32} << 20) + kFrame * (20 + 61);
  const struct {
    const char* What;
    uint32_t OutputSize;
    uint64_t Free;
    bool Begins;
  } cases[] = {{"too little for its start", 0, kStart - 1, false},
               {"just its start", 0, kStart, true},
               {"full HD on 1.5 GB", 1920u | (1080u << 16), 1'500'000'000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (!Screen) OpenScreen();
    Boxes.clear();
    GIFOutputSize = c.OutputSize;
    const auto before = folders();
    std::string asked;
    Screen->FreeDiskBytes = [&](const std::string& folder) {
      asked = folder;
      return c.Free;
    };
    Screen->StartCapture(AfterSaveSet({asSave}));
    EXPECT_EQ(asked, GetGIFFramesFolder());
    if (!c.Begins) {
      ASSERT_EQ(Boxes.size(), 1u);
      EXPECT_EQ(Boxes[0].Caption, WarningMsg);
      EXPECT_EQ(Boxes[0].Icon, static_cast<UINT>(MB_ICONWARNING));
      EXPECT_EQ(Boxes[0].Text,
                FormatText(GIFNoRoomForFrames,
                           {GetGIFFramesFolder(), FormatFileSize(static_cast<int64_t>(kStart)),
                            FormatFileSize(static_cast<int64_t>(kStart - 1))}));
      // Nothing began: the screen is still there to choose again, and no frames folder.
      EXPECT_EQ(RecorderFrame, nullptr);
      EXPECT_TRUE(Screen->Visible());
      EXPECT_TRUE(Screen->KeyboardHooked());
      EXPECT_EQ(folders(), before);
      continue;
    }
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
    ASSERT_NE(RecorderFrame, nullptr);
    Screen->Recorder->AbortCapture();
    ASSERT_TRUE(Released());
    Screen = nullptr;
  }
  EXPECT_TRUE(Saved().empty());
}

// Once under way, a temp disk that falls below the reserve stops the recording as the stop
// key does: the GIF holds what was recorded, and a box tells why, naming the folder.
TEST_F(GIFCaptureMainWin, ADiskRunningLowStopsTheRecordingAndSavesIt) {
  GIFOutputSize = 1920u | (1080u << 16);
  constexpr uint64_t kReserve = (uint64_t{32} << 20) + (54 + 1920 * 4 * 1080) * 20;
  std::atomic<uint64_t> room{1'500'000'000};
  std::set<std::string> asked;
  Screen->FreeDiskBytes = [&](const std::string& folder) {
    asked.insert(folder);
    return room.load();
  };
  Screen->StartCapture(AfterSaveSet({asSave}));
  ASSERT_TRUE(PumpUntil([this] { return Screen->Recorder->RecordState() == rsRunning; }));
  Pump(400);
  EXPECT_EQ(Screen->RecordState(), rsRunning);  // the reserve was there
  room = kReserve - 1;
  ASSERT_TRUE(Released()) << "the recording went on";  // long before its 12 s
  const std::vector<fs::path> saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(IsGIF(saved.front()));
  EXPECT_EQ(asked, std::set<std::string>{GetGIFFramesFolder()});
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Caption, WarningMsg);
  EXPECT_EQ(Boxes[0].Text,
            FormatText(GIFStoppedDiskLow,
                       {GetGIFFramesFolder(), FormatFileSize(static_cast<int64_t>(kReserve - 1))}));
  EXPECT_EQ(Boxes[0].Header, NoProcessing);  // told once the GIF is saved
}

// A disk that holds frames for less than the record time: the recording begins all the same
// (repeats are never written), and the control bar says from its start how long there is
// room for; with room for all of it, the bar says nothing of the disk.
TEST_F(GIFCaptureMainWin, TheBarSaysFromTheStartWhenTheDiskHoldsLessThanTheRecordTime) {
  GIFOutputSize = 1920u | (1080u << 16);
  GIFFPSValue = 20;
  constexpr uint64_t kFrame = 54 + 1920 * 4 * 1080;
  constexpr uint64_t kReserve = (uint64_t{32} << 20) + kFrame * 20;
  const std::string notice = FormatText(GIFRoomForSeconds, {"5"});
  for (const bool shortOfRoom : {true, false}) {
    SCOPED_TRACE(shortOfRoom ? "room for 5 s" : "room for 12 s");
    if (!Screen) OpenScreen();
    const uint64_t room = kReserve + kFrame * 20 * (shortOfRoom ? 5 : 12) + kFrame;
    Screen->FreeDiskBytes = [room](const std::string&) { return room; };
    Screen->StartCapture(AfterSaveSet({asSave}));
    ASSERT_NE(HeaderRecorderController, nullptr);
    ASSERT_TRUE(PumpUntil([] { return HeaderRecorderController->Visible(); }));
    const auto told = [&] {
      return HeaderRecorderController->lblTime->Caption().find(notice) != std::string::npos;
    };
    EXPECT_EQ(told(), shortOfRoom) << HeaderRecorderController->lblTime->Caption();
    Pump(1200);  // the time moves on; the notice stays
    EXPECT_EQ(Screen->RecordState(), rsRunning);
    EXPECT_EQ(told(), shortOfRoom) << HeaderRecorderController->lblTime->Caption();
    Screen->StopCapture();
    ASSERT_TRUE(Released());
    Screen = nullptr;
  }
  EXPECT_EQ(Saved().size(), 2u);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(GIFCaptureMainWin, AnEngineErrorIsShownAndTheScreenGoesWithoutAFile) {
  Screen->StartCapture(AfterSaveSet({asSave}));
  Pump(300);
  const std::string folder = Screen->FramesFolder();
  ASSERT_TRUE(fs::is_directory(PathFromUtf8(folder)));
  // Reported from an engine thread, as the frame tasks and the encoder report.
  std::thread([this] {
    Screen->Recorder->OnError(rmtUnknown, TRecorderErrorDetail{}, "Cannot write frame 3");
  }).join();
  ASSERT_TRUE(Released());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Cannot write frame 3");
  EXPECT_EQ(Boxes[0].Caption, GlobalErrorTitle);
  EXPECT_EQ(RecorderFrame, nullptr);
  EXPECT_EQ(HeaderRecorderController, nullptr);
  EXPECT_TRUE(Saved().empty());
  EXPECT_FALSE(fs::exists(PathFromUtf8(folder)));  // the frames went with the screen
}

// The memory runs out while recording (a grab's bitmap, say): the recording stops as the stop
// key stops it and its frames are saved, however many ticks report it.
TEST_F(GIFCaptureMainWin, MemoryRunningOutWhileRecordingStopsItAndSavesIt) {
  Screen->StartCapture(AfterSaveSet({asSave}));
  ASSERT_TRUE(PumpUntil([this] { return Screen->Recorder->Frames().Count() >= 5; }));
  std::thread([this] {
    for (int i = 0; i < 3; ++i)
      Screen->Recorder->OnError(rmtUnknown, TRecorderErrorDetail{}, std::bad_alloc().what());
  }).join();
  ASSERT_TRUE(Released()) << "the recording went on";
  const std::vector<fs::path> saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(IsGIF(saved.front()));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, GIFStoppedNoMemory);
  EXPECT_EQ(Boxes[0].Caption, WarningMsg);
}

// A frame clock that cannot be started: the recording fails as it begins.
class TDeadClock final : public TCustomClockGen {
 public:
  double Rate() const override { return FRate; }
  void SetRate(double value) override { FRate = value; }
  bool Enabled() const override { return false; }
  void SetEnabled(bool value) override {
    if (value) throw std::runtime_error("The clock cannot start");
  }

 private:
  double FRate = 1;
};

TEST_F(GIFCaptureMainWin, AFailedStartIsShownAndTheScreenGoes) {
  Screen->Recorder->ClockFactory = [] { return std::make_unique<TDeadClock>(); };
  // Started from inside a handler, as a key or a menu click starts it: the screen's release
  // then takes effect as soon as the handler returns.
  MainThread().Queue(nullptr, [this] { Screen->StartCapture(AfterSaveSet({asSave})); });
  ASSERT_TRUE(Released());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].Text.find("The clock cannot start"), std::string::npos) << Boxes[0].Text;
  EXPECT_EQ(Boxes[0].Caption, GlobalErrorTitle);
  EXPECT_EQ(RecorderFrame, nullptr);
  EXPECT_TRUE(Saved().empty());
}

// The program quits (its forms go) right after the stop, while the GIF encodes: the GIF is
// finished and saved in the save folder, even for an upload job, and its frames go.
TEST_F(GIFCaptureMainWin, QuittingDuringAnEncodeSavesTheGIFInTheSaveFolder) {
  Screen->HttpClientFactory = [] { return std::make_shared<TFakeHttp>(); };
  const auto framesFolders = [] {
    std::error_code ignored;
    const fs::path folder = PathFromUtf8(GetGIFFramesFolder());
    return fs::exists(folder, ignored)
               ? std::distance(fs::directory_iterator(folder), fs::directory_iterator())
               : 0;
  };
  const auto framesBefore = framesFolders();
  Screen->StartCapture(AfterSaveSet({asUpload}));
  Pump(500);
  Screen->StopCapture();
  App.reset();
  EXPECT_EQ(GIFCaptureMain, nullptr);
  const std::vector<fs::path> saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(IsGIF(saved.front())) << saved.front();
  EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
  EXPECT_EQ(framesFolders(), framesBefore);
}

// The program quits while the recording still runs (or is paused): the recording is the
// user's work, so it is stopped and saved in the save folder, an upload job's too.
class GIFCaptureMainQuitWin : public GIFCaptureMainWin,
                              public ::testing::WithParamInterface<bool> {};

TEST_P(GIFCaptureMainQuitWin, QuittingDuringARecordingSavesItInTheSaveFolder) {
  Screen->HttpClientFactory = [] { return std::make_shared<TFakeHttp>(); };
  Screen->StartCapture(AfterSaveSet({asUpload}));
  Pump(600);
  if (GetParam()) Screen->PauseCapture();
  const std::string frames = Screen->FramesFolder();
  App.reset();
  EXPECT_EQ(GIFCaptureMain, nullptr);
  const std::vector<fs::path> saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(IsGIF(saved.front())) << saved.front();
  EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
  EXPECT_FALSE(fs::exists(PathFromUtf8(frames)));
}

INSTANTIATE_TEST_SUITE_P(RunningOrPaused, GIFCaptureMainQuitWin, ::testing::Bool());

// The program quits while the upload waits for its link: the wait ends, and the GIF is
// saved in the save folder rather than left where only a box could have said.
TEST_F(GIFCaptureMainWin, QuittingWhileTheUploadWaitsForItsLinkSavesTheGIF) {
  auto http = std::make_shared<TFakeHttp>();
  http->Reply(200, kUploadOk);
  http->Push({TFakeHttp::TStep::sHangUntilAbort,
              0,
              {},
              THttpErrorKind::hekConnection});  // the registration
  Screen->HttpClientFactory = [http] { return http; };
  const auto kept = [] {
    std::error_code ignored;
    const fs::path folder = PathFromUtf8(KeptGIFFolder());
    return fs::exists(folder, ignored)
               ? std::distance(fs::directory_iterator(folder), fs::directory_iterator())
               : 0;
  };
  const auto keptBefore = kept();
  std::thread quit([http] {
    http->WaitStarted();
    MainThread().Queue(nullptr, [] { Application().Terminate(); });
  });
  Screen->StartCapture(AfterSaveSet({asUpload}));
  Pump(500);
  Screen->StopCapture();
  const bool saved = PumpUntil([this] { return Saved().size() == 1; }, 15000);
  quit.join();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(IsGIF(Saved().front())) << Saved().front();
  ASSERT_TRUE(Released());
  ASSERT_NE(GIFRecordProcessForm, nullptr);
  TProcessElement* row = GIFRecordProcessForm->ProcessElements().GetItem(0);
  EXPECT_EQ(PathFromUtf8(row->FileName), Saved().front());
  App.reset();
  EXPECT_EQ(GIFCaptureMain, nullptr);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
  EXPECT_EQ(kept(), keptBefore);
}

TEST_F(GIFCaptureMainWin, AFailedSaveKeepsTheGIFAndTheRowSavesItElsewhere) {
  // The save folder lies inside a file: it cannot be made when the GIF is written.
  const fs::path blocker = FSaves.Path() / "file";
  std::ofstream(blocker) << "x";
  SavePath = Utf8FromPath(blocker / "GIFs");
  TProcessElement* row = Record(AfterSaveSet({asSave}));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->ProcessType(), TProcessElementType::petError);
  EXPECT_EQ(row->Title(), GIFNotSaved);
  EXPECT_FALSE(row->IsAssignedCancelProc());
  // The GIF outlived the screen and its frames, and the box says where it is.
  const fs::path kept = PathFromUtf8(row->FileName);
  EXPECT_TRUE(IsGIF(kept)) << row->FileName;
  EXPECT_EQ(kept.parent_path(), PathFromUtf8(KeptGIFFolder()));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Caption, GlobalErrorTitle);
  EXPECT_EQ(Boxes[0].Header, NoProcessing);  // the job has ended when the box tells of it
  EXPECT_NE(Boxes[0].Text.find(SavePath), std::string::npos) << Boxes[0].Text;
  EXPECT_NE(Boxes[0].Text.find(row->FileName), std::string::npos) << Boxes[0].Text;
  EXPECT_TRUE(row->ObjectThreeDotMenu->Visible());
  EXPECT_EQ(row->MenuItems(), (TVisiblityMenuItemTypes{1, 3, 4, 6, 7}));

  // Saved elsewhere from the row's menu: it moves there and the row is done.
  const fs::path elsewhere = FSaves.Path() / "elsewhere.gif";
  GIFRecordProcessForm->SaveAsPrompt = [&](const std::string&, std::string& name) {
    name = Utf8FromPath(FSaves.Path() / "elsewhere");
    return true;
  };
  GIFRecordProcessForm->Popup_SavedGIF->Tag = reinterpret_cast<intptr_t>(row);
  GIFRecordProcessForm->Popup_SavedMenuClick(GIFRecordProcessForm->Menu_SaveAs);
  EXPECT_TRUE(IsGIF(elsewhere));
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_EQ(PathFromUtf8(row->FileName), elsewhere);
  EXPECT_EQ(row->ProcessType(), TProcessElementType::petCompleted);
  EXPECT_EQ(row->Title(), GIFSaved);
  EXPECT_EQ(row->MenuItems(), (TVisiblityMenuItemTypes{1, 3, 4, 7}));
}

// A topmost window over `r` that `paint` paints anew every 40 ms.
class TRepaintedWindow {
 public:
  using TPaint = std::function<void(HDC dc, const RECT& client)>;
  TRepaintedWindow(const RECT& r, TPaint paint) : FPaint(std::move(paint)) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvRepaintedWindow";
    RegisterClassW(&wc);
    FWindow = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, wc.lpszClassName, L"",
                              WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetTimer(FWindow, 1, 40, nullptr);
  }
  ~TRepaintedWindow() { DestroyWindow(FWindow); }

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<TRepaintedWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (m == WM_TIMER) {
      InvalidateRect(w, nullptr, FALSE);
      return 0;
    }
    if (m == WM_PAINT && self) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT r;
      GetClientRect(w, &r);
      self->FPaint(dc, r);
      EndPaint(w, &ps);
      return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
  }
  HWND FWindow = nullptr;
  TPaint FPaint;
};

// A window of new noise every 40 ms: pictures that hardly compress, so their GIF is large.
class TNoiseWindow {
 public:
  explicit TNoiseWindow(const RECT& r)
      : FPixels(static_cast<size_t>(r.right - r.left) * (r.bottom - r.top)),
        FWindow(r, [this](HDC dc, const RECT& client) { Paint(dc, client); }) {}

 private:
  void Paint(HDC dc, const RECT& r) {
    for (uint32_t& p : FPixels) p = (FSeed = FSeed * 1664525u + 1013904223u) >> 8;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = r.right;
    info.bmiHeader.biHeight = r.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    SetDIBitsToDevice(dc, 0, 0, r.right, r.bottom, 0, 0, 0, r.bottom, FPixels.data(), &info,
                      DIB_RGB_COLORS);
  }
  std::vector<uint32_t> FPixels;
  uint32_t FSeed = 1;
  TRepaintedWindow FWindow;  // last: it paints with the members above
};

// A window of a few colour bands that move on every 40 ms: every frame differs, and each
// converts fast. GDI paints it, so that the test's own thread stays free.
class TBandsWindow {
 public:
  explicit TBandsWindow(const RECT& r)
      : FWindow(r, [this](HDC dc, const RECT& client) { Paint(dc, client); }) {}

 private:
  void Paint(HDC dc, const RECT& r) {
    static constexpr COLORREF kColours[4] = {RGB(208, 40, 40), RGB(40, 64, 208), RGB(40, 208, 64),
                                             RGB(240, 240, 240)};
    ++FStep;
    for (int top = 0; top < r.bottom; top += 16) {
      const RECT band{0, top, r.right, top + 16};
      HBRUSH brush = CreateSolidBrush(kColours[(top / 16 + FStep) % 4]);
      FillRect(dc, &band, brush);
      DeleteObject(brush);
    }
  }
  int FStep = 0;
  TRepaintedWindow FWindow;
};

// The save writes the GIF into its file as the GIF is made: the process never holds it whole.
TEST_F(GIFCaptureMainWin, TheSaveWritesTheGIFAsItIsMadeNotWholeInMemory) {
  const RECT area{0, 40, 1280, 760};
  TNoiseWindow noise(area);
  Screen->GIFAreaSelector1->SetBounds(area.left, area.top, area.right - area.left,
                                      area.bottom - area.top);
  Screen->GIFEncoder->Concurrency = 2;  // a save compresses only a few frames ahead
  int64_t atStart = 0, peak = 0;
  const TProgressEvent progress = Screen->GIFEncoder->OnSaveProgress;
  Screen->GIFEncoder->OnSaveProgress = [&, progress](TGIFPersistent* sender, TProgressStage stage,
                                                     int percent, bool redraw, const TGIFRect& r,
                                                     const std::string& text) {
    const int64_t now = OwnPrivateBytes();
    if (stage == psStarting) atStart = now;
    peak = std::max(peak, now);
    progress(sender, stage, percent, redraw, r, text);
  };
  Screen->StartCapture(AfterSaveSet({asSave}));
  Pump(2000);
  Screen->StopCapture();
  ASSERT_TRUE(PumpUntil([] { return GIFCaptureMain == nullptr; }, 60000));
  ASSERT_EQ(Saved().size(), 1u);
  const auto size = static_cast<int64_t>(fs::file_size(Saved().front()));
  ASSERT_GT(size, int64_t{20} << 20) << "the pictures compressed too well to show anything";
  // A GIF made in memory first holds all of its bytes at the end.
  EXPECT_LT(peak - atStart, size * 2 / 3) << "GIF of " << (size >> 20) << " MB";
}

// Round trips of a sent message to a window of the main thread, from another thread, as a
// user's click or the tray meets them: the longest since it began.
class TAnswerWatch {
 public:
  TAnswerWatch() {
    FWindow = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    FThread = std::thread([this] {
      while (!FStop.load()) {
        const auto start = std::chrono::steady_clock::now();
        const int generation = FGeneration.load();
        const bool counted = !FFrozen.load();
        DWORD_PTR result = 0;
        SendMessageTimeoutW(FWindow, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        if (!counted || generation != FGeneration.load()) continue;  // sent before the restart
        FLongest.store(std::max<int64_t>(FLongest.load(), ms));
        FCount.fetch_add(1);
        Sleep(5);  // pacing only: many probes, and the main thread not flooded
      }
      FDone.store(true);
    });
  }
  // Its last message is answered by whoever pumps meanwhile.
  void Stop(const std::function<void()>& pump) {
    FStop.store(true);
    while (!FDone.load()) pump();
    FThread.join();
  }
  ~TAnswerWatch() {
    if (FThread.joinable())
      Stop([] {
        MSG m;
        PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
      });
    DestroyWindow(FWindow);
  }
  // Messages sent from now on are not counted; those under way still are.
  void Freeze() { FFrozen.store(true); }
  // Counts afresh from now on.
  void Restart() {
    FGeneration.fetch_add(1);
    FLongest.store(0);
    FCount.store(0);
  }
  int64_t Longest() const { return FLongest.load(); }
  int64_t Count() const { return FCount.load(); }

 private:
  HWND FWindow = nullptr;
  std::atomic<bool> FStop{false}, FDone{false}, FFrozen{false};
  std::atomic<int> FGeneration{0};
  std::atomic<int64_t> FLongest{0}, FCount{0};
  std::thread FThread;
};

// Full HD frames of a picture that changes with every frame: the encode finishes frames
// faster than the main thread handles their reports, as a row's repaint under Wine took tens
// of ms (each report here costs 10 ms more). Once held up for a moment, the main thread
// must not then work through a report for every frame before it answers anything.
TEST_F(GIFCaptureMainWin, TheMainThreadAnswersThroughoutAnEncode) {
  GIFOutputSize = 1920u | (1080u << 16);
  const RECT area{0, 40, 640, 400};
  TBandsWindow bands(area);
  Screen->GIFAreaSelector1->SetBounds(area.left, area.top, area.right - area.left,
                                      area.bottom - area.top);
  TAnswerWatch watch;
  int frames = 0;
  // From the first frame's report to the last's: the encode's reports, not the start of its
  // threads nor the save.
  Screen->GIFEncoder->OnEncodedFrameIndex = [&, report = Screen->GIFEncoder->OnEncodedFrameIndex](
                                                TObject* sender, int index) {
    if (frames == 0) {
      frames = Screen->GIFEncoder->GetTaskCount();
      Sleep(300);  // as a box or a slow paint may hold it, while the encode goes on
      watch.Restart();
    }
    Sleep(10);
    report(sender, index);
    if (index + 1 >= frames) watch.Freeze();
  };
  Screen->StartCapture(AfterSaveSet({asSave}));
  Pump(4000);
  Screen->StopCapture();
  ASSERT_TRUE(PumpUntil([] { return GIFCaptureMain == nullptr; }, 120000));
  watch.Stop([this] { Pump(5); });
  const int64_t longest = watch.Longest(), probes = watch.Count();
  ASSERT_EQ(Saved().size(), 1u);
  ASSERT_GE(frames, 25) << "a recording of too few frames to tell";
  ASSERT_GE(probes, 1) << "the encode was over before it was watched";
  // Before the reports were merged, 0.7 to 1 s here; since, at most 0.16 s on a loaded machine.
  EXPECT_LT(longest, 300) << probes << " messages sent, " << frames << " frames";
}

// The box names the file and the system's reason, as a failed screenshot save does.
TEST_F(GIFCaptureMainWin, AFailedSaveSaysWhyTheSystemRefusedIt) {
  // A folder the system makes no file in: under Wine, the kernel's /sys. (A folder that
  // holds the GIF's name no longer serves: the name after it is taken instead.)
  const fs::path refusing = L"Z:\\sys";
  if (!fs::is_directory(refusing)) GTEST_SKIP() << "no folder here that refuses files";
  SavePath = Utf8FromPath(refusing);
  TProcessElement* row = Record(AfterSaveSet({asSave}));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Title(), GIFNotSaved);
  ASSERT_EQ(Boxes.size(), 1u);
  const std::string file = Utf8FromPath(refusing / "Qvarlix_1.gif");
  EXPECT_NE(Boxes[0].Text.find(file), std::string::npos) << Boxes[0].Text;
  EXPECT_NE(Boxes[0].Text.find(SysErrorMessage(ERROR_ACCESS_DENIED)), std::string::npos)
      << Boxes[0].Text;
  EXPECT_FALSE(fs::exists(refusing / "Qvarlix_1.gif"));
  // The GIF is kept all the same; it goes with the test.
  if (row->FileName.rfind(Utf8FromPath(refusing), 0) != 0) fs::remove(PathFromUtf8(row->FileName));
}

TEST_F(GIFCaptureMainWin, AFailedUploadKeepsTheGIFAndTheRowUploadsItAgain) {
  auto http = std::make_shared<TFakeHttp>();  // nothing answers: the connection is refused
  Screen->HttpClientFactory = [http] { return http; };
  TProcessElement* row = Record(AfterSaveSet({asUpload}));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->ProcessType(), TProcessElementType::petError);
  EXPECT_EQ(row->Title(), GIFFailedUpload);
  EXPECT_TRUE(Saved().empty());
  const fs::path kept = PathFromUtf8(row->FileName);
  EXPECT_TRUE(IsGIF(kept)) << row->FileName;
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Caption, GlobalErrorTitle);
  // What happened, and why, as the upload window says it.
  EXPECT_EQ(Boxes[0].Text.rfind(ErrorUploadMsg + "\r\n" + NetConnectionFailed, 0), 0u)
      << Boxes[0].Text;
  EXPECT_EQ(Boxes[0].Header, NoProcessing);
  EXPECT_NE(Boxes[0].Text.find(row->FileName), std::string::npos) << Boxes[0].Text;

  std::vector<uint8_t> sent;
  GIFRecordProcessForm->RowUploader = [&](const std::vector<uint8_t>& gif, std::string& link) {
    sent = gif;
    link = "https://i.test/again.gif";
    return true;
  };
  const auto keptSize = static_cast<size_t>(fs::file_size(kept));
  GIFRecordProcessForm->Popup_SavedGIF->Tag = reinterpret_cast<intptr_t>(row);
  GIFRecordProcessForm->Popup_SavedMenuClick(GIFRecordProcessForm->Menu_Upload);
  EXPECT_EQ(sent.size(), keptSize);
  EXPECT_EQ(row->Link, "https://i.test/again.gif");
  EXPECT_EQ(row->ProcessType(), TProcessElementType::petCompleted);
  EXPECT_EQ(row->Title(), GIFUploaded);
  // Online now, as an upload job leaves it: the kept copy is gone.
  EXPECT_EQ(row->MenuItems(), (TVisiblityMenuItemTypes{2, 5}));
  EXPECT_FALSE(fs::exists(kept));
}

// Like every other failure that keeps the GIF, a cancelled upload says where it is.
TEST_F(GIFCaptureMainWin, ACancelledUploadSaysWhereTheGIFIsKept) {
  auto http = std::make_shared<TFakeHttp>();
  http->Push({TFakeHttp::TStep::sHangUntilAbort, 0, {}, THttpErrorKind::hekConnection});
  Screen->HttpClientFactory = [http] { return http; };
  std::thread cancel([this, http] {
    http->WaitStarted();
    MainThread().Queue(nullptr, [this] { Screen->StopUpload(); });
  });
  Screen->StartCapture(AfterSaveSet({asUpload}));
  Pump(500);
  Screen->StopCapture();
  const bool released = Released();
  cancel.join();
  ASSERT_TRUE(released);
  ASSERT_NE(GIFRecordProcessForm, nullptr);
  TProcessElement* row = GIFRecordProcessForm->ProcessElements().GetItem(0);
  EXPECT_EQ(row->Title(), GIFCanceledUpload);
  EXPECT_TRUE(IsGIF(PathFromUtf8(row->FileName))) << row->FileName;
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Caption, WarningMsg);
  EXPECT_NE(Boxes[0].Text.find(GIFCanceledUpload), std::string::npos) << Boxes[0].Text;
  EXPECT_NE(Boxes[0].Text.find(row->FileName), std::string::npos) << Boxes[0].Text;
  fs::remove(PathFromUtf8(row->FileName));
}

// "Yes" to the process window's close while the job encodes or writes its GIF: the window
// hides at once, and the job goes on and saves the GIF in the save folder, whatever it was
// to do (an upload job too, as when the program quits); the window goes once it is done.
TEST_F(GIFCaptureMainWin, ClosingTheWindowDuringTheEncodeSavesTheGIF) {
  enum TWhen { wEncoding, wWriting };
  const struct {
    const char* What;
    TSetAfterSave AfterSave;
    TWhen When;
  } cases[] = {{"save, encoding", AfterSaveSet({asSave}), wEncoding},
               {"upload, encoding", AfterSaveSet({asUpload}), wEncoding},
               {"save and upload, encoding", AfterSaveSet({asSave, asUpload}), wEncoding},
               {"save, writing the file", AfterSaveSet({asSave}), wWriting},
               {"upload, writing into memory", AfterSaveSet({asUpload}), wWriting}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (!Screen) OpenScreen();
    Boxes.clear();
    for (const fs::path& file : Saved()) fs::remove(file);
    auto http = std::make_shared<TFakeHttp>();
    Screen->HttpClientFactory = [http] { return http; };
    bool closed = false, hidden = false;
    // Clicked from the message loop while the job runs, as the user clicks.
    const auto closeWindow = [&] {
      if (closed) return;
      closed = true;
      MainThread().Queue(nullptr, [&] {
        ASSERT_NE(GIFRecordProcessForm, nullptr);
        GIFRecordProcessForm->ClosePrompt = [](const std::string&) { return true; };
        GIFRecordProcessForm->BtnCloseClick();
        hidden = GIFRecordProcessForm && !IsWindowVisible(GIFRecordProcessForm->Handle());
      });
    };
    TGIFEncoder& encoder = *Screen->GIFEncoder;
    if (c.When == wEncoding) {
      encoder.OnStarted = [&closeWindow, started = encoder.OnStarted](TObject* sender) {
        started(sender);
        closeWindow();
      };
    } else {
      encoder.OnSaveProgress = [&closeWindow, progress = encoder.OnSaveProgress](
                                   TGIFPersistent* sender, TProgressStage stage, int percent,
                                   bool redraw, const TGIFRect& rect, const std::string& msg) {
        progress(sender, stage, percent, redraw, rect, msg);
        if (stage == psRunning) closeWindow();
      };
    }
    Screen->StartCapture(c.AfterSave);
    Pump(500);
    Screen->StopCapture();
    ASSERT_TRUE(Released());
    Screen = nullptr;
    EXPECT_TRUE(closed);
    EXPECT_TRUE(hidden);
    const std::vector<fs::path> saved = Saved();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(IsGIF(saved.front())) << saved.front();
    EXPECT_TRUE(http->Requests().empty());
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
    EXPECT_TRUE(PumpUntil([] { return GIFRecordProcessForm == nullptr; }));
  }
}

// "Yes" to the close while the GIF uploads: the upload is cancelled and its GIF kept as a
// cancel keeps it; the window stays open with the row that saves or uploads it, and the box
// names the file.
TEST_F(GIFCaptureMainWin, ClosingTheWindowDuringAnUploadKeepsItsRowInTheOpenWindow) {
  const struct {
    const char* What;
    TSetAfterSave AfterSave;
    bool Accepted;  // the image is online; the wait is for its link
    TVisiblityMenuItemTypes Items;
    bool InSaves;
  } cases[] = {
      {"upload, waiting for the link", AfterSaveSet({asUpload}), true, {1, 3, 4, 6, 7}, false},
      {"save and upload, waiting for the link",
       AfterSaveSet({asSave, asUpload}),
       true,
       {1, 3, 4, 7},
       true},
      {"upload, connecting", AfterSaveSet({asUpload}), false, {1, 3, 4, 6, 7}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (!Screen) OpenScreen();
    Boxes.clear();
    auto http = std::make_shared<TFakeHttp>();
    if (c.Accepted) http->Reply(200, kUploadOk);
    http->Push({TFakeHttp::TStep::sHangUntilAbort, 0, {}, THttpErrorKind::hekConnection});
    Screen->HttpClientFactory = [http] { return http; };
    std::thread close([http] {
      http->WaitStarted();
      MainThread().Queue(nullptr, [] {
        GIFRecordProcessForm->ClosePrompt = [](const std::string&) { return true; };
        GIFRecordProcessForm->BtnCloseClick();
      });
    });
    Screen->StartCapture(c.AfterSave);
    Pump(500);
    Screen->StopCapture();
    const bool released = Released();
    close.join();
    ASSERT_TRUE(released);
    Screen = nullptr;
    Pump(200);
    ASSERT_NE(GIFRecordProcessForm, nullptr);
    EXPECT_TRUE(IsWindowVisible(GIFRecordProcessForm->Handle()));
    TProcessElement& rows = GIFRecordProcessForm->ProcessElements();
    TProcessElement* row = rows.GetItem(rows.ItemCount() - 1);
    EXPECT_EQ(row->Title(), GIFCanceledUpload);
    EXPECT_EQ(row->MenuItems(), c.Items);
    EXPECT_TRUE(row->ObjectThreeDotMenu->Visible());
    const fs::path file = PathFromUtf8(row->FileName);
    EXPECT_TRUE(IsGIF(file)) << row->FileName;
    EXPECT_EQ(file.parent_path() == FSaves.Path(), c.InSaves) << row->FileName;
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Caption, WarningMsg);
    EXPECT_NE(Boxes[0].Text.find(row->FileName), std::string::npos) << Boxes[0].Text;
    if (!c.InSaves) fs::remove(file);
  }
}

TEST_F(GIFCaptureMainWin, SaveAndUploadWhoseUploadIsRefusedSaysWhereTheFileIs) {
  auto http = std::make_shared<TFakeHttp>();
  http->Reply(400, "<data><error>Too large</error></data>");
  Screen->HttpClientFactory = [http] { return http; };
  TProcessElement* row = Record(AfterSaveSet({asSave, asUpload}));
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(Saved().size(), 1u);
  EXPECT_TRUE(IsGIF(Saved().front()));
  EXPECT_EQ(PathFromUtf8(row->FileName), Saved().front());
  EXPECT_EQ(row->Title(), GIFSavedNotUploaded);
  EXPECT_EQ(row->MenuItems(), (TVisiblityMenuItemTypes{1, 3, 4, 7}));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Caption, GlobalErrorTitle);
  // Led as a refusal, not as the host's bare words.
  EXPECT_EQ(Boxes[0].Text.rfind(UploadRefused + "\r\n" + NetErrorStatus, 0), 0u) << Boxes[0].Text;
  EXPECT_NE(Boxes[0].Text.find(FormatText(GIFSavedAt, {row->FileName})), std::string::npos)
      << Boxes[0].Text;
}

// An upload that went up without its link says so, and that the GIF was deleted from
// the site again, before where the GIF is kept.
TEST_F(GIFCaptureMainWin, AFailedUploadSaysWhatBecameOfTheImage) {
  auto http = std::make_shared<TFakeHttp>();
  http->Reply(200, kUploadOk);
  for (int i = 0; i < 3; ++i) http->Reply(200, "<data><link></link></data>");
  http->Reply(200, "{\"success\":true}");
  Screen->HttpClientFactory = [http] { return http; };
  const std::string clientID = ImageHostClientID;
  ImageHostClientID = "0123456789abcde";  // the delete needs one
  TProcessElement* row = Record(AfterSaveSet({asUpload}));
  ImageHostClientID = clientID;
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text.rfind(
                ErrorUploadMsg + "\r\n" + NoLinkInReply + "\r\n" + UploadWithdrawn + "\r\n\r\n", 0),
            0u)
      << Boxes[0].Text;
  EXPECT_NE(Boxes[0].Text.find(row->FileName), std::string::npos) << Boxes[0].Text;
  fs::remove(PathFromUtf8(row->FileName));
}

TEST_F(GIFCaptureMainWin, ALinkTheHistoryCannotKeepIsShown) {
  // The history file is a folder: the line cannot be written.
  const fs::path history = PathFromUtf8(GetLinksFileName());
  const fs::path aside = history.string() + ".aside";
  std::error_code ignored;
  fs::rename(history, aside, ignored);
  fs::create_directories(history);
  auto http = std::make_shared<TFakeHttp>();
  http->Reply(200, kUploadOk);
  http->Reply(200, kSiteOk);
  Screen->HttpClientFactory = [http] { return http; };
  TProcessElement* row = Record(AfterSaveSet({asUpload}));
  fs::remove_all(history);
  fs::rename(aside, history, ignored);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Title(), GIFUploaded);
  EXPECT_EQ(row->Link, "https://site.test/v/aB3dE5f");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Caption, GlobalErrorTitle);
  EXPECT_NE(Boxes[0].Text.find("https://site.test/v/aB3dE5f"), std::string::npos) << Boxes[0].Text;
}

// The frames of a GIF file.
int GIFFrames(const fs::path& file) {
  TGIFImage gif;
  gif.LoadFromFile(Utf8FromPath(file));
  return gif.Images().Count();
}

// A frame file that cannot be written (a disk filled at once, any write error) stops the
// recording as the stop key does: the frames on the disk become the GIF, and the box names the
// folder and the system's reason.
TEST_F(GIFCaptureMainWin, AFrameThatCannotBeWrittenStopsTheRecordingAndSavesWhatIsOnTheDisk) {
  const RECT area{100, 80, 220, 170};
  TNoiseWindow noise(area);  // every frame differs: each is written
  constexpr int kFailAt = 8;
  Screen->StartCapture(AfterSaveSet({asSave}));
  // Frame 8's name is taken by a folder: the system refuses that file.
  const fs::path frames = PathFromUtf8(Screen->FramesFolder());
  ASSERT_TRUE(fs::create_directory(frames / (std::to_string(kFailAt) + ".bmp")));
  ASSERT_TRUE(Released()) << "the recording went on";  // long before its 12 s
  const std::vector<fs::path> saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  ASSERT_TRUE(IsGIF(saved.front()));
  const int gifFrames = GIFFrames(saved.front());
  EXPECT_GE(gifFrames, kFailAt / 2);
  EXPECT_LE(gifFrames, kFailAt);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Caption, WarningMsg);
  EXPECT_EQ(Boxes[0].Text,
            FormatText(GIFStoppedFramesNotWritten,
                       {GetGIFFramesFolder(), SysErrorMessage(ERROR_ACCESS_DENIED)}));
  EXPECT_EQ(Boxes[0].Header, NoProcessing);  // told once the GIF is saved
}

// Another program cut a frame file before the encode read it back: that frame is left out,
// the rest is saved, and the user is told.
TEST_F(GIFCaptureMainWin, AFrameFileThatCannotBeReadBackIsLeftOutAndTheRestSaved) {
  const RECT area{100, 80, 220, 170};
  TNoiseWindow noise(area);
  std::atomic<int> written{0};
  Screen->Recorder->FrameWriter = [&](const TFrameBitmap& bitmap, const std::string& file) {
    bitmap.SaveToFile(file);
    if (++written == 3) fs::resize_file(PathFromUtf8(file), 100);
  };
  Screen->StartCapture(AfterSaveSet({asSave}));
  ASSERT_TRUE(PumpUntil([&] { return written.load() >= 10; }, 8000));
  Screen->StopCapture();
  ASSERT_TRUE(Released());
  const std::vector<fs::path> saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  ASSERT_TRUE(IsGIF(saved.front()));
  EXPECT_GE(GIFFrames(saved.front()), 5);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Caption, WarningMsg);
  EXPECT_EQ(Boxes[0].Text, FormatText(GIFFramesLost, {1, GetGIFFramesFolder()}));
}

// The encode holds every frame it keeps until the save: a recording whose encode would need
// more memory than the process has is stopped before, with what it has, and a box says why.
// Held here to a budget of 30 frames beside the encode's reserve, as a 32-bit process is held
// at 4K.
TEST_F(GIFCaptureMainWin, ARecordingItsEncodeCouldNotHoldStopsEarlyAndIsSaved) {
  const RECT area{0, 40, 640, 440};
  TNoiseWindow noise(area);
  Screen->GIFAreaSelector1->SetBounds(area.left, area.top, area.right - area.left,
                                      area.bottom - area.top);
  Screen->GIFEncoder->Concurrency = 2;
  const TSize size{640, 400};
  const uint64_t budget =
      EncodeMemoryReserve(size, GIFFPSValue, 2) + 30 * EncodeFrameBytes(size, false);
  Screen->MemoryBudget = [budget] { return budget; };
  Screen->StartCapture(AfterSaveSet({asSave}));
  ASSERT_TRUE(Released()) << "the recording went on";  // long before its 12 s
  const std::vector<fs::path> saved = Saved();
  ASSERT_EQ(saved.size(), 1u);
  ASSERT_TRUE(IsGIF(saved.front()));
  const int frames = GIFFrames(saved.front());
  EXPECT_GE(frames, 10);
  // The watch looks five times a second; the reserve holds a second of frames for its lag.
  EXPECT_LE(frames, 30 + GIFFPSValue);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Caption, WarningMsg);
  EXPECT_EQ(Boxes[0].Text,
            FormatText(GIFStoppedMemoryLow, {FormatFileSize(static_cast<int64_t>(budget))}));
}

// A save that runs out of memory half-way (for an upload, the GIF is made in memory first):
// the GIF is kept as a failed save keeps it, and the box says why in the user's language.
TEST_F(GIFCaptureMainWin, ASaveThatRunsOutOfMemoryKeepsTheGIFAndSaysWhy) {
  for (const TSetAfterSave job : {AfterSaveSet({asSave}), AfterSaveSet({asUpload})}) {
    SCOPED_TRACE(int{job});
    if (!Screen) OpenScreen();
    Boxes.clear();
    Screen->HttpClientFactory = [] { return std::make_shared<TFakeHttp>(); };
    bool failed = false;
    const TProgressEvent progress = Screen->GIFEncoder->OnSaveProgress;
    Screen->GIFEncoder->OnSaveProgress = [&, progress](TGIFPersistent* sender, TProgressStage stage,
                                                       int percent, bool redraw, const TGIFRect& r,
                                                       const std::string& text) {
      if (stage == psRunning && !failed) {
        failed = true;
        throw std::bad_alloc();
      }
      progress(sender, stage, percent, redraw, r, text);
    };
    TProcessElement* row = Record(job);
    Screen = nullptr;
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(failed);
    EXPECT_EQ(row->ProcessType(), TProcessElementType::petError);
    EXPECT_EQ(row->Title(), GIFNotSaved);
    const fs::path kept = PathFromUtf8(row->FileName);
    EXPECT_TRUE(IsGIF(kept)) << row->FileName;
    EXPECT_EQ(kept.parent_path(), PathFromUtf8(KeptGIFFolder()));
    EXPECT_TRUE(Saved().empty());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Caption, GlobalErrorTitle);
    EXPECT_EQ(Boxes[0].Text,
              GIFNoMemoryToSave + "\r\n\r\n" + FormatText(GIFKeptAt, {row->FileName}));
    std::error_code ignored;
    fs::remove(kept, ignored);
  }
}

}  // namespace
}  // namespace qv::test
