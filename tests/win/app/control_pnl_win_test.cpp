/*
 * Drives the settings dialog as a user would and checks what comes of it in the program's global
 * settings, in the registry, in the hotkeys Windows holds and on the screen. The fixture starts
 * each test with default settings, an empty registry key, a temporary folder and registered
 * hotkeys, and clears these up afterwards. The link history and the update check are fakes, and
 * message boxes are answered with Yes and collected in Boxes. Where OK is meant to succeed, a test
 * first unregisters the hotkeys, because OK registers them anew. Modal windows and menus block the
 * test's thread, so their input comes from a second thread.
 */
#include "app/control_pnl_win.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "app/app_globals.h"
#include "app/file_names_win.h"
#include "app/hotkeys_win.h"
#include "app/inf_form_win.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/monitor_num_win.h"
#include "app/monitors_win.h"
#include "app/settings_store_win.h"
#include "app/win_hotkey_edit_win.h"
#include "platform/text/format.h"
#include "platform/threading/dispatcher.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// Notes each title change, deletion and opened link in one list, so that a test can compare the
// order as well as the calls. Loading the history and asking whether an image can be deleted leave
// no entry.
class TFakeLinks final : public IControlPnlLinks {
 public:
  // One row without a title and one with, both with a hash, so that both can be deleted on the
  // host.
  std::vector<TLinkEntry> Rows{{"https://i.test/a.png", "hashA", "", "16.12.2026 10:00"},
                               {"https://i.test/b.png", "hashB", "eski", "16.12.2026 11:00"}};
  // Makes the loading throw, which is how a test gets a dialog that fails while it is being built.
  bool FailLoading = false;
  std::vector<std::string> Calls;

  std::vector<TLinkEntry> LoadLinkHistory() override {
    if (FailLoading) throw std::runtime_error("the history folder cannot be made");
    return Rows;
  }
  void UpdateLinkTitle(const std::string& link, const std::string& title) override {
    Calls.push_back("title " + link + " " + title);
  }
  void DeleteLinkFromFile(const std::string& link) override { Calls.push_back("file " + link); }
  bool CanDeleteOnHost(const std::string& hash) override { return !hash.empty(); }
  THostDeleteReply DeleteImageFromHost(const std::string& hash,
                                       const std::function<bool()>&) override {
    Calls.push_back("host " + hash);
    // The dialog shows this text in a message box, so a deletion on the host leaves it in Boxes.
    return {THostDeleteResult::hdDeleted, DeletedImage};
  }
  void OpenLink(const std::string& link) override { Calls.push_back("open " + link); }
};

// A check that never ends: the footer stays busy.
class TFakeUpdates final : public IControlPnlUpdates {
 public:
  int Checks = 0;
  bool CheckForUpdate(std::function<void(const TUpgradeInfo&)>, std::function<void()>,
                      std::function<void(const std::string&)>) override {
    ++Checks;
    return true;
  }
  bool DownloadUpdating(const std::string&) override { return false; }
};

class ControlPnlWin : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    // A run that broke off may have left values behind; each test is to start like a fresh
    // install.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Qvarlix");
    ASSERT_TRUE(CreateRegistry(AppRegistry, HKEY_CURRENT_USER));
    ResetSettingsToDefaults(FFolder.File("") + "\\");
    SavePath = FFolder.File("Screen Images");
    SettingsFolder = FFolder.File("Settings");
    ForceDirectories(SettingsFolder);
    RefreshMonitorList();
    // Needs the settings folder and the monitor list, so it comes after both. From here on
    // SavedMonRects has one entry for each monitor, which the display change test relies on.
    CheckMonitorLayoutFile(SettingsFolder);
    Main = new TTestForm(App.get());
    // The order matters: the window that receives the hotkeys, then the atoms, then the
    // registration. TearDown goes the opposite way.
    HotkeyWindow = Main->Handle();
    Holder = new TTestForm(App.get());
    ASSERT_TRUE(AddHotkeyAtoms());
    // Fails when another program already holds one of the combinations, since the tests could then
    // not tell whose it is.
    ASSERT_TRUE(RegisterHotkeys(true, true, true, true, true, true));
  }
  void TearDown() override {
    UnregisterHotkeys();
    DeleteHotkeyAtoms();
    HotkeyWindow = nullptr;
    // UseLanguage overwrites these global texts; the defaults go back so that the next test does
    // not start with a translation.
    for (const TMessageTextRow& row : MessageTextRows()) *row.Var = row.Default;
    LangManager.reset();
    LangCode.clear();
    // Closed before the deletion, because a key with an open handle is only marked as deleted and
    // goes when the handle does.
    AppRegistry.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Qvarlix");
    // Last, because it destroys the application object and then fails the test if any exception
    // was reported to it.
    TUiTest::TearDown();
  }
  // Another window takes the combination; true when it was free.
  bool Free(uint32_t value) {
    // Windows gives a combination to one registration at a time, so a refusal means that somebody
    // has it. A success is undone at once, or the probe itself would keep the key. The 77 is only
    // an id within Holder's window.
    if (!RegisterHotKey(Holder->Handle(), 77, HotkeyModifiers(value), HotkeyVKey(value)))
      return false;
    UnregisterHotKey(Holder->Handle(), 77);
    return true;
  }
  // Sets the language globals from the database that lies beside the test program, and loads the
  // message texts in that language. TearDown undoes all of it.
  void UseLanguage(const std::string& code) {
    LangCode = code;
    LangManager =
        std::make_unique<TLangManager>(Utf8FromPath(ExeFolder() / "Locales" / "Langs.db3"), code);
    ASSERT_TRUE(LoadMessageTexts(*LangManager));
  }
  // Builds the dialog without showing it; the test deletes it. Every message box is answered with
  // Yes, so questions go through, and its text is kept, so an empty Boxes after OK means that
  // nothing was refused or asked.
  TControlPnl* Make() {
    auto* dialog = new TControlPnl(App.get(), Links, &Updates);
    dialog->OnMessageBox = [this](const std::string& text, const std::string&, UINT) {
      Boxes.push_back(text);
      return IDYES;
    };
    return dialog;
  }

  TTempFolder FFolder;
  TTestForm* Main = nullptr;
  // A second window, from which combinations are tried or taken as another program would.
  TTestForm* Holder = nullptr;
  TFakeLinks Links;
  TFakeUpdates Updates;
  // The texts of the message boxes in the order they came. Tests that open several dialogs clear
  // it in between.
  std::vector<std::string> Boxes;
};

// Every control lies inside its parent and clear of its siblings: a caption that
// does not fit would be cut or run under the next control.
void ExpectInsideParents(TWinControl* container, const std::string& where) {
  for (size_t i = 0; i < container->ControlCount(); ++i) {
    TControl* c = container->Controls(i);
    // Hidden controls are skipped together with their children, so one call checks the page that
    // is showing; the caller goes through the pages.
    if (!c->Visible()) continue;
    EXPECT_LE(c->Left() + c->Width(), container->Width()) << where << " " << c->Name();
    EXPECT_LE(c->Top() + c->Height(), container->Height()) << where << " " << c->Name();
    // Starting after i compares each pair once and no control with itself.
    for (size_t j = i + 1; j < container->ControlCount(); ++j) {
      TControl* d = container->Controls(j);
      // ImgMonBack may overlap its siblings, but it still has to lie inside its parent.
      if (!d->Visible() || c->Name() == "ImgMonBack" || d->Name() == "ImgMonBack") continue;
      EXPECT_FALSE(c->BoundsRect().Intersects(d->BoundsRect()))
          << where << " " << c->Name() << " and " << d->Name();
    }
    // Only windowed controls can hold others, so the walk goes down into those.
    if (auto* w = dynamic_cast<TWinControl*>(c)) ExpectInsideParents(w, where);
  }
}

TEST_F(ControlPnlWin, EveryPageInBothLanguagesFitsAndIsKeptAsAScreenshot) {
  for (const char* code : {"TR", "EN"}) {
    UseLanguage(code);
    TControlPnl* dialog = Make();
    dialog->SetLeft(20);
    dialog->SetTop(20);
    dialog->Show();
    // In the order of the page numbers, because the index is passed to SelectPage. The names end
    // up in the file names, as in settings_TR_general.
    static constexpr const char* kPages[] = {"general", "links", "about",
                                             "custom",  "gif",   "monitors"};
    for (uint8_t page = 0; page < 6; ++page) {
      dialog->SelectPage(page);
      if (page == cpAbout) dialog->LblUpgrade->Click();  // the busy picture beside it
      Pump(250);
      ExpectInsideParents(dialog, std::string(code) + " " + kPages[page]);
      RECT r;
      GetWindowRect(dialog->Handle(), &r);
      // Taken from the screen and not from the window, so whatever covers the dialog would be in
      // the picture too.
      TDibSection shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
      KeepScreenshot(shot, std::string("settings_") + code + "_" + kPages[page]);
    }
    // The Turkish dialog is deleted before the English one is built, so this also shows that a new
    // dialog takes the language in force.
    EXPECT_EQ(dialog->CheckPlaySound->Caption(),
              std::string(code) == "EN" ? "Play the program's sounds" : "Uygulama seslerini çal");
    // Also the Links page's busy panel, hidden until a delete on the site runs.
    EXPECT_EQ(dialog->BtnLinkDeleteCancel->Caption(),
              std::string(code) == "EN" ? "Cancel" : "İptal");
    delete dialog;
  }
}

// Every setting the program keeps, by its registry name.
std::vector<std::pair<std::string, std::string>> AllSettings() {
  // Reads the global variables, not the registry. The order is fixed, so two results can be
  // compared index by index. A few names differ from their variables, such as StartSilentMod for
  // SilentMode. A new setting is covered by the test below only once it is listed here.
  auto b = [](bool v) { return std::string(v ? "1" : "0"); };
  auto n = [](int64_t v) { return std::to_string(v); };
  return {{"HKeyTakeScrShot", n(HKeyTakeScrShot)},
          {"CheckTakeScrShot", b(CheckTakeScrShot)},
          {"HKeyNowScrSave", n(HKeyNowScrSave)},
          {"CheckNowScrSave", b(CheckNowScrSave)},
          {"HKeyNowGetScrLink", n(HKeyNowGetScrLink)},
          {"CheckNowGetScrLink", b(CheckNowGetScrLink)},
          {"HKeyGIFCapture", n(HKeyGIFCapture)},
          {"CheckHKeyGIFCapture", b(CheckHKeyGIFCapture)},
          {"HKeyGIFStopAndSave", n(HKeyGIFStopAndSave)},
          {"CheckHKeyGIFStopAndSave", b(CheckHKeyGIFStopAndSave)},
          {"HKeyGIFPauseAndResume", n(HKeyGIFPauseAndResume)},
          {"CheckHKeyGIFPauseAndResume", b(CheckHKeyGIFPauseAndResume)},
          {"LangCode", LangCode},
          {"CheckStartupWin", b(CheckStartupWin)},
          {"StartSilentMod", b(SilentMode)},
          {"CheckMouseShow", b(CheckMouseShow)},
          {"CheckAfterGetLink", b(CheckAfterGetLink)},
          {"CheckCopyLink", b(CheckCopyLink)},
          {"CheckCloseLinkWindow", b(CheckCloseLinkWindow)},
          {"CheckOpenLink", b(CheckOpenLink)},
          {"CheckNotLinkSave", b(CheckNotLinkSave)},
          {"CheckAskAlwaysSavePath", b(CheckAskAlwaysSavePath)},
          {"CheckSaveGIF", b(CheckSaveGIF)},
          {"CheckUploadGIF", b(CheckUploadGIF)},
          {"CheckUseColorQuantizationAndDithering", b(CheckUseColorQuantizationAndDithering)},
          {"CheckRemoveDuplicateFrames", b(CheckRemoveDuplicateFrames)},
          {"CheckInfinityGIFLoop", b(CheckInfinityGIFLoop)},
          {"CheckLoopedGIFAnimation", b(CheckLoopedGIFAnimation)},
          {"CheckGIFMouseShow", b(CheckGIFMouseShow)},
          {"CheckUseCountDown", b(CheckUseCountDown)},
          {"CheckAfterGetOpenLink", b(CheckAfterGetOpenLink)},
          {"CheckAddDateInf", b(CheckAddDateInf)},
          {"CheckAddTimeInf", b(CheckAddTimeInf)},
          {"CheckPlaySound", b(CheckPlaySound)},
          {"BrowserName", BrowserName},
          {"BrowserPath", BrowserPath},
          {"FilterIndex", n(FilterIndex)},
          {"FileType", n(FileType)},
          {"JPEGQuality", n(JPEGQuality)},
          {"SavePath", SavePath},
          {"GIFDither", n(GIFDither)},
          {"GIFColorReduction", n(GIFColorReduction)},
          {"GIFRecordTime", n(GIFRecordTime)},
          {"GIFFrameColor", n(GIFFrameColor)},
          {"GIFLoopCount", n(GIFLoopCount)},
          {"GIFFPSValue", n(GIFFPSValue)},
          {"GIFOutputSize", n(GIFOutputSize)},
          {"GIFFilterType", n(GIFFilterType)}};
}

// The settings as a start reads them from the registry.
void LoadFromRegistry(const std::string& programFolder) {
  // Validation comes last because it works on the GIF values just read. Values that are not in the
  // registry get their defaults, which is why this also serves as a fresh install.
  TRegistrySettingsSource source;
  ReadHotkeySettings(source);
  ReadLangCodeSetting(source, "EN");
  ReadGeneralSettings(source, programFolder);
  ReadGIFSettings(source);
  ValidateGIFSettings();
}

TEST_F(ControlPnlWin, OpeningTheDialogAndPressingOKChangesNoSetting) {
  const std::string programFolder = FFolder.File("") + "\\";
  LoadFromRegistry(programFolder);  // a fresh install's
  // Copies of the values, since OK writes into the same globals.
  const auto before = AllSettings();
  TControlPnl* dialog = Make();
  dialog->Show();
  Pump(50);
  // ShowControlPnl keeps the hotkeys off while its dialog is open. This dialog is opened without
  // it, so the test does that part.
  UnregisterHotkeys();
  dialog->BtnOKClick();
  ASSERT_TRUE(dialog->SavedForm);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  delete dialog;
  auto expectSame = [&](const char* where) {
    const auto now = AllSettings();
    for (size_t i = 0; i < before.size(); ++i)
      EXPECT_EQ(now[i].second, before[i].second) << where << " " << before[i].first;
  };
  expectSame("in the program:");
  // Spoils the globals first. Otherwise a load that read nothing would leave the right values
  // standing and the second comparison would prove nothing.
  ResetSettingsToDefaults("X:\\");
  HKeyTakeScrShot = 0;
  CheckPlaySound = !CheckPlaySound;
  LoadFromRegistry(programFolder);
  expectSame("stored:");
}

TEST_F(ControlPnlWin, OKWritesTheSettingsAndRegistersTheNewHotkeys) {
  TControlPnl* dialog = Make();
  EXPECT_FALSE(dialog->CheckSaveGIF->Checked());  // the program's default
  dialog->CheckSaveGIF->SetChecked(true);
  dialog->CheckPlaySound->SetChecked(false);
  // The key code sits in the upper 16 bits and the modifiers in the lower: Ctrl + F8 is 0x770002,
  // and the Ctrl + Print Screen it replaces is 0x2C0002.
  const uint32_t newKey = HotkeyValue(VK_F8, MOD_CTRL_BIT);
  ASSERT_TRUE(dialog->HKeyNowScrSave->SetHotkeyText(MOD_CTRL_BIT, VK_F8));
  // Drops the choice from the list, so that the typed text counts.
  dialog->cmbGIFOutputSize->SetItemIndex(-1);
  // The leading zero is allowed and changes nothing: the height is 720.
  dialog->cmbGIFOutputSize->SetText("1280x0720");
  UnregisterHotkeys();  // as the guard does while the dialog is open
  dialog->BtnOKClick();
  EXPECT_TRUE(dialog->SavedForm);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_EQ(HKeyNowScrSave, newKey);
  EXPECT_FALSE(CheckPlaySound);
  // Width in the lower 16 bits, height in the upper: 0x500 and 0x2D0 make 0x02D00500.
  EXPECT_EQ(GIFOutputSize, 1280u | (720u << 16));
  EXPECT_FALSE(Free(newKey));                                 // registered, by us
  EXPECT_TRUE(Free(HotkeyValue(VK_SNAPSHOT, MOD_CTRL_BIT)));  // the old one is gone
  // The default of -1 tells a missing value from a stored 0, which is what an unchecked box
  // leaves.
  auto read = [](const char* name, TVarType type) {
    return ReadRegistryValue(AppRegistry, kSettingsKey, name, type, TVariant::Integer(-1), false,
                             false)
        .AsInt64();
  };
  EXPECT_EQ(read("HKeyNowScrSave", TVarType::varLongWord), int64_t(newKey));
  EXPECT_EQ(read("CheckPlaySound", TVarType::varBoolean), 0);
  EXPECT_EQ(read("CheckSaveGIF", TVarType::varBoolean), 1);
  EXPECT_EQ(read("GIFOutputSize", TVarType::varLongWord), int64_t(1280u | (720u << 16)));
  delete dialog;
}

// What OK stores is what the registry holds and what the next start reads back.
TEST_F(ControlPnlWin, AStoredOrListedSizeTypedWithoutPaddingIsAccepted) {
  struct TCase {
    // The packed size in force when the dialog opens; 0 where the case types one instead.
    uint32_t Stored;
    const char* Typed;  // null: left as shown
    const char* Shown;
    uint32_t Saved;
  } const cases[] = {{800u | (600u << 16), nullptr, "800x600", 800u | (600u << 16)},
                     {1080u | (1920u << 16), nullptr, "1080x1920", 1080u | (1920u << 16)},
                     {0, "1280x720", nullptr, 1280u | (720u << 16)},
                     {0, "640x360", nullptr, 640u | (360u << 16)},
                     {0, "1080x1920", nullptr, 1080u | (1920u << 16)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed ? c.Typed : c.Shown);
    // Put straight into the global, from which the new dialog fills its box.
    GIFOutputSize = c.Stored;
    Boxes.clear();
    TControlPnl* dialog = Make();
    if (c.Typed) {
      dialog->cmbGIFOutputSize->SetItemIndex(-1);
      dialog->cmbGIFOutputSize->SetText(c.Typed);
    } else {
      // Shown without padding, so a stored size that is left alone has to pass the same check as a
      // typed one.
      EXPECT_EQ(dialog->cmbGIFOutputSize->Text(), c.Shown);
    }
    dialog->CheckPlaySound->SetChecked(false);  // another change
    UnregisterHotkeys();
    dialog->BtnOKClick();
    EXPECT_TRUE(dialog->SavedForm);
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
    EXPECT_EQ(GIFOutputSize, c.Saved);
    delete dialog;
    EXPECT_EQ(ReadRegistryValue(AppRegistry, kSettingsKey, "GIFOutputSize", TVarType::varLongWord,
                                TVariant::Integer(-1), false, false)
                  .AsInt64(),
              int64_t{c.Saved});
    // Cleared, so that the size can only come back from the registry.
    GIFOutputSize = 0;
    LoadFromRegistry(FFolder.File("") + "\\");
    EXPECT_EQ(GIFOutputSize, c.Saved);
  }
}

TEST_F(ControlPnlWin, APlainTypingKeyIsRefusedAsAHotkey) {
  // Keys needed for typing. As a system-wide hotkey each would be taken away from every other
  // program.
  for (const uint32_t vk : {uint32_t('A'), uint32_t(VK_ESCAPE), uint32_t(VK_BACK)}) {
    SCOPED_TRACE(vk);
    Boxes.clear();
    TControlPnl* dialog = Make();
    // Shift alone is not enough of a modifier: Shift + A is simply how a capital letter is typed.
    ASSERT_TRUE(dialog->HKeyNowScrSave->SetHotkeyText(MOD_SHIFT_BIT, vk));
    UnregisterHotkeys();
    dialog->BtnOKClick();
    EXPECT_FALSE(dialog->SavedForm);
    EXPECT_EQ(Boxes, std::vector<std::string>{HotkeyNeedsModifier});
    // Still the default, Ctrl + Print Screen.
    EXPECT_EQ(HKeyNowScrSave, 0x2C0002u);
    // The refused combination must not have been registered on the way either.
    EXPECT_TRUE(Free(HotkeyValue(vk, MOD_SHIFT_BIT)));
    delete dialog;
  }
}

// What the registry holds is garbage or would take a typing key: the start registers
// the default, and the dialog shows that one.
TEST_F(ControlPnlWin, UnusableStoredHotkeysAreTheRegisteredDefaultsTheDialogShows) {
  // Bypasses the dialog, which would refuse such values, and stores them as they are.
  auto write = [](const char* name, uint32_t value) {
    WriteRegistryValue(AppRegistry, kSettingsKey, name,
                       TVariant::Integer(value, TVarType::varLongWord), true, false);
  };
  write("HKeyTakeScrShot", 0x2C0010);  // a modifier bit beyond Win
  // A bare letter, 0x410000: a valid key, but every A typed anywhere would trigger it.
  write("HKeyNowScrSave", HotkeyValue('A', 0));
  write("HKeyGIFStopAndSave", HotkeyValue(0x07, MOD_CTRL_BIT));  // no such key
  // SetUp registered the defaults already; without this the registration below would meet its own
  // hotkeys.
  UnregisterHotkeys();
  LoadFromRegistry(FFolder.File("") + "\\");
  // Each hotkey falls back to its own default: Print Screen, Ctrl + Print Screen and F9.
  EXPECT_EQ(HKeyTakeScrShot, 0x2C0000u);
  EXPECT_EQ(HKeyNowScrSave, 0x2C0002u);
  EXPECT_EQ(HKeyGIFStopAndSave, 0x780000u);
  EXPECT_TRUE(RegisterHotkeys(true, true, true, true, true, true));
  // All three are held now, so the registration used the replaced values and not the stored ones.
  EXPECT_FALSE(Free(0x2C0000));
  EXPECT_FALSE(Free(0x2C0002));
  EXPECT_FALSE(Free(0x780000));
  EXPECT_TRUE(Free(HotkeyValue('A', 0)));
  TControlPnl* dialog = Make();
  // Built from the two halves of the control, so it can be compared with the packed value.
  EXPECT_EQ(HotkeyValue(dialog->HKeyTakeScrShot->VKey(), dialog->HKeyTakeScrShot->Modifiers()),
            0x2C0000u);
  EXPECT_EQ(HotkeyValue(dialog->HKeyNowScrSave->VKey(), dialog->HKeyNowScrSave->Modifiers()),
            0x2C0002u);
  EXPECT_EQ(dialog->HKeyNowScrSave->Text(), "Ctrl + Print Screen");
  delete dialog;
}

TEST_F(ControlPnlWin, ARefusedCheckSavesNothingAndShowsItsMessage) {
  TControlPnl* dialog = Make();
  dialog->cmbGIFOutputSize->SetItemIndex(-1);
  // One digit too many on each side: well formed, but far too large.
  dialog->cmbGIFOutputSize->SetText("12800x7200");
  dialog->BtnOKClick();
  EXPECT_FALSE(dialog->SavedForm);
  EXPECT_EQ(Boxes, std::vector<std::string>{InvalidOutputSize});
  // The dialog turns to the page of the refused field, so that the user sees what the message is
  // about.
  EXPECT_EQ(dialog->PageControl->ActivePageIndex(), cpGIFSettings);
  EXPECT_EQ(GIFOutputSize, 0u);

  Boxes.clear();
  // Back to a valid size, or its message would come again before the hotkeys are looked at.
  dialog->cmbGIFOutputSize->SetItemIndex(0);
  dialog->HKeyGIFPauseAndResume->SetHotkeyText(0, VK_F9);  // the stop hotkey's
  // The clash counts even though the box of this hotkey is unchecked.
  dialog->CheckHKeyGIFPauseAndResume->SetChecked(false);
  dialog->BtnOKClick();
  EXPECT_EQ(Boxes, std::vector<std::string>{HotkeyAlreadyUsed});
  // SetUp emptied the registry key, so getting the default of -1 back means that neither attempt
  // stored this value.
  EXPECT_EQ(ReadRegistryValue(AppRegistry, kSettingsKey, "HKeyGIFPauseAndResume",
                              TVarType::varLongWord, TVariant::Integer(-1), false, false)
                .AsInt64(),
            -1);
  delete dialog;
}

TEST_F(ControlPnlWin, HotkeysComeBackWhenTheDialogCannotBeBuiltOrIsCancelled) {
  Links.FailLoading = true;
  // The history is loaded while the dialog is being built, after the hotkeys were switched off.
  // The exception has to reach the caller and the hotkeys have to come back all the same.
  EXPECT_THROW(ShowControlPnl(cpGeneral, Links), std::runtime_error);
  EXPECT_FALSE(ControlPnlOpen());
  EXPECT_FALSE(Free(HKeyTakeScrShot));  // ours again

  Links.FailLoading = false;
  bool wasFree = false;
  // ShowControlPnl returns only when the dialog closes, so a second thread looks for the window,
  // tries the hotkey and closes the dialog. It searches for about 4 seconds at most, so that a
  // dialog that never appears does not hold it for ever.
  std::thread escape([&] {
    HWND dialog = nullptr;
    for (int i = 0; i < 200 && !dialog; ++i) {
      Sleep(20);
      dialog = FindWindowW(L"TControlPnl", nullptr);
    }
    Sleep(200);
    // Without a window the hotkey belongs to the calling thread, so this same thread must also
    // give it back.
    wasFree = dialog && RegisterHotKey(nullptr, 78, HotkeyModifiers(HKeyTakeScrShot),
                                       HotkeyVKey(HKeyTakeScrShot));
    if (wasFree) UnregisterHotKey(nullptr, 78);
    if (dialog) PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
  ShowControlPnl(cpLinks, Links);
  // After the join wasFree can be read without a lock.
  escape.join();
  EXPECT_TRUE(wasFree);  // off while the dialog was open
  EXPECT_FALSE(Free(HKeyTakeScrShot));
}

TEST_F(ControlPnlWin, TheLinkGridEditsTitlesAndDeletesOnTheHost) {
  TControlPnl* dialog = Make();
  dialog->Show();
  ASSERT_EQ(dialog->LinkGrid->RowCount(), 2);
  EXPECT_EQ(dialog->LinkGrid->Cell(1, 1), "eski");
  dialog->SelectPage(cpLinks);
  dialog->LinkGrid->SetRow(0);
  dialog->LinkGrid->BeginEdit(1);
  // Sets the text in the cell's editor directly; the Return sent next ends the editing and hands
  // the title over.
  SetWindowTextW(dialog->LinkGrid->EditorHandle(), L"yeni başlık");
  SendMessageW(dialog->LinkGrid->EditorHandle(), WM_KEYDOWN, VK_RETURN, 0);
  dialog->LinkGrid->SetRow(1);
  dialog->DeleteLinkFromServer->Click();
  // The host comes before the file: the link leaves the history only after its image was deleted.
  EXPECT_EQ(Links.Calls, (std::vector<std::string>{"title https://i.test/a.png yeni başlık",
                                                   "host hashB", "file https://i.test/b.png"}));
  // First the question, answered with Yes, then the text of the host's reply.
  EXPECT_EQ(Boxes, (std::vector<std::string>{SilentDelAllObj, DeletedImage}));
  EXPECT_EQ(dialog->LinkGrid->RowCount(), 1);
  Pump(50);
  delete dialog;
}

TEST_F(ControlPnlWin, TheFrameColourComesFromThePickerAndOKStoresIt) {
  TControlPnl* dialog = Make();
  dialog->Show();
  {
    // The click below blocks until the picker closes, so the keys come from the thread of this
    // object. Its destructor joins that thread, and the braces make this happen before the colour
    // is checked.
    TModalInput input(L"TColorForm", [](HWND picker) {
      // Each key waits for the last one's effect: under load input can outrun the picker.
      auto focused = [picker] {
        // GetFocus would only see the calling thread's own windows. This asks for the focus of the
        // thread that owns the picker.
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        GetGUIThreadInfo(GetWindowThreadProcessId(picker, nullptr), &info);
        return info.hwndFocus;
      };
      auto waitFor = [](auto done) {
        // Gives up after about 2 seconds and goes on, leaving it to the checks at the end to fail.
        for (int i = 0; i < 200 && !done(); ++i) Sleep(10);
      };
      for (int i = 0; i < 3; ++i) {  // R, G, B, then the hexadecimal field
        const HWND before = focused();
        TapKey(VK_TAB);
        // Compares with the window focused before the key, so it does not matter which field comes
        // next.
        waitFor([&] { return focused() != before; });
      }
      const HWND hex = focused();
      TypeChars(L"1A2B3C");
      waitFor([&] {
        wchar_t text[16] = {};
        GetWindowTextW(hex, text, 16);
        return std::wstring(text) == L"1A2B3C";
      });
      TapKey(VK_RETURN);
    });
    dialog->FrameColorBtn->Click();
  }
  // The field takes red, green, blue, while TColor keeps red in its lowest byte: 1A2B3C becomes
  // 0x3C2B1A.
  EXPECT_EQ(dialog->FrameColor->Color(), TColor(0x3C2B1A));
  UnregisterHotkeys();
  dialog->BtnOKClick();
  EXPECT_EQ(GIFFrameColor, 0x3C2B1Au);
  delete dialog;
}

// What depends on a box is greyed out from the start, as the user sees it.
TEST_F(ControlPnlWin, DependentControlsFollowTheirBoxesWhenTheDialogOpens) {
  // Only the registry is changed and the global variable keeps its value, so the box can open
  // unchecked only if the dialog looks here. It has to be stored before the dialog is built.
  WriteRegistryValue(AppRegistry, kSettingsKey, "CheckNowScrSave", TVariant::Boolean(false), true,
                     false);
  TControlPnl* dialog = Make();
  dialog->Show();
  Pump(50);
  // Asks the real window, which is what the user meets, and not the control's own property.
  auto enabled = [](TWinControl* c) { return IsWindowEnabled(c->Handle()) != FALSE; };
  EXPECT_FALSE(enabled(dialog->cmbDitherMode));  // no colour reduction by default
  EXPECT_FALSE(enabled(dialog->cmbColorReduction));
  EXPECT_FALSE(enabled(dialog->SpinGIFLoopCount));  // the loop is endless by default
  EXPECT_FALSE(enabled(dialog->BrowserComboEx));    // the default browser by default
  EXPECT_FALSE(enabled(dialog->HKeyNowScrSave));    // its box is unchecked
  EXPECT_TRUE(enabled(dialog->HKeyTakeScrShot));
  EXPECT_TRUE(enabled(dialog->CheckCopyLink));
  // BM_CLICK toggles the box and sends its click notification, so the handler runs as it does for
  // a user.
  SendMessageW(dialog->CheckUseColorQuantizationAndDithering->Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(enabled(dialog->cmbDitherMode));
  delete dialog;
}

TEST_F(ControlPnlWin, ThePickerOpensOnTheFrameColourSoItsOKKeepsIt) {
  TControlPnl* dialog = Make();
  dialog->Show();
  {
    // Return alone accepts the colour the picker opened with.
    TModalInput input(L"TColorForm", [](HWND) { TapKey(VK_RETURN); });
    dialog->FrameColorBtn->Click();
  }
  // The default has three different parts: red 0x51, green 0x75, blue 0x98. If the picker took red
  // for blue on the way in or out, 0x517598 would come back.
  EXPECT_EQ(dialog->FrameColor->Color(), TColor(0x00987551));
  UnregisterHotkeys();
  dialog->BtnOKClick();
  EXPECT_EQ(GIFFrameColor, 0x00987551u);
  delete dialog;
}

TEST_F(ControlPnlWin, ARecordTimeOrLoopCountOutOfRangeIsRefusedWithItsMessage) {
  const struct {
    const char* Field;
    const char* Typed;
    // A pointer, so that the text is the one in force when it is compared.
    const std::string* Message;
  } cases[] = {{"time", "30", &InvalidRecordTime},
               {"time", "1", &InvalidRecordTime},
               {"time", "", &InvalidRecordTime},
               {"loops", "101", &InvalidLoopCount}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Field) + " " + c.Typed);
    Boxes.clear();
    TControlPnl* dialog = Make();
    dialog->Show();
    if (std::string(c.Field) == "time") {
      dialog->SpinRecordTime->SetText(c.Typed);
    } else {
      // The loop is endless by default and the count is not used then. The click turns that off,
      // so that 101 is looked at.
      SendMessageW(dialog->CheckInfinityGIFLoop->Handle(), BM_CLICK, 0, 0);  // the count is used
      dialog->SpinGIFLoopCount->SetText(c.Typed);
    }
    UnregisterHotkeys();
    dialog->BtnOKClick();
    EXPECT_FALSE(dialog->SavedForm);
    // Exactly one message: the first refusal ends the attempt.
    EXPECT_EQ(Boxes, std::vector<std::string>{*c.Message});
    EXPECT_EQ(dialog->PageControl->ActivePageIndex(), cpGIFSettings);
    delete dialog;
  }
  // The counterpart: with values inside the range the same steps are accepted, so the refusals
  // above came from the numbers and not from the way they were entered.
  TControlPnl* dialog = Make();
  dialog->Show();
  dialog->SpinRecordTime->SetText("5");
  SendMessageW(dialog->CheckInfinityGIFLoop->Handle(), BM_CLICK, 0, 0);
  dialog->SpinGIFLoopCount->SetText("7");
  UnregisterHotkeys();
  Boxes.clear();
  dialog->BtnOKClick();
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(GIFRecordTime, 5);
  EXPECT_EQ(GIFLoopCount, 7);
  delete dialog;
}

// The null name stands for the key's default value, and missing parent keys are created too. The
// length is in bytes and includes the final zero.
void SetDefaultValue(const wchar_t* path, const wchar_t* value) {
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                 DWORD((wcslen(value) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

TEST_F(ControlPnlWin, TheBrowserListShowsEachKnownBrowsersIcon) {
  const wchar_t* list = L"SOFTWARE\\Clients\\StartMenuInternet";
  // Removes whatever is registered, so that the dialog lists exactly the two browsers written
  // below, in the order of their keys.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, list);
  SetDefaultValue(L"SOFTWARE\\Clients\\StartMenuInternet\\A", L"Mozilla Firefox");
  SetDefaultValue(L"SOFTWARE\\Clients\\StartMenuInternet\\A\\shell\\open\\command",
                  L"\"C:\\ff\\firefox.exe\"");
  // A browser that can be started but is not among those with an icon; its place stays white.
  SetDefaultValue(L"SOFTWARE\\Clients\\StartMenuInternet\\B", L"Some Browser");
  SetDefaultValue(L"SOFTWARE\\Clients\\StartMenuInternet\\B\\shell\\open\\command",
                  L"C:\\sb\\sb.exe");
  TControlPnl* dialog = Make();
  dialog->SetLeft(20);
  dialog->SetTop(20);
  dialog->Show();
  dialog->SelectPage(cpCustomSettings);
  ASSERT_EQ(dialog->BrowserComboEx->Items().size(), 2u);
  struct TCase {
    int Item;
    uint32_t Badge;  // the icon's middle, 0xRRGGBB; the window's colour when none
  } const cases[] = {{0, 0xE66000}, {1, 0xFFFFFF}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Item);
    dialog->BrowserComboEx->SetItemIndex(c.Item);
    RECT face;
    GetWindowRect(dialog->BrowserComboEx->Handle(), &face);
    const int midY = (face.top + face.bottom) / 2;
    // The badge's left edge, clear of the white letter in its middle.
    const uint32_t badge = PixelOnceNear(face.left + 3 + 3, midY, c.Badge, 40);
    EXPECT_PIXEL_NEAR(badge, c.Badge, 40);
  }
  RECT r;
  GetWindowRect(dialog->Handle(), &r);
  // The last case left the browser without an icon chosen; the picture is to show one with an
  // icon.
  dialog->BrowserComboEx->SetItemIndex(0);
  Pump(50);
  TDibSection shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
  KeepScreenshot(shot, "settings_browser_icons");
  delete dialog;
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, list);
}

// The folder browser of BtnBrowseDirClick starts at the drive's root; what it confirms
// is kept as SaveFolder().
TEST_F(ControlPnlWin, BrowseDirChoosesAFolderFromTheDrivesRoot) {
  TControlPnl* dialog = Make();
  dialog->Show();
  // Filled in by the input thread and read after the braces, when that thread has been joined.
  std::wstring tree;
  {
    // #32770 is the window class of standard dialogs, the folder browser among them.
    TModalInput input(L"#32770", [&](HWND browser) {
      Sleep(300);  // filled in
      HWND view = FindWindowExW(browser, nullptr, L"SysTreeView32", nullptr);
      if (view) {
        HTREEITEM root = TreeView_GetRoot(view);
        wchar_t text[MAX_PATH] = {};
        // The tree view writes into this buffer. That works across threads because both belong to
        // the same process.
        TVITEMW item{};
        item.mask = TVIF_TEXT;
        item.hItem = root;
        item.pszText = text;
        item.cchTextMax = MAX_PATH;
        TreeView_GetItem(view, &item);
        tree = text;
      }
      // Presses OK without touching the tree, so the folder chosen is the one the browser started
      // with.
      PostMessageW(browser, WM_COMMAND, IDOK, 0);
    });
    dialog->BtnBrowseDirClick();
  }
  EXPECT_NE(tree.find(L"C:"), std::wstring::npos) << FromWide(tree);
  EXPECT_EQ(dialog->SaveFolder(), "C:\\");
  EXPECT_EQ(SavePath, FFolder.File("Screen Images"));  // the save folder is another setting
  delete dialog;
}

// A window procedure gets no context of its own, so the counter and the procedure to go on to are
// kept here. One window at a time can be watched this way.
int* Told = nullptr;
WNDPROC Chained = nullptr;
LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LANGUAGE_CHANGED) ++*Told;
  return CallWindowProcW(Chained, hwnd, msg, wParam, lParam);
}

TEST_F(ControlPnlWin, AnotherLanguageIsStoredAndTheRegisteredWindowsAreTold) {
  UseLanguage("TR");
  int told = 0;
  auto* listener = new TTestForm(App.get());
  // The list is global; only the listener is to be in it.
  NotifyWindows.clear();
  RegisterNotifyWindow(reinterpret_cast<intptr_t>(listener->Handle()));
  auto* previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(listener->Handle(), GWLP_WNDPROC));
  Told = &told;
  // Set before the new procedure is installed, because the next message already needs it.
  Chained = previous;
  SetWindowLongPtrW(listener->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingProc));
  TControlPnl* dialog = Make();
  dialog->ComboBoxEx1->SetItemIndex(1);  // English
  // Called by hand: choosing an item from code is not the user's choice that raises it.
  dialog->ComboBoxEx1->OnChange(dialog->ComboBoxEx1);
  UnregisterHotkeys();
  dialog->BtnOKClick();
  // Told once, although the choice in the box and OK both handle the language.
  EXPECT_EQ(told, 1);
  EXPECT_EQ(LangCode, "EN");
  EXPECT_EQ(LangManager->LangCode(), "EN");
  std::string stored = ReadRegistryValue(AppRegistry, kSettingsKey, "LangCode", TVarType::varString,
                                         TVariant::String(""), false, false)
                           .AsString();
  EXPECT_EQ(stored, "EN");
  // Told points to a local variable, so the window gets its own procedure back before the test
  // ends.
  SetWindowLongPtrW(listener->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  NotifyWindows.clear();
  delete dialog;
}

// As the main window does when told: the message texts in the new language.
LRESULT CALLBACK TranslatingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Translates before the message goes on, so the new texts are in place by the time the
  // notification returns to the dialog.
  if (msg == WM_LANGUAGE_CHANGED && LangManager) LoadMessageTexts(*LangManager);
  return CallWindowProcW(Chained, hwnd, msg, wParam, lParam);
}

TEST_F(ControlPnlWin, TheNoticeOfATakenHotkeySpeaksTheLanguageChosenWithIt) {
  UseLanguage("TR");
  auto* mainWindow = new TTestForm(App.get());
  NotifyWindows.clear();
  RegisterNotifyWindow(reinterpret_cast<intptr_t>(mainWindow->Handle()));
  Chained = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(mainWindow->Handle(), GWLP_WNDPROC));
  SetWindowLongPtrW(mainWindow->Handle(), GWLP_WNDPROC,
                    reinterpret_cast<LONG_PTR>(TranslatingProc));
  // A copy, because the variable itself is about to be translated.
  const std::string turkish = ShortcutIgnored;
  TControlPnl* dialog = Make();
  dialog->ComboBoxEx1->SetItemIndex(1);  // English
  dialog->ComboBoxEx1->OnChange(dialog->ComboBoxEx1);
  UnregisterHotkeys();
  // Another program holds the capture's key by the time OK registers it.
  ASSERT_TRUE(RegisterHotKey(Holder->Handle(), 78, HotkeyModifiers(HKeyTakeScrShot),
                             HotkeyVKey(HKeyTakeScrShot)));
  // The order inside OK is what counts here: the windows must be told of the new language before
  // the hotkeys are registered, or the notice would still be in Turkish.
  dialog->BtnOKClick();
  // Given back before the assertions, which may leave the test.
  UnregisterHotKey(Holder->Handle(), 78);
  ASSERT_NE(InfForm, nullptr);
  std::vector<std::string> lines;
  for (size_t i = 0; i < InfForm->ItemBox->ControlCount(); ++i)
    if (auto* label = dynamic_cast<TLabel*>(InfForm->ItemBox->Controls(i)))
      lines.push_back(label->Caption());
  // Without this the comparison below would also pass if nothing had been translated.
  EXPECT_NE(ShortcutIgnored, turkish);
  // One line only: the other hotkeys were free and must not be mentioned.
  EXPECT_EQ(lines, std::vector<std::string>{
                       FormatText(ShortcutIgnored, {HotkeyDisplayText(HKeyTakeScrShot)})});
  NotifyWindows.clear();
  delete dialog;
}

// A 24-bit BMP of one colour (0xRRGGBB), as a user's wallpaper file.
void WriteBmp(const std::string& file, int width, int height, uint32_t rgb) {
  // BMP rows are padded to a multiple of 4 bytes. At 64 pixels 192 bytes need no padding; at 5
  // pixels 15 would become 16.
  const int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + DWORD(stride * height);
  ih.biSize = sizeof ih;
  ih.biWidth = width;
  // A positive height stores the lowest row first, which makes no difference here as all rows are
  // equal.
  ih.biHeight = height;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  std::string row(size_t(stride), '\0');
  for (int x = 0; x < width; ++x) {
    // The bytes of a pixel run blue, green, red: 0x3C8C46 is written as 46 8C 3C.
    row[size_t(x) * 3] = char(rgb & 0xFF);
    row[size_t(x) * 3 + 1] = char(rgb >> 8 & 0xFF);
    row[size_t(x) * 3 + 2] = char(rgb >> 16 & 0xFF);
  }
  std::ofstream out(PathFromUtf8(file), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&fh), sizeof fh);
  out.write(reinterpret_cast<const char*>(&ih), sizeof ih);
  for (int y = 0; y < height; ++y) out.write(row.data(), stride);
}

// The desktop's wallpaper for as long as it lives, the previous one again afterwards.
class TWallpaper {
 public:
  explicit TWallpaper(const std::wstring& file) {
    // The old path must be read before the new one is set. The last argument of 0 keeps the change
    // out of the user's profile.
    SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, FPrevious, 0);
    SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, const_cast<wchar_t*>(file.c_str()), 0);
  }
  ~TWallpaper() { SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, FPrevious, 0); }

 private:
  // Stays empty when there was no wallpaper, and setting an empty path again restores just that.
  wchar_t FPrevious[MAX_PATH] = {};
};

TEST_F(ControlPnlWin, TheMonitorTilesShowTheWallpaperWithTheNumberOrBlackWithoutOne) {
  const std::string file = FFolder.File("wallpaper.bmp");
  WriteBmp(file, 64, 36, 0x3C8C46);
  struct TCase {
    const char* What;
    std::wstring Wallpaper;
    uint32_t Ground;
  } const cases[] = {{"wallpaper", ToWide(file), 0x3C8C46},
                     {"none", L"", 0x000000},
                     {"missing file", ToWide(FFolder.File("gone.bmp")), 0x000000}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Set before the dialog is built, so that its tiles find this wallpaper, and put back at the
    // end of each round, after the dialog is gone.
    TWallpaper wallpaper(c.Wallpaper);
    TControlPnl* dialog = Make();
    dialog->SetLeft(20);
    dialog->SetTop(20);
    dialog->Show();
    dialog->SelectPage(cpMonitors);
    Pump(150);
    ASSERT_FALSE(dialog->ImageMons.empty());
    TMonitorTileImage* tile = dialog->ImageMons[0];
    const TDibSection* picture = tile->Picture().Graphic();
    ASSERT_NE(picture, nullptr);
    // Picture and tile are equally large, so a position in one is the same position in the other.
    ASSERT_EQ(picture->Width(), tile->Width());
    ASSERT_EQ(picture->Height(), tile->Height());
    // Near the top in the middle, well away from the number in the bottom-right corner.
    EXPECT_PIXEL_NEAR(picture->View().At(picture->Width() / 2, 10), c.Ground, 3);
    EXPECT_EQ(picture->View().At(picture->Width() / 2, 10) >> 24, 0xFFu) << "not opaque";
    // The number: white, within the box 7 pixels from the bottom-right corner, and
    // nothing of it nearer the edges.
    int white = 0;
    for (int y = 0; y < picture->Height(); ++y)
      for (int x = 0; x < picture->Width(); ++x)
        if (Near(picture->View().At(x, y), 0xFFFFFF, 30)) {
          ++white;
          // Together the four limits form a box: on a tile of 160x90 white may lie from 121 to 153
          // across and from 51 to 83 down.
          EXPECT_LE(x, picture->Width() - 7);
          EXPECT_LE(y, picture->Height() - 7);
          EXPECT_GT(x, picture->Width() - 40);
          EXPECT_GT(y, picture->Height() - 40);
        }
    // The limits hold for a tile without any white too, so some of it must be found.
    EXPECT_GT(white, 10) << "no number";
    // What the user sees on the page.
    const TPoint at = tile->ClientToScreen({tile->Width() / 2, 10});
    EXPECT_PIXEL_NEAR(GrabScreen(at.X, at.Y, 1, 1).View().At(0, 0), c.Ground, 3);
    // A black tile is not worth a picture.
    if (c.Ground != 0) {
      RECT r;
      GetWindowRect(dialog->Handle(), &r);
      TDibSection shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
      KeepScreenshot(shot, "settings_monitors_wallpaper");
    }
    delete dialog;
  }
}

TEST_F(ControlPnlWin, ADisplayChangeRebuildsTheTilesWithOnlyThePrimaryChecked) {
  ASSERT_EQ(SavedMonRects.size(), Monitors->Data.size());
  // No monitor is selected in the saved layout, so a check mark that appears later can only come
  // from the display change.
  for (TSavedMonRects& r : SavedMonRects) r.Selected = false;  // the layout in force
  TControlPnl* dialog = Make();
  dialog->Show();
  ASSERT_FALSE(dialog->MonitorChecks.empty());
  EXPECT_FALSE(dialog->MonitorChecks[0]->Checked());
  // The handle is kept, not the tile, because the tile itself will be destroyed.
  const HWND before = dialog->ImageMons[0]->Handle();
  // Posted, so it is handled within the Pump below, as a message that arrives on its own.
  PostMessageW(dialog->Handle(), WM_DISPLAY_CHANGED_APP, 0, 0);
  Pump(100);
  EXPECT_FALSE(IsWindow(before)) << "the tiles were not rebuilt";
  ASSERT_EQ(dialog->ImageMons.size(), Monitors->Data.size());
  ASSERT_EQ(dialog->MonitorChecks.size(), Monitors->Data.size());
  for (size_t i = 0; i < Monitors->Data.size(); ++i) {
    const bool primary = (Monitors->Data[i]->MonitorInfoEx.dwFlags & MONITORINFOF_PRIMARY) != 0;
    // The boxes and the monitor list must agree, for every monitor.
    EXPECT_EQ(dialog->MonitorChecks[i]->Checked(), primary) << i;
    EXPECT_EQ(Monitors->Data[i]->Selected, primary) << i;
  }
  // A dialog opened later follows the layout again.
  delete dialog;
  // The saved layout still selects nothing, so the check mark set by the display change must not
  // carry over.
  dialog = Make();
  EXPECT_FALSE(dialog->MonitorChecks[0]->Checked());
  delete dialog;
}

TEST_F(ControlPnlWin, ATilesHintNamesItsResolutionAndThePrimaryMonitor) {
  TControlPnl* dialog = Make();
  dialog->SetLeft(20);
  dialog->SetTop(20);
  dialog->Show();
  dialog->SelectPage(cpMonitors);
  Pump(150);
  TMonitorTileImage* tile = dialog->ImageMons[0];
  const RECT& r = Monitors->Data[0]->MonitorInfoEx.rcMonitor;
  // Built the way the hint shows it: a screen of 1920 by 1080 gives the hint text followed by
  // "1920 x 1080".
  const std::string resolution = ResolutionHint + " " + std::to_string(r.right - r.left) + " x " +
                                 std::to_string(r.bottom - r.top);
  const bool primary = (Monitors->Data[0]->MonitorInfoEx.dwFlags & MONITORINFOF_PRIMARY) != 0;
  ASSERT_TRUE(primary);  // one monitor here
  const TPoint at = tile->ClientToScreen({tile->Width() / 2, tile->Height() / 3});
  // Two moves, so that the second one is a real movement over the tile even if the pointer was
  // already there.
  MoveMouse(at.X - 5, at.Y);
  Pump(50);
  MoveMouse(at.X, at.Y);
  ASSERT_TRUE(PumpUntil([&] { return dialog->MonitorHints->Showing(); }, 4000)) << "no hint";
  EXPECT_EQ(dialog->MonitorHints->Text(), PrimaryScreenHint + "\r\n" + resolution);
  const TRect shown = dialog->MonitorHints->BoundsRect();
  const TSize oneLine = dialog->MonitorHints->CalcHintSize(resolution);
  // More than one and a half lines: if one line needs 20 pixels, the hint must be taller than 30.
  EXPECT_GT(shown.Height(), oneLine.cy + oneLine.cy / 2) << "both lines are shown";
  EXPECT_GE(shown.Width(), oneLine.cx);
  TDibSection shot = GrabScreen(shown.Left, shown.Top, shown.Width(), shown.Height());
  KeepScreenshot(shot, "settings_monitor_hint");
  MoveMouse(at.X, at.Y - 200);  // away: it goes
  EXPECT_TRUE(PumpUntil([&] { return !dialog->MonitorHints->Showing(); }, 4000));
  delete dialog;
}

TEST_F(ControlPnlWin, IdentifyOnATilesMenuShowsThatMonitorsNumberOnIt) {
  TControlPnl* dialog = Make();
  dialog->SetLeft(20);
  dialog->SetTop(20);
  dialog->Show();
  dialog->SelectPage(cpMonitors);
  Pump(150);
  TMonitorTileImage* tile = dialog->ImageMons[0];
  const TPoint at = tile->ClientToScreen({tile->Width() / 2, tile->Height() / 3});
  MoveMouse(at.X, at.Y);
  Pump(80);
  // Shared between the two threads, hence atomic.
  std::atomic<bool> opened = false, done = false;
  // An open menu runs its own message loop and keeps the test's thread inside it, so a second
  // thread waits for the menu and presses the keys.
  std::thread keys([&] {
    HWND menu = nullptr;
    for (int i = 0; i < 300 && !menu; ++i) {
      Sleep(10);
      // #32768 is the window class of menus. A hidden one does not count, and the search ends
      // after about 3 seconds.
      menu = FindWindowW(L"#32768", nullptr);
      if (menu && !IsWindowVisible(menu)) menu = nullptr;
    }
    if (menu) {
      opened = true;
      Sleep(150);
      // Down marks the first item and Return chooses it.
      TapKey(VK_DOWN);
      TapKey(VK_RETURN);
    }
    done = true;
  });
  SendMouse(MOUSEEVENTF_RIGHTDOWN);
  SendMouse(MOUSEEVENTF_RIGHTUP);
  // The right click is handled in here, and with it the menu; done is seen once the menu has
  // closed.
  PumpUntil([&] { return done.load(); }, 6000);
  keys.join();
  ASSERT_TRUE(opened) << "no menu on the tile";
  HWND shown = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    shown = FindWindowW(L"TMonitorNum", nullptr);
    return shown && IsWindowVisible(shown);
  }));
  // The window of "1" on the first monitor: its digits' size, centred on it.
  auto* reference = new TMonitorNum(App.get(), std::to_string(Monitors->Data[0]->Index));
  reference->MonitorInfoEx = &Monitors->Data[0]->MonitorInfoEx;
  reference->ShowMonitorNumber();
  RECT got{}, want{};
  GetWindowRect(shown, &got);
  GetWindowRect(reference->Handle(), &want);
  EXPECT_EQ(got.left, want.left);
  EXPECT_EQ(got.top, want.top);
  EXPECT_EQ(got.right, want.right);
  EXPECT_EQ(got.bottom, want.bottom);
  EXPECT_EQ(Monitors->Data[0]->Index, 1);
  delete dialog;
  // Waits for the number windows to go, so that the next test does not find one of them.
  PumpUntil([] { return FindWindowW(L"TMonitorNum", nullptr) == nullptr; }, 4000);
}

// The monitors change while a tile's menu is open: the list is made anew and the
// tiles are rebuilt from inside that tile's handler. The tile outlives its handler,
// and Identify shows the monitor as it is now.
TEST_F(ControlPnlWin, ADisplayChangeUnderATilesMenuLeavesTheTileAndIdentifyWorks) {
  TControlPnl* dialog = Make();
  dialog->SetLeft(20);
  dialog->SetTop(20);
  dialog->Show();
  dialog->SelectPage(cpMonitors);
  Pump(150);
  TMonitorTileImage* tile = dialog->ImageMons[0];
  // Kept separately, because after the rebuild tile may no longer be used.
  const HWND oldTile = tile->Handle();
  const TPoint at = tile->ClientToScreen({tile->Width() / 2, tile->Height() / 3});
  MoveMouse(at.X, at.Y);
  Pump(80);
  std::atomic<bool> opened = false, changed = false, done = false, aliveInside = false;
  std::thread keys([&] {
    HWND menu = nullptr;
    for (int i = 0; i < 300 && !menu; ++i) {
      Sleep(10);
      menu = FindWindowW(L"#32768", nullptr);
      if (menu && !IsWindowVisible(menu)) menu = nullptr;
    }
    if (menu) {
      opened = true;
      // What the main form does on a display change, on the main thread.
      MainThread().Queue(nullptr, [&] {
        RefreshMonitorList();
        // Sent, not posted: the tiles are rebuilt by the time it returns, so the next statement
        // sees whether the old one survived.
        SendMessageW(dialog->Handle(), WM_DISPLAY_CHANGED_APP, 0, 0);
        aliveInside = IsWindow(oldTile) != FALSE;
        changed = true;
      });
      // The menu item is chosen only after the change, so Identify has to work with the new list
      // of monitors.
      for (int i = 0; i < 300 && !changed; ++i) Sleep(10);
      Sleep(100);
      TapKey(VK_DOWN);
      TapKey(VK_RETURN);
    }
    done = true;
  });
  SendMouse(MOUSEEVENTF_RIGHTDOWN);
  SendMouse(MOUSEEVENTF_RIGHTUP);
  PumpUntil([&] { return done.load(); }, 8000);
  keys.join();
  ASSERT_TRUE(opened) << "no menu on the tile";
  ASSERT_TRUE(changed) << "the display change did not run under the menu";
  EXPECT_TRUE(aliveInside) << "the tile was destroyed inside its own handler";
  HWND shown = nullptr;
  EXPECT_TRUE(PumpUntil([&] {
    shown = FindWindowW(L"TMonitorNum", nullptr);
    return shown && IsWindowVisible(shown);
  })) << "Identify showed nothing";
  // Outside the handler the old tile may go; this gives its delayed destruction time to run.
  Pump(100);
  EXPECT_FALSE(IsWindow(oldTile)) << "the old tile stays";
  ASSERT_EQ(dialog->ImageMons.size(), Monitors->Data.size());
  delete dialog;
  PumpUntil([] { return FindWindowW(L"TMonitorNum", nullptr) == nullptr; }, 4000);
}

}  // namespace
}  // namespace qv::test
