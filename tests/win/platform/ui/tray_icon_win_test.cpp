/*
 * Tests the tray icon against the running shell: Shell_NotifyIconW tells whether an icon is held,
 * and window searches and screen shots show the menu, the balloon and the animation. Mouse events
 * are imitated by sending the icon's window the callback message itself. Each test makes its own
 * TTrayIcon under the application object of TUiTest. The icon handles given to it are declared
 * first, so they outlive it.
 */
#include "platform/ui/tray_icon_win.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/threading/dispatcher.h"
#include "platform/ui/forms_win.h"
#include "platform/ui/menus_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// The shell answers a modify of an icon it does not hold with FALSE.
bool IconPresent(HWND window) {
  // uFlags stays 0, so the modify changes nothing about the icon and serves as a pure question.
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uID = TTrayIcon::IconId;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// Puts a point in wParam, the event in the low word of lParam and the icon's id in its high word.
// SendMessageW returns only after the window has handled the message, so callers can check their
// counters at once.
void ShellCallback(const TTrayIcon& icon, UINT event, UINT id = TTrayIcon::IconId) {
  SendMessageW(icon.Handle(), TTrayIcon::CallbackMessage, MAKEWPARAM(20, 30),
               MAKELPARAM(event, id));
}

// A 16x16 icon of one colour; DestroyIcon frees it.
HICON SolidIcon(COLORREF color) {
  TDibSection pixels(16, 16);
  // A COLORREF has red in its lowest byte, the 32-bit pixel has blue there, so the channels change
  // places: RGB(220, 40, 40) is 0x2828DC and becomes 0xFFDC2828.
  pixels.View().Fill(0xFF000000u | (GetRValue(color) << 16) | (GetGValue(color) << 8) |
                     GetBValue(color));
  TBitmapHandle mask(CreateBitmap(16, 16, 1, 1, nullptr));
  ICONINFO info{TRUE, 0, 0, mask.Get(), pixels.Handle()};
  // CreateIconIndirect copies both bitmaps, so mask and pixels may be freed on return.
  return CreateIconIndirect(&info);
}

struct TIconDeleter {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using TIconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, TIconDeleter>;

// EnumWindows passes its callback a single value, so this carries the wanted class in and the
// match out.
struct TClassSearch {
  const wchar_t* Class;
  HWND Found;
};

// Returning FALSE ends the enumeration, so the first match is the one kept.
BOOL CALLBACK MatchVisibleOfClass(HWND hwnd, LPARAM data) {
  auto* search = reinterpret_cast<TClassSearch*>(data);
  wchar_t name[64];
  if (IsWindowVisible(hwnd) && GetClassNameW(hwnd, name, 64) && !lstrcmpW(name, search->Class)) {
    search->Found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// Gives null when no visible top-level window has the class, so callers can poll it until one
// appears.
HWND FindVisibleWindowOfClass(const wchar_t* className) {
  TClassSearch search{className, nullptr};
  EnumWindows(MatchVisibleOfClass, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

using TrayIcon = TUiTest;

TEST_F(TrayIcon, IsInTheNotificationAreaExactlyWhileVisible) {
  TIconHandle red(SolidIcon(RGB(220, 40, 40)));
  auto* tray = new TTrayIcon(App.get());
  // Kept in a local because the shell is still asked about this window after the component is
  // deleted.
  const HWND window = tray->Handle();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IconPresent(window));
  tray->SetIcon(red.get());
  tray->SetHint(std::string(300, 'h'));  // longer than the shell keeps
  EXPECT_FALSE(IconPresent(window)) << "hidden icons are not added by a change";
  tray->SetVisible(true);
  EXPECT_TRUE(IconPresent(window));
  tray->SetHint("Quenvarlix");
  EXPECT_TRUE(IconPresent(window));
  tray->SetVisible(false);
  EXPECT_FALSE(IconPresent(window));
  tray->SetVisible(true);
  EXPECT_TRUE(IconPresent(window));
  delete tray;
  EXPECT_FALSE(IconPresent(window)) << "destroying the component removes its icon";
}

TEST_F(TrayIcon, AddsItselfAgainWhenTheShellAnnouncesARestart) {
  TTrayIcon tray(App.get());
  // Registering the same string gives the same message number throughout the session, so this
  // equals the number the shell broadcasts.
  const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  SendMessageW(tray.Handle(), taskbarCreated, 0, 0);
  EXPECT_FALSE(IconPresent(tray.Handle())) << "a hidden icon stays away";
  tray.SetVisible(true);
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = tray.Handle();
  data.uID = TTrayIcon::IconId;
  // Goes behind the component's back: it still counts as visible while the shell holds nothing.
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));  // what a shell restart does
  EXPECT_FALSE(IconPresent(tray.Handle()));
  // Sent as the shell broadcasts it, to every top-level window.
  DWORD_PTR result = 0;
  // A broadcast reaches top-level windows only, so the icon's window must be one. The abort flag
  // and the 2000 ms limit keep another program's hung window from blocking the test.
  SendMessageTimeoutW(HWND_BROADCAST, taskbarCreated, 0, 0, SMTO_ABORTIFHUNG, 2000, &result);
  EXPECT_TRUE(IconPresent(tray.Handle()));
}

TEST_F(TrayIcon, MouseCallbacksReachTheirHandlers) {
  TTrayIcon tray(App.get());
  tray.SetVisible(true);
  int clicks = 0, doubleClicks = 0;
  tray.OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, &tray);
    ++clicks;
  };
  tray.OnDblClick = [&](TObject*) { ++doubleClicks; };
  // A click counts on release: WM_LBUTTONUP gives 1 and WM_LBUTTONDOWN gives 0. The counters
  // restart for each row, so the numbers are per event and not running totals.
  const struct {
    UINT Event;
    UINT Id;
    int Clicks, DoubleClicks;
  } cases[] = {
      {WM_LBUTTONUP, TTrayIcon::IconId, 1, 0},         {WM_LBUTTONDBLCLK, TTrayIcon::IconId, 0, 1},
      {WM_MOUSEMOVE, TTrayIcon::IconId, 0, 0},         {WM_LBUTTONDOWN, TTrayIcon::IconId, 0, 0},
      {WM_CONTEXTMENU, TTrayIcon::IconId, 0, 0},        // no menu: nothing
      {WM_LBUTTONDBLCLK, TTrayIcon::IconId + 1, 0, 0},  // another icon's
  };
  for (const auto& c : cases) {
    clicks = doubleClicks = 0;
    ShellCallback(tray, c.Event, c.Id);
    EXPECT_EQ(clicks, c.Clicks) << "event " << c.Event << " id " << c.Id;
    EXPECT_EQ(doubleClicks, c.DoubleClicks) << "event " << c.Event << " id " << c.Id;
  }
}

TEST_F(TrayIcon, NothingIsReachedWhileAModalFormIsOpen) {
  TTrayIcon tray(App.get());
  tray.SetVisible(true);
  TPopupMenu menu(App.get());
  int events = 0;
  menu.OnPopup = [&](TObject*) { ++events; };
  tray.PopupMenu = &menu;
  tray.OnClick = [&](TObject*) { ++events; };
  tray.OnDblClick = [&](TObject*) { ++events; };
  auto* dialog = new TTestForm(App.get());
  HWND foreground = nullptr;
  // ShowModal blocks until a result is set, so the events are queued beforehand and run inside its
  // loop. Setting the result last lets the dialog close after all three were sent.
  MainThread().Queue(nullptr, [&] {
    for (UINT event : {WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_CONTEXTMENU}) ShellCallback(tray, event);
    foreground = GetForegroundWindow();
    dialog->SetModalResult(mrOk);
  });
  dialog->ShowModal();
  EXPECT_EQ(events, 0);
  EXPECT_EQ(foreground, dialog->Handle()) << "the icon brings the modal form forward";
  EXPECT_EQ(TForm::ModalForm(), nullptr);
  // With the dialog closed the same event counts again, from 0 to 1, which shows that the handlers
  // were connected all along.
  ShellCallback(tray, WM_LBUTTONDBLCLK);
  EXPECT_EQ(events, 1);
  delete dialog;
}

TEST_F(TrayIcon, AHandlerThatThrowsIsReportedAndTheIconGoesOn) {
  TTrayIcon tray(App.get());
  int doubleClicks = 0;
  tray.OnDblClick = [&](TObject*) {
    if (++doubleClicks == 1) throw std::runtime_error("handler failed");
  };
  ShellCallback(tray, WM_LBUTTONDBLCLK);
  ShellCallback(tray, WM_LBUTTONDBLCLK);
  EXPECT_EQ(doubleClicks, 2);
  // The exception does not leave SendMessageW; its text lands in Errors once, and the second call,
  // which does not throw, adds nothing.
  ASSERT_EQ(Errors, std::vector<std::string>{"handler failed"});
  Errors.clear();
}

TEST_F(TrayIcon, ContextMenuOpensAtTheCursorAndRunsTheChosenItem) {
  TTrayIcon tray(App.get());
  tray.SetVisible(true);
  TPopupMenu menu(App.get());
  auto* item = new TMenuItem(App.get());
  item->Caption = "Uygulamayı Kapat";
  int chosen = 0;
  item->OnClick = [&](TObject*) { ++chosen; };
  menu.Items().Add(item);
  TComponent* opener = nullptr;
  // PopupComponent is read while the menu is opening, when it names the component that asked for
  // it.
  menu.OnPopup = [&](TObject*) { opener = menu.PopupComponent; };
  tray.PopupMenu = &menu;

  SetCursorPos(300, 200);
  RECT shown{};
  std::atomic<bool> found = false;
  // The menu runs its own loop and ShellCallback returns only once it has closed, so the keys must
  // come from another thread. It looks for #32768, the system's menu class, up to 200 times with
  // 10 ms pauses, about two seconds.
  std::thread keys([&] {
    for (int i = 0; i < 200 && !found; ++i, Sleep(10))
      if (HWND popup = FindVisibleWindowOfClass(L"#32768")) found = GetWindowRect(popup, &shown);
    INPUT input[4] = {};
    for (INPUT& in : input) in.type = INPUT_KEYBOARD;
    // Entries 0 and 1 press and release Down, which selects the only item; 2 and 3 do the same
    // with Return, which runs it.
    input[0].ki.wVk = input[1].ki.wVk = VK_DOWN;
    input[2].ki.wVk = input[3].ki.wVk = VK_RETURN;
    input[1].ki.dwFlags = input[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, input, sizeof(INPUT));
  });
  ShellCallback(tray, WM_CONTEXTMENU);
  // The thread writes shown, so it must have ended before the position is read.
  keys.join();
  EXPECT_EQ(opener, &tray);
  ASSERT_TRUE(found);
  // The menu opens at the cursor set above, not at the (20, 30) that ShellCallback puts in the
  // message.
  EXPECT_EQ(shown.left, 300);
  EXPECT_EQ(shown.top, 200);
  EXPECT_EQ(chosen, 1);
}

TEST_F(TrayIcon, BalloonIsTakenOnlyWhileTheIconIsShownAndAppears) {
  TIconHandle blue(SolidIcon(RGB(40, 90, 220)));
  TTrayIcon tray(App.get());
  tray.SetIcon(blue.get());
  tray.BalloonTitle = "Quenvarlix";
  tray.BalloonHint = std::string(400, 'b');  // longer than a balloon holds
  tray.BalloonFlags = TBalloonFlags::bfInfo;
  tray.BalloonTimeout = 100000;
  // Refused because the icon is still hidden; the same call succeeds once it is visible.
  EXPECT_FALSE(tray.ShowBalloonHint());
  tray.SetVisible(true);
  tray.BalloonHint = "Ekran görüntüsü için Print Screen tuşuna basın.";
  ASSERT_TRUE(tray.ShowBalloonHint());
  // The shell draws the bubble a few seconds later, as a tooltip window of its own.
  HWND bubble = nullptr;
  ASSERT_TRUE(
      PumpUntil([&] { return (bubble = FindVisibleWindowOfClass(L"tooltips_class32")); }, 6000));
  DWORD owner = 0;
  GetWindowThreadProcessId(bubble, &owner);
  // Tooltip windows are a common class that this process could own too, so the owner is compared
  // to be sure the bubble is the shell's.
  EXPECT_NE(owner, GetCurrentProcessId());
  Pump(300);
  RECT r{};
  GetWindowRect(bubble, &r);
  // Grabs from the screen's corner to 10 pixels past the bubble, but at least 210 x 70.
  TDibSection shot =
      GrabScreen(0, 0, std::max<int>(r.right, 200) + 10, std::max<int>(r.bottom, 60) + 10);
  KeepScreenshot(shot, "tray_balloon");
}

TEST_F(TrayIcon, AnimationCyclesTheIconsAndStopsOnTheOwnIcon) {
  TIconHandle red(SolidIcon(RGB(220, 40, 40))), green(SolidIcon(RGB(40, 200, 60))),
      blue(SolidIcon(RGB(40, 90, 220)));
  TTrayIcon tray(App.get());
  tray.SetIcon(red.get());
  tray.AnimateInterval = 40;  // read at each step: set before the first
  tray.Animate = true;        // no icons yet: nothing changes
  tray.SetVisible(true);
  // More than three intervals of 40 ms, so animation steps with an empty list do come due.
  Pump(150);
  tray.Icons = {green.get(), blue.get()};
  Pump(200);
  const HWND trayWindow = FindWindowW(nullptr, L"Wine System Tray");
  if (!trayWindow) GTEST_SKIP() << "no tray window of the shell to look at";
  // Which colours the shell's tray window shows over a while.
  auto seen = [&](int milliseconds) {
    std::set<COLORREF> colours;
    const auto end = GetTickCount64() + milliseconds;
    while (GetTickCount64() < end) {
      // Pausing 15 ms between shots stays below the 40 ms step, so both icons should be caught
      // within the 600 ms asked for below.
      Pump(15);
      RECT r{};
      GetWindowRect(trayWindow, &r);
      TDibSection shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
      for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x) {
          const uint32_t p = shot.View().At(x, y) & 0xFFFFFF;
          for (COLORREF c : {RGB(220, 40, 40), RGB(40, 200, 60), RGB(40, 90, 220)})
            if (Near(p, (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c), 6))
              colours.insert(c);
        }
    }
    return colours;
  };
  // Red is the icon's own and must be absent while the animation runs; after the stop it must be
  // the only one left.
  EXPECT_EQ(seen(600), (std::set<COLORREF>{RGB(40, 200, 60), RGB(40, 90, 220)}));
  tray.Animate = false;
  Pump(100);
  EXPECT_EQ(seen(300), (std::set<COLORREF>{RGB(220, 40, 40)}));
}

}  // namespace
}  // namespace qv::test
