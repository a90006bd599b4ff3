/*
 * Registers the program's global hotkeys with Windows and checks who owns each combination, what
 * the notice lists and what comes back after a suspension. The fixture gives every command a known
 * key, clears leftover atoms and adds fresh ones, because an atom is the id its hotkey is
 * registered under. A second window, Holder, plays the other program: Hold fails when a
 * combination is already registered, so it serves both to create a conflict and to probe for one.
 * A successful probe has to be released, or it would itself block later registrations.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/hotkeys_win.h"
#include "app/inf_form_win.h"
#include "app/message_texts.h"
#include "app/monitor_layout.h"
#include "app/settings_store.h"
#include "app/win_hotkey_edit_win.h"
#include "platform/text/format.h"
#include "platform/text/wide_win.h"
#include "platform/ui/form_helpers_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// Keys named by the key table, so the texts do not depend on the layout.
constexpr uint32_t kValues[hkCount] = {
    HotkeyValue(VK_F9, MOD_CTRL_BIT),
    HotkeyValue(VK_F10, MOD_CTRL_BIT | MOD_SHIFT_BIT),
    HotkeyValue(VK_F11, MOD_ALT_BIT),
    HotkeyValue(VK_F12, MOD_CTRL_BIT | MOD_ALT_BIT),
    HotkeyValue(VK_F6, MOD_SHIFT_BIT | MOD_ALT_BIT),
    HotkeyValue(VK_F7, MOD_CTRL_BIT | MOD_SHIFT_BIT | MOD_ALT_BIT),
};

class GlobalHotkeys : public TUiTest {
 protected:
  // The pointers stand in hotkey index order, so settings[i], kValues[i] and Saved[i] belong to
  // the same command. TearDown repeats the list and must keep the same order.
  void SetUp() override {
    TUiTest::SetUp();
    uint32_t* settings[hkCount] = {&HKeyTakeScrShot, &HKeyNowScrSave,     &HKeyNowGetScrLink,
                                   &HKeyGIFCapture,  &HKeyGIFStopAndSave, &HKeyGIFPauseAndResume};
    for (size_t i = 0; i < hkCount; ++i) {
      Saved[i] = *settings[i];
      *settings[i] = kValues[i];
    }
    PrimaryMonitorLeft = PrimaryMonitorTop = 0;
    PrimaryMonitorWidth = GetSystemMetrics(SM_CXSCREEN);
    PrimaryMonitorHeight = GetSystemMetrics(SM_CYSCREEN);
    Main = new TTestForm(App.get());
    HotkeyWindow = Main->Handle();
    Holder = new TTestForm(App.get());
    // Global atoms outlive processes: a program of this prefix that ended without
    // deleting its atoms leaves references behind.
    for (std::string_view name : HotkeyAtomNames) {
      const std::wstring wide = ToWide(name);
      // Each delete drops one reference, and the name disappears with the last one. Starting from
      // none lets a single DeleteHotkeyAtoms clear the names; the limit of 100 keeps the loop
      // finite.
      for (int i = 0; i < 100; ++i) {
        const ATOM left = GlobalFindAtomW(wide.c_str());
        if (!left) break;
        GlobalDeleteAtom(left);
      }
    }
    ASSERT_TRUE(AddHotkeyAtoms());
  }
  // The order matters: hotkeys are unregistered while their window and atoms still exist, then the
  // atoms go, and the forms go last with the application.
  void TearDown() override {
    UnregisterHotkeys();
    DeleteHotkeyAtoms();
    HotkeyWindow = nullptr;
    uint32_t* settings[hkCount] = {&HKeyTakeScrShot, &HKeyNowScrSave,     &HKeyNowGetScrLink,
                                   &HKeyGIFCapture,  &HKeyGIFStopAndSave, &HKeyGIFPauseAndResume};
    for (size_t i = 0; i < hkCount; ++i) *settings[i] = Saved[i];
    TUiTest::TearDown();
    EXPECT_EQ(InfForm, nullptr);  // went with the application that owns it
  }
  // Another window takes the combination first; true when it could.
  bool Hold(size_t index) {
    // Windows refuses a combination that is already registered, whichever window has it. The ids
    // start at 100, far below the atom range at 0xC000.
    return RegisterHotKey(Holder->Handle(), static_cast<int>(100 + index),
                          HotkeyModifiers(kValues[index]), HotkeyVKey(kValues[index]));
  }
  // Without a successful Hold before it, this call just fails and changes nothing.
  void Release(size_t index) { UnregisterHotKey(Holder->Handle(), static_cast<int>(100 + index)); }
  // Builds the expected key text with the hotkey edit control, so the tests compare notices with
  // the wording a user sees there.
  static std::string Rendering(uint32_t value) {
    TWinHotkeyEdit edit(nullptr);
    edit.SetHotkeyText(HotkeyModifiers(value), HotkeyVKey(value));
    return edit.Text();
  }
  static std::vector<std::string> Lines(TInfForm* form) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < form->ItemBox->ControlCount(); ++i)
      if (auto* label = dynamic_cast<TLabel*>(form->ItemBox->Controls(i)))
        lines.push_back(label->Caption());
    return lines;
  }

  uint32_t Saved[hkCount] = {};
  TTestForm* Main = nullptr;
  TTestForm* Holder = nullptr;
};

TEST_F(GlobalHotkeys, TheAtomsCarryTheirNamesAndDeletingClearsThemAll) {
  for (size_t i = 0; i < hkCount; ++i) {
    ASSERT_NE(HotkeyAtoms[i], 0);
    wchar_t name[64] = {};
    GlobalGetAtomNameW(HotkeyAtoms[i], name, 64);
    EXPECT_EQ(FromWide(name), HotkeyAtomNames[i]);
  }
  DeleteHotkeyAtoms();
  for (size_t i = 0; i < hkCount; ++i) {
    EXPECT_EQ(HotkeyAtoms[i], 0);
    EXPECT_EQ(GlobalFindAtomW(ToWide(HotkeyAtomNames[i]).c_str()), 0);
  }
  DeleteHotkeyAtoms();  // nothing to delete: no harm
  EXPECT_TRUE(AddHotkeyAtoms());
}

TEST_F(GlobalHotkeys, DeletingStopsAtTheFirstFailureAndForgetsAllAtoms) {
  // Added and deleted at once, which leaves a number that no longer names an atom and makes its
  // deletion fail.
  const ATOM stale = GlobalAddAtomW(L"QVARLIXTestStaleAtom");
  GlobalDeleteAtom(stale);
  HotkeyAtoms[hkNowGetScrLink] = stale;
  DeleteHotkeyAtoms();
  for (size_t i = 0; i < hkCount; ++i) {
    EXPECT_EQ(HotkeyAtoms[i], 0) << i;
    const ATOM left = GlobalFindAtomW(ToWide(HotkeyAtomNames[i]).c_str());
    // Deletion fails at index 2, so the names at 0 and 1 are gone while 2 to 5 are still found.
    // The real atom at 2 was overwritten in the array, so it can only be found by name.
    EXPECT_EQ(left != 0, i != hkTakeScrShot && i != hkNowScrSave) << i;
    if (left) GlobalDeleteAtom(left);
  }
  EXPECT_TRUE(AddHotkeyAtoms());
}

TEST_F(GlobalHotkeys, AllFreeRegistersEveryEnabledOneUnderItsAtomWithoutANotice) {
  EXPECT_TRUE(RegisterHotkeys(true, true, true, true, true, false));
  EXPECT_EQ(InfForm, nullptr);
  for (size_t i = 0; i < hkCount; ++i) {
    const bool ours = !Hold(i);  // taken: it is registered already
    EXPECT_EQ(ours, i != hkGIFPauseAndResume) << i;
    if (!ours) Release(i);
  }
  // Pressing one fires WM_HOTKEY with its atom.
  INPUT keys[4] = {};
  // Ctrl down, F9 down, F9 up, Ctrl up: the first two entries press and the last two release, so
  // no key stays down for later tests.
  const WORD order[4] = {VK_CONTROL, VK_F9, VK_F9, VK_CONTROL};
  for (int k = 0; k < 4; ++k) {
    keys[k].type = INPUT_KEYBOARD;
    keys[k].ki.wVk = order[k];
    keys[k].ki.dwFlags = k >= 2 ? KEYEVENTF_KEYUP : 0;
  }
  WPARAM fired = 0;
  // WM_HOTKEY carries the registration id in WParam. Zero is not a valid atom, so it can mean
  // "nothing yet".
  App->OnMessage = [&](TMsg& msg, bool&) {
    if (msg.Message == WM_HOTKEY) fired = msg.WParam;
  };
  SendInput(4, keys, sizeof(INPUT));
  EXPECT_TRUE(PumpUntil([&] { return fired != 0; }));
  EXPECT_EQ(fired, HotkeyAtoms[hkTakeScrShot]);

  UnregisterHotkeys();
  for (size_t i = 0; i < hkCount; ++i) {
    EXPECT_TRUE(Hold(i)) << i;  // free again
    Release(i);
  }
}

TEST_F(GlobalHotkeys, HeldCombinationsAreListedInHotkeyOrderAndTheRestStillRegister) {
  // Taken in the order 4, 1, 3 on purpose: the notice must list 1 before 4, whatever order they
  // were taken in.
  ASSERT_TRUE(Hold(hkGIFStopAndSave));
  ASSERT_TRUE(Hold(hkNowScrSave));
  ASSERT_TRUE(Hold(hkGIFCapture));
  // A disabled hotkey is not tried, so its conflict is not reported.
  EXPECT_FALSE(RegisterHotkeys(true, true, true, false, true, true));
  ASSERT_NE(InfForm, nullptr);
  EXPECT_EQ(Lines(InfForm), (std::vector<std::string>{
                                FormatText(ShortcutIgnored, {Rendering(kValues[hkNowScrSave])}),
                                FormatText(ShortcutIgnored, {Rendering(kValues[hkGIFStopAndSave])}),
                            }));
  // A literal text as well, since the comparison above would still pass if the rendering were
  // wrong on both sides.
  EXPECT_NE(Lines(InfForm)[0].find("Ctrl + Shift + F10"), std::string::npos);
  EXPECT_EQ(App->MainForm(), InfForm);
  EXPECT_TRUE(IsWindowVisible(InfForm->Handle()));
  EXPECT_TRUE(GetWindowLongW(InfForm->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  for (size_t i : {hkTakeScrShot, hkNowGetScrLink, hkGIFPauseAndResume}) {
    EXPECT_FALSE(Hold(i)) << i;  // ours
  }

  // A second failure makes a new notice, which replaces the first: one at a time, not
  // one on top of the other.
  const HWND first = InfForm->Handle();
  UnregisterHotkeys();
  // Holder still has hkNowScrSave, so the one hotkey enabled here fails again and gives a single
  // line.
  EXPECT_FALSE(RegisterHotkeys(false, true, false, false, false, false));
  ASSERT_NE(InfForm, nullptr);
  EXPECT_NE(InfForm->Handle(), first);
  EXPECT_EQ(Lines(InfForm).size(), 1u);
  EXPECT_FALSE(IsWindowVisible(first));
  EXPECT_TRUE(IsWindowVisible(InfForm->Handle()));
  EXPECT_EQ(App->MainForm(), InfForm);
  // The old window is hidden at once, but its destruction is expected only after messages have
  // run.
  Pump(100);
  EXPECT_FALSE(IsWindow(first)) << "the first notice is still there";
  EXPECT_TRUE(IsWindowVisible(InfForm->Handle()));
  EXPECT_EQ(App->MainForm(), InfForm);
}

// One key stored for several commands: the first has it, and the notice says that the
// others clash with this program, once, not that another program holds it.
TEST_F(GlobalHotkeys, AKeySharedByTheProgramsOwnCommandsIsNamedAsSuchOnce) {
  const uint32_t shared = kValues[hkTakeScrShot];
  for (uint32_t* h : {&HKeyTakeScrShot, &HKeyNowScrSave, &HKeyNowGetScrLink, &HKeyGIFCapture,
                      &HKeyGIFStopAndSave, &HKeyGIFPauseAndResume})
    *h = shared;
  const std::string duplicate = FormatText(ShortcutDuplicate, {Rendering(shared)});
  const std::string taken = FormatText(ShortcutIgnored, {Rendering(shared)});
  const struct {
    const char* name;
    bool held;  // another program has it too
    // When the key is held elsewhere, the first command reports it as taken; the five others share
    // one duplicate line in both cases.
    std::vector<std::string> lines;
  } cases[] = {
      {"ours alone", false, {duplicate}},
      {"another program's too", true, {taken, duplicate}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.held) {
      ASSERT_TRUE(Hold(hkTakeScrShot));
    }
    EXPECT_FALSE(RegisterHotkeys(true, true, true, true, true, true));
    ASSERT_NE(InfForm, nullptr);
    EXPECT_EQ(Lines(InfForm), c.lines);
    if (!c.held) {
      EXPECT_FALSE(Hold(hkTakeScrShot)) << "the first command has the key";
    }
    UnregisterHotkeys();
    Release(hkTakeScrShot);
  }
}

TEST_F(GlobalHotkeys, SuspendedHotkeysComeBackOnEveryPathUnlessKept) {
  const bool saved[hkCount] = {CheckTakeScrShot,        CheckNowScrSave,
                               CheckNowGetScrLink,      CheckHKeyGIFCapture,
                               CheckHKeyGIFStopAndSave, CheckHKeyGIFPauseAndResume};
  // TSuspendedHotkeys is not told which hotkeys to bring back, so every switch is turned on before
  // all six are expected.
  CheckTakeScrShot = CheckNowScrSave = CheckNowGetScrLink = CheckHKeyGIFCapture =
      CheckHKeyGIFStopAndSave = CheckHKeyGIFPauseAndResume = true;
  ASSERT_TRUE(RegisterHotkeys(true, true, true, true, true, true));
  // A Hold that succeeds proves a hotkey is missing; it is released first so that the probe leaves
  // nothing behind.
  auto allOurs = [&] {
    for (size_t i = 0; i < hkCount; ++i) {
      if (Hold(i)) {
        Release(i);
        return false;
      }
    }
    return true;
  };
  try {
    TSuspendedHotkeys suspended;
    for (size_t i = 0; i < hkCount; ++i) {
      EXPECT_TRUE(Hold(i)) << i;  // free while the dialog would be open
      // Released before the throw, because a combination still held here could not be registered
      // again.
      Release(i);
    }
    // Unwinding destroys the suspension before the handler runs, so the hotkeys are back by the
    // check below.
    throw std::runtime_error("the dialog could not be made");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(allOurs());
  {
    TSuspendedHotkeys suspended;  // Cancel: the same
  }
  EXPECT_TRUE(allOurs());
  {
    TSuspendedHotkeys suspended;
    suspended.Keep();  // OK registered its own; nothing comes back
  }
  EXPECT_TRUE(Hold(hkTakeScrShot));
  Release(hkTakeScrShot);
  CheckTakeScrShot = saved[0];
  CheckNowScrSave = saved[1];
  CheckNowGetScrLink = saved[2];
  CheckHKeyGIFCapture = saved[3];
  CheckHKeyGIFStopAndSave = saved[4];
  CheckHKeyGIFPauseAndResume = saved[5];
}

}  // namespace
}  // namespace qv::test
