// Which command a fired hotkey runs, the GIF submenu, the silent start parameter and
// the program-end release of silent captures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_globals.h"
#include "app/main_form_dispatch.h"
#include "app/silent_items.h"

namespace qv {
namespace {

// Stands in for an open capture screen. It holds the log of the targets by reference, so the calls
// on both fakes form one ordered list, and the targets must outlive the screen.
class FakeScreen : public IGIFCaptureScreen {
 public:
  explicit FakeScreen(std::vector<std::string>& log, TRecordState state) : Log(log), State(state) {}
  TRecordState RecordState() const override { return State; }
  // Stopping is only logged: State keeps its value, unlike in the two methods below.
  void StopCapture() override { Log.push_back("Stop"); }
  void PauseCapture() override {
    Log.push_back("Pause");
    // The state has to follow the command, so that the next press of the same hotkey meets a
    // paused recording and can take the resume branch.
    State = rsPaused;
  }
  void ResumeCapture() override {
    Log.push_back("Resume");
    State = rsRunning;
  }
  std::vector<std::string>& Log;
  TRecordState State;
};

// Notes the commands it is asked for instead of running them. Screen is borrowed, and null stands
// for no open capture screen.
class FakeTargets : public IHotkeyTargets {
 public:
  bool UploadInProgress() const override { return Uploading; }
  IGIFCaptureScreen* GIFCaptureScreen() override { return Screen; }
  void CaptureScreenClick() override { Log.push_back("CaptureScreen"); }
  void InstantSave() override { Log.push_back("InstantSave"); }
  void InstantUpload() override { Log.push_back("InstantUpload"); }
  void CaptureGIFOnPrimaryMonitor() override { Log.push_back("GIFCapture"); }
  void TellUploadInProgress() override { Log.push_back("TellUpload"); }
  std::vector<std::string> Log;
  bool Uploading = false;
  IGIFCaptureScreen* Screen = nullptr;
};

enum TScene { Idle, Uploading, Recording, Paused };

TEST(DispatchHotkey, EachHotkeyInEachSituation) {
  struct Case {
    THotkeyId Hotkey;
    TScene Scene;
    std::vector<std::string> Expected;
  };
  const Case cases[] = {
      {hkTakeScrShot, Idle, {"CaptureScreen"}},
      {hkNowScrSave, Idle, {"InstantSave"}},
      {hkNowGetScrLink, Idle, {"InstantUpload"}},
      {hkGIFCapture, Idle, {"GIFCapture"}},
      {hkGIFStopAndSave, Idle, {}},
      {hkGIFPauseAndResume, Idle, {}},
      // An upload blocks the screenshot commands, and says so, but not the GIF
      // capture screen.
      {hkTakeScrShot, Uploading, {"TellUpload"}},
      {hkNowScrSave, Uploading, {"TellUpload"}},
      {hkNowGetScrLink, Uploading, {"TellUpload"}},
      {hkGIFCapture, Uploading, {"GIFCapture"}},
      // An open capture screen blocks the screenshot commands and takes the GIF keys.
      {hkTakeScrShot, Recording, {}},
      {hkNowScrSave, Recording, {}},
      {hkGIFCapture, Recording, {}},
      {hkGIFStopAndSave, Recording, {"Stop"}},
      {hkGIFPauseAndResume, Recording, {"Pause"}},
      {hkGIFStopAndSave, Paused, {}},
      {hkGIFPauseAndResume, Paused, {"Resume"}},
  };
  for (const Case& c : cases) {
    FakeTargets targets;
    // A screen is built in every case, but the targets get it only in the two scenes with a
    // recording. In the others its state has no effect.
    FakeScreen screen(targets.Log, c.Scene == Paused ? rsPaused : rsRunning);
    targets.Uploading = c.Scene == Uploading;
    if (c.Scene == Recording || c.Scene == Paused) targets.Screen = &screen;
    DispatchHotkey(c.Hotkey, targets);
    // Comparing the whole list also catches a second command after the right one, and a command
    // where the table has an empty list.
    EXPECT_EQ(targets.Log, c.Expected) << "hotkey " << c.Hotkey << " scene " << c.Scene;
  }
}

TEST(DispatchHotkey, PauseTwiceResumesAndOtherStatesIgnoreTheGIFKeys) {
  FakeTargets targets;
  FakeScreen screen(targets.Log, rsRunning);
  targets.Screen = &screen;
  DispatchHotkey(hkGIFPauseAndResume, targets);
  DispatchHotkey(hkGIFPauseAndResume, targets);
  EXPECT_EQ(targets.Log, (std::vector<std::string>{"Pause", "Resume"}));
  for (TRecordState state : {rsNone, rsAborted, rsFinalizing, rsFinished}) {
    // Without this, the two entries from above would still be in the log and the check for an
    // empty one would fail.
    targets.Log.clear();
    screen.State = state;
    DispatchHotkey(hkGIFStopAndSave, targets);
    DispatchHotkey(hkGIFPauseAndResume, targets);
    EXPECT_TRUE(targets.Log.empty()) << state;
  }
}

TEST(HotkeyOfAtom, FindsTheHotkeyByItsAtomOnly) {
  // The position in the array is the hotkey id: the first atom belongs to hkTakeScrShot, the last
  // to hkGIFPauseAndResume. The third hotkey has no atom, so its slot holds 0.
  const std::array<uint16_t, hkCount> atoms{0xC001, 0xC002, 0, 0xC004, 0xC005, 0xC006};
  EXPECT_EQ(HotkeyOfAtom(0xC001, atoms), hkTakeScrShot);
  EXPECT_EQ(HotkeyOfAtom(0xC006, atoms), hkGIFPauseAndResume);
  EXPECT_EQ(HotkeyOfAtom(0, atoms), std::nullopt);  // a missing atom names nothing
  EXPECT_EQ(HotkeyOfAtom(0xC003, atoms), std::nullopt);
  // The low 16 bits equal the first atom, 0xC001. Cutting the value to 16 bits before comparing
  // would wrongly find hkTakeScrShot.
  EXPECT_EQ(HotkeyOfAtom(0x1C001, atoms), std::nullopt);
}

TEST(GIFCaptureMenuEntries, OneItemPerMonitorInListOrder) {
  // With 2 in front, numbering by position would give "Ekran 1" for the first item and fail.
  const std::vector<TGIFMenuEntry> entries = GIFCaptureMenuEntries({2, 1, 3}, "Ekran");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Caption, "Ekran 2");
  EXPECT_EQ(entries[0].MonitorNumber, 2);
  EXPECT_EQ(entries[2].Caption, "Ekran 3");
  EXPECT_TRUE(GIFCaptureMenuEntries({}, "Ekran").empty());
}

TEST(IsSilentStartParameter, OnlyALowerCaseSTrimmed) {
  const std::pair<const char*, bool> cases[] = {
      {"s", true}, {" s ", true}, {"\ts", true}, {"S", false},
      {"", false}, {"ss", false}, {"-s", false}, {"s x", false},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(IsSilentStartParameter(text), expected) << text;
}

TEST(FreeSilentItems, ReleasesEveryRecordAndEmptiesTheList) {
  // SilentItems is a global list that owns its records through unique_ptr, so it must be empty
  // again when the test ends.
  SilentItems.push_back(std::make_unique<TSilentRec>());
  SilentItems.back()->ScreenMem.assign(1000, 1);
  SilentItems.push_back(std::make_unique<TSilentRec>());
  FreeSilentItems();
  EXPECT_TRUE(SilentItems.empty());
  FreeSilentItems();  // twice is harmless
  EXPECT_TRUE(SilentItems.empty());
}

}  // namespace
}  // namespace qv
