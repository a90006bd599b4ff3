/*
 * Feeds key presses and releases to a recorder and shows the text it composes. Presses come as
 * ordinary window messages, releases from a low-level keyboard hook that sends private messages to
 * the focused edit, and Print Screen from polling at idle time. Gaining the focus installs the
 * hook; losing it removes the hook and then tells the recorder.
 */
#include "app/win_hotkey_edit_win.h"

#include "platform/text/wide_win.h"

namespace qv {

namespace {

// The edit whose hook is installed; the hook hands key releases to it alone.
TWinHotkeyEdit* GHookOwner = nullptr;

// The system reports left and right modifier keys apart; the edit knows one each.
uint32_t GenericModifier(uint32_t vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
    default:
      return vk;
  }
}

}  // namespace

bool TSystemKeyboardLayout::ProducesChar(uint32_t vk) const {
  return MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR) != 0;
}

std::string TSystemKeyboardLayout::KeyNameText(int32_t lParam) const {
  wchar_t name[256];
  const int length = GetKeyNameTextW(lParam, name, 256);
  return length > 0 ? FromWide(std::wstring_view(name, static_cast<size_t>(length))) : "";
}

uint32_t TSystemKeyboardLayout::ScanCode(uint32_t vk) const {
  return MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
}

void THookHandle::Reset(HHOOK hook) {
  if (FHook) UnhookWindowsHookEx(FHook);
  FHook = hook;
}

TWinHotkeyEdit::TWinHotkeyEdit(TComponent* owner) : TCustomEdit(owner) {
  ApEvn = new TApplicationEvents(this);
  ApEvn->OnIdle = [this](TObject*, bool& done) { ApplicationIdle(done); };
}

TWinHotkeyEdit::~TWinHotkeyEdit() {
  RemoveHook();
}

void TWinHotkeyEdit::InstallHook() {
  // The new hook is created before Reset releases the old one, so without this call a repeated
  // focus message would briefly have two installed.
  RemoveHook();
  HookExResult.Reset(
      SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardHookProc, GetModuleHandleW(nullptr), 0));
  if (HookExResult) GHookOwner = this;  // a failure only costs the key releases
}

void TWinHotkeyEdit::RemoveHook() {
  HookExResult.Reset();
  // Another edit may have become the owner by now, and its pointer must stay.
  if (GHookOwner == this) GHookOwner = nullptr;
}

// Windows calls this on the thread that installed the hook, so SendMessageW enters WndProc
// directly and the recorder has the release before the next hook sees it.
LRESULT CALLBACK TWinHotkeyEdit::KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0 && (wParam == WM_KEYUP || wParam == WM_SYSKEYUP) && GHookOwner &&
      GHookOwner->Focused()) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    const UINT message = wParam == WM_KEYUP ? WM_HOTKEYEDIT_KEYUP : WM_HOTKEYEDIT_SYSKEYUP;
    SendMessageW(GHookOwner->Handle(), message, GenericModifier(key->vkCode),
                 static_cast<LPARAM>(key->scanCode << 16));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void TWinHotkeyEdit::ShowRecorderText() {
  SetText(FRecorder.Text());
}

bool TWinHotkeyEdit::SetHotkeyText(uint32_t modifiers, uint32_t vKey) {
  if (!FRecorder.SetHotkeyText(modifiers, vKey)) return false;
  ShowRecorderText();
  return true;
}

void TWinHotkeyEdit::ApplicationIdle(bool&) {
  // Print Screen never arrives as a key-down message: look at the key itself.
  if (GetAsyncKeyState(VK_SNAPSHOT) != 0 && Focused())
    SendMessageW(Handle(), WM_KEYDOWN, VK_SNAPSHOT,
                 static_cast<LPARAM>(MapVirtualKeyW(VK_SNAPSHOT, MAPVK_VK_TO_VSC) << 16));
}

void TWinHotkeyEdit::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      FRecorder.KeyDown(static_cast<uint32_t>(message.WParam),
                        static_cast<int32_t>(message.LParam));
      ShowRecorderText();
      message.WParam = 0;  // the edit itself neither moves nor deletes anything
      break;
    case WM_CHAR:
      // The text shown is the recorder's alone, so the typed character is not passed on.
      message.WParam = 0;
      break;
    case WM_HOTKEYEDIT_KEYUP:
    case WM_HOTKEYEDIT_SYSKEYUP:
      FRecorder.KeyUp(static_cast<uint32_t>(message.WParam));
      ShowRecorderText();
      return;
    case WM_GETDLGCODE:
      // The base answers first because the flags are added to its result; without them a dialog
      // would use Tab and the arrows for navigation.
      TCustomEdit::WndProc(message);
      message.Result |= DLGC_WANTARROWS | DLGC_WANTTAB;
      return;
    case WM_SETFOCUS:
      InstallHook();
      break;
    case WM_KILLFOCUS:
      RemoveHook();
      FRecorder.FocusLost();
      break;
  }
  TCustomEdit::WndProc(message);
}

std::string HotkeyDisplayText(uint32_t value) {
  TWinHotkeyEdit edit(nullptr);  // never gets a window
  edit.SetHotkeyText(HotkeyModifiers(value), HotkeyVKey(value));
  return edit.Text();
}

}  // namespace qv
