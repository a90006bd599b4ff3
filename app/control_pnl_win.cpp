/*
 * Builds and runs the settings dialog. ShowControlPnl opens one dialog at a time: the constructor
 * creates the controls, FormCreate fills them from the settings in memory and the registry, and
 * ShowModal runs until the dialog is closed. Choices wait in the controls and a few pending fields
 * until BtnOKClick has checked them through CheckSettingsForm and copies them to the shared
 * settings and the registry; Cancel just drops them. Work on the Links page is the exception:
 * title edits and deletions take effect at once. A display change rebuilds the monitor tiles while
 * the dialog is open.
 */
#include "app/control_pnl_win.h"

#include <wininet.h>  // shlobj.h's active-desktop declarations need it first

#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "app/app_globals.h"
#include "app/browser_registry_win.h"
#include "app/file_names.h"
#include "app/file_names_win.h"
#include "app/hotkeys_win.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/monitor_num_win.h"
#include "app/monitors_win.h"
#include "app/settings_store_win.h"
#include "app/shell_operations_win.h"
#include "platform/graphics/picture_win.h"
#include "platform/os/sys_error_win.h"
#include "platform/text/ascii.h"
#include "platform/text/format.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "platform/ui/clipboard_win.h"
#include "resources/icons/icons.h"
#include "widgets/drawing_routines_win.h"
#include "widgets/qz_color_selector_win.h"

namespace qv {

namespace {

// The dialog is three stacked strips, 69 + 362 + 39 = 470 pixels high; the pages fill the middle
// one.
constexpr int kClientWidth = 600;
constexpr int kMenuHeight = 69;
constexpr int kFootHeight = 39;
constexpr int kPageHeight = 362;
constexpr TColor kFootColor = 0x3A3A3A;
constexpr TColor kAccentColor = 0xD77800;
constexpr const char* kFilter =
    "GIF Image (*.gif)|*.gif|Portable Network Graphics (*.png)|*.png|JPEG Image File "
    "(*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp|WebP (*.webp)|*.webp";

// Set for as long as ShowControlPnl runs, from before the dialog is built until after it is
// destroyed.
bool ControlPnlIsOpen = false;

// The parent is set before the bounds, so the position counts inside it. An empty caption is not
// set at all, which lets this serve controls that are made without one.
template <class T>
T* Make(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width,
        int height, const std::string& caption = {}) {
  auto* c = new T(owner);
  c->SetName(name);
  c->SetParent(parent);
  if (!caption.empty()) c->SetCaption(caption);
  c->SetBounds(left, top, width, height);
  return c;
}

// No width or height is given, unlike in Make: code that needs the size reads it from the label
// afterwards, as SetLinkDeleteBusy does.
TLabel* MakeLabel(TComponent* owner, TWinControl* parent, const char* name, int left, int top,
                  const std::string& caption) {
  auto* label = new TLabel(owner);
  label->SetName(name);
  label->SetParent(parent);
  label->SetCaption(caption);
  label->SetLeft(left);
  label->SetTop(top);
  return label;
}

// A box's default is the setting's own, so the dialog shows what the program does
// and an untouched OK changes nothing.
TCheckbox* MakeCheck(TComponent* owner, TWinControl* parent, const char* name, int left, int top,
                     const std::string& caption) {
  auto* box = new TCheckbox(owner);
  // The name is also the registry value's name for ReadCheckBoxes and WriteCheckBoxes, so renaming
  // a box loses the user's stored choice.
  box->SetName(name);
  box->SetParent(parent);
  box->Tag = BooleanSettingDefault(name) ? 1 : 0;
  box->SetColor(parent->Color());  // the space around the text
  // The width of 100 is only a start: setting the caption leads to TextChanged, which measures the
  // text and sets the real width. The caption therefore has to come after the bounds.
  box->SetBounds(left, top, 100, 17);
  box->SetCaption(caption);
  return box;
}

// The tag is the default hotkey, with the key in the high word and the modifiers in the low one:
// 0x780000 is key 0x78, F9, without modifiers. ReadHotkeyEdits falls back to it. The name is the
// registry value's name, as with the check boxes.
TWinHotkeyEdit* MakeHotkey(TComponent* owner, TWinControl* parent, const char* name, int left,
                           int top, int width, uint32_t tag) {
  auto* edit = new TWinHotkeyEdit(owner);
  edit->SetName(name);
  edit->SetParent(parent);
  edit->Tag = intptr_t(tag);
  edit->SetBounds(left, top, width, 21);
  return edit;
}

// Packs what the edit shows into the same form as the stored value and the tag.
uint32_t HotkeyOf(const TWinHotkeyEdit* edit) {
  return HotkeyValue(edit->VKey(), edit->Modifiers());
}

// The check boxes and hotkey edits directly inside a container, by class.
template <class T>
std::vector<T*> ChildrenOf(TWinControl* container) {
  // Looks one level deep only, so a group box inside a page needs its own call. That is why
  // PnlGIFSettings, GrpPreDefination and GrpGIFShortCut are each read and written separately.
  std::vector<T*> children;
  for (size_t i = 0; i < container->ControlCount(); ++i)
    if (auto* c = dynamic_cast<T*>(container->Controls(i))) children.push_back(c);
  return children;
}

void ReadCheckBoxes(TWinControl* container) {
  for (TCheckbox* box : ChildrenOf<TCheckbox>(container)) {
    // The tag that MakeCheck set serves as the default for a value that is not stored yet.
    const TVariant v =
        ReadRegistryValue(AppRegistry, kSettingsKey, box->Name(), TVarType::varBoolean,
                          TVariant::Boolean(box->Tag != 0), true, false);
    box->SetChecked(v.AsBool());
  }
}

// After ReadCheckBoxes: each edit shows what the start made of its value with its
// box's state, which is the hotkey in force.
void ReadHotkeyEdits(TWinControl* container) {
  const std::vector<TCheckbox*> boxes = ChildrenOf<TCheckbox>(container);
  for (TWinHotkeyEdit* edit : ChildrenOf<TWinHotkeyEdit>(container)) {
    const uint32_t tag = uint32_t(edit->Tag);
    const uint32_t stored =
        uint32_t(ReadRegistryValue(AppRegistry, kSettingsKey, edit->Name(), TVarType::varLongWord,
                                   TVariant::Integer(tag, TVarType::varLongWord), true, false)
                     .AsInt64());
    // "HKeyTakeScrShot" has "CheckTakeScrShot", "HKeyGIFCapture" "CheckHKeyGIFCapture".
    const auto box = std::find_if(boxes.begin(), boxes.end(), [&](TCheckbox* b) {
      return b->Name() == "Check" + edit->Name() || b->Name() == "Check" + edit->Name().substr(4);
    });
    // An edit without a matching box counts as enabled.
    const bool enabled = box == boxes.end() || (*box)->Checked();
    const uint32_t value = UsableHotkeyOr(stored, enabled, tag);
    // Zero, no hotkey, leaves the edit as it was made. A value the edit refuses is replaced by the
    // default from the tag.
    if (value != 0 && !edit->SetHotkeyText(HotkeyModifiers(value), HotkeyVKey(value)))
      edit->SetHotkeyText(HotkeyModifiers(tag), HotkeyVKey(tag));
  }
}

// Stores each box under its own name whether or not it is enabled, so a choice survives while the
// option it depends on is off.
void WriteCheckBoxes(TWinControl* container) {
  for (TCheckbox* box : ChildrenOf<TCheckbox>(container))
    WriteRegistryValue(AppRegistry, kSettingsKey, box->Name(), TVariant::Boolean(box->Checked()),
                       true, false);
}

void WriteHotkeyEdits(TWinControl* container) {
  for (TWinHotkeyEdit* edit : ChildrenOf<TWinHotkeyEdit>(container))
    WriteRegistryValue(AppRegistry, kSettingsKey, edit->Name(),
                       TVariant::Integer(HotkeyOf(edit), TVarType::varLongWord), true, false);
}

void WriteValue(std::string_view name, const TVariant& value) {
  WriteRegistryValue(AppRegistry, kSettingsKey, name, value, true, false);
}

// The buffer holds 1040 characters, four times MAX_PATH, as paths may exceed the classic limit.
std::string ProgramPath() {
  wchar_t path[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
  return FromWide(path);
}

// A size of 0 by 0 is shown as the translated text for the original size. Other sizes come out in
// the form the size pattern accepts, such as 800x600, so a typed size put back into the box can be
// read again.
std::string OutputSizeCaption(const TGIFOutputSize& size) {
  if (size.Width == 0 && size.Height == 0) return OriginalOutputSize;
  return std::to_string(size.Width) + "x" + std::to_string(size.Height);
}

// The notice window's 32-pixel icon at the 16 pixels of a check box's row: each
// pixel the mean of four.
TDibSection HalfSize(std::span<const uint8_t> png) {
  TPicture full;
  full.LoadFromBytes(png);
  const TDibSection* source = full.Graphic();
  if (!source) return {};
  TDibSection half(source->Width() / 2, source->Height() / 2);
  for (int y = 0; y < half.Height(); ++y) {
    for (int x = 0; x < half.Width(); ++x) {
      uint32_t out = 0;
      // Each of the four bytes of a pixel is averaged by itself. Adding 2 rounds to the nearest:
      // 1, 2, 2 and 2 sum to 7 and give 2. The largest result, (1020 + 2) / 4 = 255, still fits
      // its byte and cannot spill into the next.
      for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx)
            sum += source->View().At(2 * x + dx, 2 * y + dy) >> shift & 0xFF;
        out |= (sum + 2) / 4 << shift;
      }
      half.View().At(x, y) = out;
    }
  }
  return half;
}

}  // namespace

// Keeps the box as wide as its text, so a translated caption is not cut off and
// AdjustInformationControlByCaption can place its picture right after it. The width is the text,
// the system's check mark size and 4 pixels.
void TCheckbox::TextChanged() {
  TCheckBox::TextChanged();
  // Measured with the box's own font: that is what the system draws.
  const TFontHandle font = CreateFontHandle(Font());
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font.Get());
  const std::wstring text = ToWide(Caption());
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
  // The old font goes back in before the screen's context is returned and our font is deleted; a
  // GDI font must not be deleted while it is selected.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  SetWidth(int(extent.cx) + GetSystemMetrics(SM_CXMENUCHECK) + 4);
}

// --- Monitor tiles

void TMonitorTileImage::MouseEnter() {
  TPanel::MouseEnter();
  // The place is worked out in a callback, so it comes from where the pointer is at the time of
  // that call, not from where it entered the tile.
  FHints.HoverStart(*this, [](TSize size) {
    POINT at{};
    GetCursorPos(&at);
    // Below the pointer, as the system's tooltips are.
    return TRect::Bounds(at.x, at.y + 20, size.cx, size.cy);
  });
}

void TMonitorTileImage::MouseLeave() {
  FHints.CancelHint();
  TPanel::MouseLeave();
}

// A press ends the hint, which could otherwise cover the menu or the tile being clicked.
void TMonitorTileImage::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  FHints.CancelHint();
  TPanel::MouseDown(button, shift, x, y);
}

// The panel draws its own ground first and the picture is blended over it; a tile without a
// picture shows the ground alone.
void TMonitorTileImage::PaintWindow(HDC dc, const RECT& area) {
  TPanel::PaintWindow(dc, area);
  if (const TDibSection* pixels = FPicture.Graphic()) pixels->AlphaBlendTo(dc, 0, 0);
}

namespace {

// The active desktop's wallpaper file; the system's desktop setting where there is
// no active desktop to ask (Wine has none, nor has a thread without COM).
std::wstring GetWallpaperPath() {
  wchar_t path[MAX_PATH] = {};
  IActiveDesktop* desktop = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ActiveDesktop, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IActiveDesktop, reinterpret_cast<void**>(&desktop)))) {
    const HRESULT got = desktop->GetWallpaper(path, MAX_PATH, 0);
    desktop->Release();
    if (SUCCEEDED(got) && path[0]) return path;
  }
  // GetWallpaper may have failed or given an empty text, so the buffer is emptied for the second
  // source.
  path[0] = 0;
  if (!SystemParametersInfoW(SPI_GETDESKWALLPAPER, MAX_PATH, path, 0)) return {};
  return path;
}

}  // namespace

// Never returns null: without a readable picture it gives a small black one, so the tiles can be
// drawn either way. A bitmap loaded from a file keeps that file open until it is destroyed, so the
// caller should not hold it for long.
std::unique_ptr<Gdiplus::Bitmap> LoadWallpaper() {
  const std::wstring path = GetWallpaperPath();
  if (!path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    auto wallpaper = std::make_unique<Gdiplus::Bitmap>(path.c_str());
    // The constructor does not throw for a damaged or unknown file; it reports that through its
    // status.
    if (wallpaper->GetLastStatus() == Gdiplus::Ok && wallpaper->GetWidth() > 0) return wallpaper;
  }
  auto black = std::make_unique<Gdiplus::Bitmap>(20, 20, PixelFormat32bppARGB);
  Gdiplus::Graphics g(black.get());
  g.Clear(Gdiplus::Color(255, 0, 0, 0));
  return black;
}

// Draws the number on a canvas of its own, cuts it down to its visible part and hands it over with
// the wallpaper. The number ends 7 pixels from the right and bottom edges: on a tile 192 wide,
// digits 20 wide start at 165.
void DrawMonitorTile(Gdiplus::Image& wallpaper, int width, int height, int number,
                     TPicture& target) {
  Gdiplus::Bitmap digits(100, 100, PixelFormat32bppPARGB);
  {
    // The block destroys the drawing object before the bitmap is read, so its output is complete
    // by then.
    Gdiplus::Graphics g(&digits);
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
    g.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
    DrawTextPath(g, std::to_string(number), "Tahoma", 20, 1.0f, 0xFF000000, 0xFFFFFFFF);
  }
  TRealSize box;
  std::unique_ptr<Gdiplus::Bitmap> cropped = CropToOpaqueBounds(digits, box);
  // With nothing visible a single transparent pixel stands in, since the overlay takes a reference
  // and cannot be given null.
  if (!cropped) cropped = std::make_unique<Gdiplus::Bitmap>(1, 1, PixelFormat32bppPARGB);
  DrawMonitorOverlay(
      width, height, wallpaper, *cropped,
      Gdiplus::PointF(Gdiplus::REAL(width - box.w - 7), Gdiplus::REAL(height - box.h - 7)), target);
}

// --- Building

TControlPnl::TControlPnl(TComponent* owner, IControlPnlLinks& links, IControlPnlUpdates* updates)
    : TDialogForm(owner), FLinks(links), FUpdates(updates) {
  SetName("ControlPnl");
  BorderStyle = TFormBorderStyle::bsDialog;
  SetCaption(SettingsFormName);
  SetColor(clWhite);
  SetClientSize(kClientWidth, kMenuHeight + kPageHeight + kFootHeight);
  OnShow = [this](TObject*) { FormShow(); };
  // Closing only hides the dialog: ShowControlPnl owns it and still reads SavedForm after
  // ShowModal returns.
  OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::caHide; };
  // The order counts. The sheets must exist before the pages are filled, BuildGIFSettings attaches
  // handlers to boxes made by BuildGeneral, and FormCreate loads values into controls from several
  // pages.
  BuildFrame();
  BuildGeneral();
  BuildLinks();
  BuildAbout();
  BuildCustomSettings();
  BuildGIFSettings();
  BuildMonitors();
  FormCreate();
  CenterOnScreen();
}

// Expires the weak references held by the callbacks of LblUpgradeClick, so a report that arrives
// after the dialog is gone does not touch it.
TControlPnl::~TControlPnl() {
  FAlive.reset();
}

void TControlPnl::CreateParams(TCreateParams& params) {
  TDialogForm::CreateParams(params);
  params.ExStyle |= WS_EX_APPWINDOW;  // a taskbar button of its own
}

void TControlPnl::BuildFrame() {
  PnlMenu = Make<TPanel>(this, this, "PnlMenu", 0, 0, kClientWidth, kMenuHeight);
  PnlMenu->SetColor(clWhite);
  // The three arrays run in the order of the buttons on screen, which is not the order of the
  // sheets: About is the last button but the third sheet.
  static constexpr const char* kButtons[] = {"BtnGeneric",     "BtnLinks",    "BtnCustomSettings",
                                             "BtnGIFSettings", "BtnMonitors", "BtnAbout"};
  static constexpr const char* kCaptions[] = {"Genel", "Linkler",  "Özel Ayarlar",
                                              "GIF",   "Ekranlar", "Hakkında"};
  static constexpr uint8_t kPages[] = {cpGeneral,     cpLinks,    cpCustomSettings,
                                       cpGIFSettings, cpMonitors, cpAbout};
  for (int i = 0; i < 6; ++i) {
    // A button is 92 wide in a step of 96, so the sixth starts at 490 and ends at 582, inside the
    // 600-pixel strip.
    auto* button =
        Make<TExAlphaControls>(this, PnlMenu, kButtons[i], 10 + i * 96, 14, 92, 46, kCaptions[i]);
    button->SetLeaveColor(clWhite);
    button->SetEndLeaveColor(clWhite);
    button->SetEnterColor(0xF3EDE8);
    button->SetEndEnterColor(0xF3EDE8);
    button->SetDownColor(0xE8DDD3);
    button->SetCaptionColor(0x333333);
    button->SetCaptionSize(12);
    button->SetCaptionAlign(TCaptionAlign::caCenter);
    // The page's name is the button's only picture: it must stay under the mouse too.
    button->SetCaptionShowMode(TCaptionShowMode::csmAlways);
    button->SetActiveMouseOver(true);
    button->SetCursor(TCursor::crHandPoint);
    const uint8_t page = kPages[i];
    button->OnClick = [this, page, button](TObject*) {
      PageControl->SetActivePageIndex(page);
      MoveActiveSymbol(button);
    };
    PageButtons.push_back(button);
  }
  // The bar under the active button, which MoveActiveSymbol shifts. It covers rows 65 to 67 of a
  // strip 69 high.
  ActiveSymbol = Make<TPanel>(this, PnlMenu, "ActiveSymbol", 10, 65, 92, 3);
  ActiveSymbol->SetColor(kAccentColor);

  PageControl =
      Make<TPageControl>(this, this, "PageControl", 0, kMenuHeight, kClientWidth, kPageHeight);
  auto sheet = [this](const char* name) {
    auto* s = new TTabSheet(this);
    s->SetName(name);
    s->SetColor(clWhite);
    s->SetPageControl(PageControl);
    return s;
  };
  // The sheets join the page control in this order, and kButtonOfPage in SelectPage maps it back
  // to the buttons. A new sheet has to be entered in both places.
  TbGeneral = sheet("TbGeneral");
  TbLinks = sheet("TbLinks");
  TbAbout = sheet("TbAbout");
  TbCustomSettings = sheet("TbCustomSettings");
  TbGIFSettings = sheet("TbGIFSettings");
  TbMonitors = sheet("TbMonitors");

  PnlFoot =
      Make<TPanel>(this, this, "PnlFoot", 0, kMenuHeight + kPageHeight, kClientWidth, kFootHeight);
  PnlFoot->SetColor(kFootColor);
  LblUpgrade = new TQzLinkLabel(this);
  LblUpgrade->SetName("LblUpgrade");
  LblUpgrade->SetParent(PnlFoot);
  LblUpgrade->SetNormalColor(clWhite);
  LblUpgrade->SetCaption("Güncellemeleri Denetle");
  LblUpgrade->SetBounds(12, 12, LblUpgrade->Width(), LblUpgrade->Height());
  // Without an update service there is nothing to check, so the link is hidden; LblUpgradeClick
  // tests for the same null.
  LblUpgrade->SetVisible(FUpdates != nullptr);
  LblUpgrade->OnClick = [this](TObject*) { LblUpgradeClick(); };
  UpGif = new TLoadingAnimation(this);
  UpGif->SetName("UpGif");
  UpGif->SetParent(PnlFoot);
  // The left edge is provisional: SetUpdateAnimation moves the picture beside the link before
  // showing it.
  UpGif->SetBounds(0, (kFootHeight - 20) / 2, 20, 20);
  UpGif->Hide();
  BtnOK = Make<TButton>(this, PnlFoot, "BtnOK", 420, 7, 80, 25, "Tamam");
  BtnOK->Default = true;
  BtnOK->OnClick = [this](TObject*) { BtnOKClick(); };
  BtnCancel = Make<TButton>(this, PnlFoot, "BtnCancel", 508, 7, 80, 25, "İptal");
  BtnCancel->Cancel = true;
  BtnCancel->OnClick = [this](TObject*) { BtnCancelClick(); };
}

void TControlPnl::BuildGeneral() {
  PnlGeneral = Make<TPanel>(this, TbGeneral, "PnlGeneral", 0, 0, kClientWidth, kPageHeight);
  PnlGeneral->SetColor(clWhite);
  GrpLang = Make<TGroupBox>(this, PnlGeneral, "GrpLang", 10, 6, 580, 56, "Dil Ayarları");
  GrpLang->SetColor(clWhite);
  MakeLabel(this, GrpLang, "LblLang", 14, 26, "Dil");
  ComboBoxEx1 = Make<TComboBox>(this, GrpLang, "ComboBoxEx1", 120, 22, 220, 21);
  ComboBoxEx1->Style = TComboBoxStyle::csDropDownList;
  ComboBoxEx1->OnChange = [this](TObject*) {
    // Changing back to the current language clears the flag again, so OK skips the language switch
    // when nothing changed in the end.
    const int i = ComboBoxEx1->ItemIndex();
    ChangedCurr = i >= 0 && size_t(i) < LangList.size() &&
                  !SameTextAscii(LangList[size_t(i)].FLangCode, LangCode);
  };

  GrpShortCut = Make<TGroupBox>(this, PnlGeneral, "GrpShortCut", 10, 68, 580, 114, "Kısayollar");
  GrpShortCut->SetColor(clWhite);
  CheckTakeScrShot = MakeCheck(this, GrpShortCut, "CheckTakeScrShot", 14, 26, "Ekran görüntüsü al");
  // Key 0x2C is Print Screen. The three defaults on this page share it and differ only in the low
  // word, the modifiers, so they do not count as duplicates.
  HKeyTakeScrShot = MakeHotkey(this, GrpShortCut, "HKeyTakeScrShot", 330, 24, 236, 0x2C0000);
  CheckNowScrSave =
      MakeCheck(this, GrpShortCut, "CheckNowScrSave", 14, 54, "Ekran görüntüsünü anında kaydet");
  HKeyNowScrSave = MakeHotkey(this, GrpShortCut, "HKeyNowScrSave", 330, 52, 236, 0x2C0002);
  CheckNowGetScrLink = MakeCheck(this, GrpShortCut, "CheckNowGetScrLink", 14, 82,
                                 "Ekran görüntüsü linkini anında al");
  HKeyNowGetScrLink = MakeHotkey(this, GrpShortCut, "HKeyNowGetScrLink", 330, 80, 236, 0x2C0004);

  GrpFileSave = Make<TGroupBox>(this, PnlGeneral, "GrpFileSave", 10, 188, 580, 164, "Dosya Kayıt");
  GrpFileSave->SetColor(clWhite);
  CheckAskAlwaysSavePath = MakeCheck(this, GrpFileSave, "CheckAskAlwaysSavePath", 14, 24,
                                     "Dosyayı kaydederken daima kayıt yerini sor");
  MakeLabel(this, GrpFileSave, "LblSavePath", 14, 54, "Varsayılan Kayıt Yolu");
  EdtFolderPath = Make<TEdit>(this, GrpFileSave, "EdtFolderPath", 14, 72, 420, 22);
  // The path is changed through the folder button, not by typing.
  EdtFolderPath->SetReadOnly(true);
  BtnBrowseFolder = Make<TButton>(this, GrpFileSave, "BtnBrowseFolder", 440, 71, 56, 24, "...");
  BtnBrowseFolder->OnClick = [this](TObject*) { BtnBrowseFolderClick(); };
  BtnOpenBrowse = Make<TButton>(this, GrpFileSave, "BtnOpenBrowse", 502, 71, 64, 24, "Aç");
  // Opens the pending folder, not the one in force, so a newly chosen one can be looked at before
  // OK.
  BtnOpenBrowse->OnClick = [this](TObject*) { ExecuteFile(SavePath_); };
  MakeLabel(this, GrpFileSave, "LblDefaultFilter", 14, 106, "Varsayılan dosya uzantısı");
  CmbDefaultFilter = Make<TComboBox>(this, GrpFileSave, "CmbDefaultFilter", 14, 124, 300, 21);
  CmbDefaultFilter->Style = TComboBoxStyle::csDropDownList;
}

void TControlPnl::BuildCustomSettings() {
  PnlCustomSettings =
      Make<TPanel>(this, TbCustomSettings, "PnlCustomSettings", 0, 0, kClientWidth, kPageHeight);
  PnlCustomSettings->SetColor(clWhite);
  TPanel* p = PnlCustomSettings;
  CheckStartupWin = MakeCheck(this, p, "CheckStartupWin", 16, 14,
                              "Windows başladığında otomatik olarak çalıştır");
  StartSilentMod = MakeCheck(this, p, "StartSilentMod", 16, 38, "Programı sessiz modda başlat");
  CheckMouseShow = MakeCheck(this, p, "CheckMouseShow", 16, 62, "Fareyi ekran görüntüsünde göster");
  CheckAfterGetLink = MakeCheck(this, p, "CheckAfterGetLink", 16, 86, "Link aldıktan sonra;");
  CheckCopyLink = MakeCheck(this, p, "CheckCopyLink", 36, 110, "Linki otomatik olarak kopyala.");
  CheckCloseLinkWindow = MakeCheck(this, p, "CheckCloseLinkWindow", 36, 134,
                                   "Link alma ekranını otomatik olarak kapat");
  CheckAfterGetOpenLink =
      MakeCheck(this, p, "CheckAfterGetOpenLink", 36, 158, "Linki tarayıcıda aç");
  CheckNotLinkSave =
      MakeCheck(this, p, "CheckNotLinkSave", 16, 182, "Alınan linki bu oturum için kaydetme");
  CheckAddDateInf =
      MakeCheck(this, p, "CheckAddDateInf", 16, 206, "Dosya ismine tarih bilgisini ekle");
  CheckAddTimeInf =
      MakeCheck(this, p, "CheckAddTimeInf", 16, 230, "Dosya ismine saat bilgisini ekle");
  CheckPlaySound = MakeCheck(this, p, "CheckPlaySound", 16, 254, "Uygulama seslerini çal");
  CheckOpenLink = MakeCheck(this, p, "CheckOpenLink", 330, 14, "Linki varsayılan tarayıcıda aç");
  MakeLabel(this, p, "LblBrowser", 330, 40, "veya açmak için şu tarayıcıyı kullan");
  BrowserComboEx = Make<TComboBox>(this, p, "BrowserComboEx", 330, 58, 250, 21);
  BrowserComboEx->Style = TComboBoxStyle::csDropDownList;
  // Each browser with its icon, in the list and in the box.
  static constexpr const char* kBrowserIcons[] = {"browser_firefox", "browser_chrome",
                                                  "browser_ie",      "browser_opera",
                                                  "browser_safari",  "browser_yandex"};
  // The order is that of GetBrowserImageIndex: index 1 is Chrome in both.
  for (const char* name : kBrowserIcons) {
    FBrowserIcons.push_back(std::make_unique<TPicture>());
    FBrowserIcons.back()->LoadFromBytes(IconPng(name));
  }
  BrowserComboEx->OwnerDraw = true;
  BrowserComboEx->ItemHeight = 18;
  BrowserComboEx->OnDrawItem = [this](TObject*, int index, HDC dc, const TRect& rect,
                                      TOwnerDrawState state) {
    DrawBrowserItem(index, dc, rect, state);
  };
  MakeLabel(this, p, "LblFileType", 330, 96, "Yüklenecek resim türü");
  cmbFileType = Make<TComboBox>(this, p, "cmbFileType", 330, 114, 120, 21);
  cmbFileType->Style = TComboBoxStyle::csDropDownList;
  // The item index is the stored FileType: 0 for JPEG, 1 for PNG.
  cmbFileType->SetItems({"JPEG", "PNG"});
  MakeLabel(this, p, "LblJpegQual", 330, 152, "JPEG Kalitesi");
  trkJpegQual = Make<TTrackBar>(this, p, "trkJpegQual", 324, 170, 200, 30);
  trkJpegQual->SetRange(40, 100);
  EdtJpgQual = Make<TEdit>(this, p, "EdtJpgQual", 530, 174, 44, 22);
  EdtJpgQual->SetReadOnly(true);
  // The read-only field just mirrors the bar; the bar's position is what OK stores.
  trkJpegQual->OnChange = [this](TObject*) {
    EdtJpgQual->SetText(std::to_string(trkJpegQual->Position()));
  };

  CheckAfterGetLink->OnClick = [this](TObject*) { ApplyDependentStates(); };
  // Closing the link window requires copying the link. The two handlers keep that rule from both
  // sides: ticking the first box ticks the second, and clearing the second clears the first.
  CheckCloseLinkWindow->OnClick = [this](TObject*) {
    if (CheckCloseLinkWindow->Checked()) CheckCopyLink->SetChecked(true);
  };
  CheckCopyLink->OnClick = [this](TObject*) {
    if (!CheckCopyLink->Checked()) CheckCloseLinkWindow->SetChecked(false);
  };
  CheckOpenLink->OnClick = [this](TObject*) { ApplyDependentStates(); };
}

void TControlPnl::BuildGIFSettings() {
  PnlGIFSettings =
      Make<TPanel>(this, TbGIFSettings, "PnlGIFSettings", 0, 0, kClientWidth, kPageHeight);
  PnlGIFSettings->SetColor(clWhite);
  TPanel* p = PnlGIFSettings;
  GrpPreDefination =
      Make<TGroupBox>(this, p, "GrpPreDefination", 10, 6, 284, 76, "Ön Tanımlı Ayarlar");
  GrpPreDefination->SetColor(clWhite);
  CheckSaveGIF = MakeCheck(this, GrpPreDefination, "CheckSaveGIF", 12, 24,
                           "GIF Kaydını bilgisayarıma kaydet.");
  CheckUploadGIF =
      MakeCheck(this, GrpPreDefination, "CheckUploadGIF", 12, 48, "GIF Kaydını internete yükle.");
  GrpGIFShortCut = Make<TGroupBox>(this, p, "GrpGIFShortCut", 300, 6, 290, 100, "Kısayollar");
  GrpGIFShortCut->SetColor(clWhite);
  CheckHKeyGIFCapture =
      MakeCheck(this, GrpGIFShortCut, "CheckHKeyGIFCapture", 12, 24, "GIF Yakala");
  HKeyGIFCapture = MakeHotkey(this, GrpGIFShortCut, "HKeyGIFCapture", 134, 22, 146, 0x2C0003);
  CheckHKeyGIFStopAndSave =
      MakeCheck(this, GrpGIFShortCut, "CheckHKeyGIFStopAndSave", 12, 48, "Durdur ve Kaydet");
  HKeyGIFStopAndSave =
      MakeHotkey(this, GrpGIFShortCut, "HKeyGIFStopAndSave", 134, 46, 146, 0x780000);
  CheckHKeyGIFPauseAndResume =
      MakeCheck(this, GrpGIFShortCut, "CheckHKeyGIFPauseAndResume", 12, 72, "Duraklat / Devam Et");
  // Key 0x79 is F10, next to the F9 of stop and save; neither default has a modifier.
  HKeyGIFPauseAndResume =
      MakeHotkey(this, GrpGIFShortCut, "HKeyGIFPauseAndResume", 134, 70, 146, 0x790000);

  CheckUseColorQuantizationAndDithering =
      MakeCheck(this, p, "CheckUseColorQuantizationAndDithering", 16, 96,
                "Renk Niceleme ve Titreme Modu kullan");
  CheckRemoveDuplicateFrames =
      MakeCheck(this, p, "CheckRemoveDuplicateFrames", 16, 120, "Tekrarlayan kareleri sil");
  // Makes the small picture that explains an option when clicked. It takes the address of the
  // text, not a copy, so a click shows what the string holds at that moment, also after a language
  // change.
  auto info = [this, p](const char* name, const std::string* text) {
    auto* image = Make<TImage>(this, p, name, 0, 0, 16, 16);
    const auto bytes = IconPng("inf_icon");
    if (!bytes.empty()) image->Picture().Assign(HalfSize(bytes));
    image->SetAutoSize(true);
    image->SetCursor(TCursor::crHandPoint);
    image->OnClick = [this, text](TObject*) { ShowBox(*text, "Quenvarlix", MB_ICONWARNING); };
    return image;
  };
  ImgInformationQuantizationAndDithering =
      info("ImgInformationQuantizationAndDithering", &UseColorQuantizationAndDitheringWarning);
  ImgInformationRemoveDuplicateFrame =
      info("ImgInformationRemoveDuplicateFrame", &RemoveDuplicateFrameWarning);
  CheckUseCountDown =
      MakeCheck(this, p, "CheckUseCountDown", 16, 144, "Geri sayım kullanarak başlat");
  CheckGIFMouseShow = MakeCheck(this, p, "CheckGIFMouseShow", 16, 168, "Fareyi Kayıtta Göster");
  CheckLoopedGIFAnimation =
      MakeCheck(this, p, "CheckLoopedGIFAnimation", 16, 192, "Döngülü animasyon");
  CheckInfinityGIFLoop =
      MakeCheck(this, p, "CheckInfinityGIFLoop", 36, 216, "Sonsuz animasyon döngüsü");
  LblGIFLoopCount = MakeLabel(this, p, "LblGIFLoopCount", 36, 244, "Döngü sayısı");
  SpinGIFLoopCount = Make<TEdit>(this, p, "SpinGIFLoopCount", 180, 240, 48, 22);
  // Keeps letters out while typing; the range is left to the arrows and to CheckSettingsForm.
  SpinGIFLoopCount->SetNumbersOnly(true);
  SpinGIFLoopCountArrows = Make<TUpDown>(this, p, "SpinGIFLoopCountArrows", 228, 240, 17, 22);
  // The arrows and the edit work as one field; their range is set later, in LoadGIFSettings.
  SpinGIFLoopCountArrows->SetAssociate(SpinGIFLoopCount);

  auto row = [this, p](const char* labelName, const char* caption, int top) {
    return MakeLabel(this, p, labelName, 310, top + 3, caption);
  };
  LblGifDitherMode = row("LblGifDitherMode", "Titreme Modu", 116);
  cmbDitherMode = Make<TComboBox>(this, p, "cmbDitherMode", 440, 116, 150, 21);
  cmbDitherMode->Style = TComboBoxStyle::csDropDownList;
  LblGifColorReductionMode = row("LblGifColorReductionMode", "Renk Niceleme", 144);
  cmbColorReduction = Make<TComboBox>(this, p, "cmbColorReduction", 440, 144, 150, 21);
  cmbColorReduction->Style = TComboBoxStyle::csDropDownList;
  row("LblGIFOutputSize", "Çıkış Çözünürlüğü", 172);
  // The one combo on this page without csDropDownList, since a size may also be typed; a typed
  // size shows as item index -1.
  cmbGIFOutputSize = Make<TComboBox>(this, p, "cmbGIFOutputSize", 440, 172, 150, 21);
  row("LblGIFFilters", "Boyutlandırma Filtresi", 200);
  cmbGIFFilters = Make<TComboBox>(this, p, "cmbGIFFilters", 440, 200, 150, 21);
  cmbGIFFilters->Style = TComboBoxStyle::csDropDownList;
  row("LblGIFFPS", "FPS", 228);
  cmbGIFFPS = Make<TComboBox>(this, p, "cmbGIFFPS", 440, 228, 150, 21);
  cmbGIFFPS->Style = TComboBoxStyle::csDropDownList;
  row("LblRecordTime", "Kayıt Süresi (sn)", 256);
  SpinRecordTime = Make<TEdit>(this, p, "SpinRecordTime", 440, 256, 48, 22);
  SpinRecordTime->SetNumbersOnly(true);
  SpinRecordTimeArrows = Make<TUpDown>(this, p, "SpinRecordTimeArrows", 488, 256, 17, 22);
  SpinRecordTimeArrows->SetAssociate(SpinRecordTime);
  row("LblFrameColor", "Kayıt Çerçeve Rengi", 286);
  FrameColor = Make<TPanel>(this, p, "FrameColor", 440, 286, 40, 22);
  FrameColorBtn = Make<TButton>(this, p, "FrameColorBtn", 486, 285, 40, 24, "...");
  FrameColorBtn->OnClick = [this](TObject*) { FrameColorBtnClick(); };

  // These boxes all run the same full update, so a handler does not have to know which controls
  // depend on its box.
  CheckUseColorQuantizationAndDithering->OnClick = [this](TObject*) { ApplyDependentStates(); };
  CheckRemoveDuplicateFrames->OnClick = [this](TObject*) { ApplyDependentStates(); };
  CheckLoopedGIFAnimation->OnClick = [this](TObject*) { ApplyDependentStates(); };
  CheckInfinityGIFLoop->OnClick = [this](TObject*) { ApplyDependentStates(); };
  for (TCheckbox* box : {CheckHKeyGIFCapture, CheckHKeyGIFStopAndSave, CheckHKeyGIFPauseAndResume})
    box->OnClick = [this](TObject*) { ApplyDependentStates(); };
  // Made by BuildGeneral, which the constructor therefore calls earlier.
  for (TCheckbox* box : {CheckTakeScrShot, CheckNowScrSave, CheckNowGetScrLink})
    box->OnClick = [this](TObject*) { ApplyDependentStates(); };
}

void TControlPnl::BuildLinks() {
  LinkGrid = Make<TEditGrid>(this, TbLinks, "LinkGrid", 10, 10, 580, 342);
  // Link, title and date, in the order in which LoadLinkHistory lays out the cells. The widths sum
  // to 534 of the grid's 580 pixels.
  LinkGrid->SetColumns({{GridLink, 165, true}, {GridTitle, 233, false}, {GridDate, 136, true}});
  LinkGrid->OnCellEdited = [this](int row, int, const std::string& text) {
    SaveEditedLinkTitle(row, text);
  };
  // Ctrl+Delete is swallowed: removing a row alone would leave its line in the file and put
  // FDeleteHashes out of step with the rows.
  LinkGrid->OnGridKeyDown = [](TObject*, uint16_t& key, TShiftState shift) {
    // The grid never deletes rows by itself.
    if (key == VK_DELETE && (shift & (ssCtrl | ssShift | ssAlt)) == ssCtrl) key = 0;
  };
  PopupLinks = new TPopupMenu(this);
  PopupLinks->SetName("PopupLinks");
  auto item = [this](const char* name, const char* caption, std::function<void()> run) {
    auto* i = new TMenuItem(this);
    i->SetName(name);
    i->Caption = caption;
    i->OnClick = [run = std::move(run)](TObject*) { run(); };
    PopupLinks->Items().Add(i);
    return i;
  };
  // The grid holds the rows' texts, the link in its first column.
  auto currentLink = [this]() -> const std::string* {
    // The pointer leads into the grid's own cell, so it is used at once and not kept. An empty
    // grid or no selected row gives null, and the command then does nothing.
    const int row = LinkGrid->Row();
    return row >= 0 && row < LinkGrid->RowCount() ? &LinkGrid->Cell(row, 0) : nullptr;
  };
  OpenLink = item("OpenLink", "Aç", [this, currentLink] {
    if (const std::string* link = currentLink()) FLinks.OpenLink(*link);
  });
  DeleteLink = item("DeleteLink", "Sil", [this] { DeleteLinkClick(); });
  DeleteLinkFromServer = item("DeleteLinkFromServer", "Görüntüyü Siteden Sil",
                              [this] { DeleteLinkFromServerClick(); });
  CopyLink = item("CopyLink", "Linki Kopyala", [this, currentLink] {
    if (const std::string* link = currentLink()) SetClipboardText(*link, Handle());
  });
  // Decided each time the menu opens, since rows can go while the dialog is up.
  PopupLinks->OnPopup = [this](TObject*) {
    const bool any = LinkGrid->RowCount() > 0 && LinkGrid->Row() >= 0;
    for (TMenuItem* i : {OpenLink, DeleteLink, DeleteLinkFromServer, CopyLink}) i->Enabled = any;
  };
  LinkGrid->PopupMenu = PopupLinks;

  // Centred over the page, (600 - 300) / 2 = 150 from the left, and hidden until a deletion on the
  // host runs.
  PnlLinkDelete = Make<TPanel>(this, TbLinks, "PnlLinkDelete", 150, 115, 300, 110);
  PnlLinkDelete->SetColor(clWhite);
  PnlLinkDelete->Hide();
  LinkDeleteGif = Make<TLoadingAnimation>(this, PnlLinkDelete, "LinkDeleteGif", 130, 8, 40, 40);
  LblLinkDelete = MakeLabel(this, PnlLinkDelete, "LblLinkDelete", 0, 54, DeletingImage);
  BtnLinkDeleteCancel =
      Make<TButton>(this, PnlLinkDelete, "BtnLinkDeleteCancel", 110, 77, 80, 25, "İptal");
  // Just sets a flag. DeleteImageFromHost asks for it through its callback while the message loop
  // runs, and ends the request itself.
  BtnLinkDeleteCancel->OnClick = [this](TObject*) { FLinkDeleteCancelled = true; };
}

void TControlPnl::BuildMonitors() {
  PnlDisplays = Make<TPanel>(this, TbMonitors, "PnlDisplays", 0, 0, kClientWidth, kPageHeight);
  PnlDisplays->SetColor(clWhite);
  MakeLabel(this, PnlDisplays, "LblSelectMonitor", 25, 22,
            "Görüntüsünü alacağınız ekranları seçin");
  // ComputeMonitorMap gets this panel's size. A larger panel gives larger tiles only up to a tenth
  // of real size, where the map's scale starts.
  PnlShowDisplay = Make<TPanel>(this, PnlDisplays, "PnlShowDisplay", 25, 50, 550, 150);
  PnlShowDisplay->SetColor(clSystemColor | COLOR_APPWORKSPACE);
  // A coloured label that shows as a frame around the highlighted tile; HighlightMonitorTile
  // places it.
  ImgMonBack = new TLabel(this);
  ImgMonBack->SetName("ImgMonBack");
  ImgMonBack->SetParent(PnlShowDisplay);
  ImgMonBack->SetAutoSize(false);
  ImgMonBack->SetTransparent(false);
  ImgMonBack->SetColor(kAccentColor);
  ImgMonBack->Hide();
  // One hint window shared by the tiles, so it has to exist before BuildMonitorMap makes them.
  MonitorHints = new THintWindow(this);
  PopupImageMons = new TPopupMenu(this);
  PopupImageMons->SetName("PopupImageMons");
  mnuIdentifyMons = new TMenuItem(this);
  mnuIdentifyMons->SetName("mnuIdentifyMons");
  mnuIdentifyMons->Caption = "Tanımla";
  mnuIdentifyMons->OnClick = [this](TObject*) {
    // By number: a display change while the menu was open has made a new monitor list.
    TMonitorsData* data = nullptr;
    if (Monitors)
      for (const std::unique_ptr<TMonitorsData>& m : Monitors->Data)
        if (m->Index == PopupImageMons->Tag) data = m.get();
    // The monitor may be gone by now; then there is nothing to number.
    if (!data) return;
    auto* number = new TMonitorNum(&Application(), std::to_string(data->Index));
    number->MonitorInfoEx = &data->MonitorInfoEx;
    number->ShowMonitorNumber();
  };
  PopupImageMons->Items().Add(mnuIdentifyMons);
}

void TControlPnl::BuildAbout() {
  pnlBottomAbout = Make<TPanel>(this, TbAbout, "pnlBottomAbout", 0, 0, kClientWidth, kPageHeight);
  pnlBottomAbout->SetColor(clWhite);
  TLabel* name = MakeLabel(this, pnlBottomAbout, "LblProductName", 40, 60, "Quenvarlix");
  name->Font().SetSize(20);
  name->Font().SetStyle(fsBold);
  const TProgramVersion v = CurrentVersion;
  MakeLabel(this, pnlBottomAbout, "LblVersion", 40, 110,
            FormatText("%d.%d.%d.%d", {v.Major, v.Minor, v.Build, v.ReBuild}));
  LblLink = new TQzLinkLabel(this);
  LblLink->SetName("LblLink");
  LblLink->SetParent(pnlBottomAbout);
  LblLink->SetLeft(40);
  LblLink->SetTop(140);
  // The maker's site is configuration: without one there is nothing to link to.
  const std::string site = ServiceSiteHost.empty() ? std::string() : "https://" + ServiceSiteHost;
  LblLink->SetCaption(site);
  LblLink->SetVisible(!site.empty());
  LblLink->OnClick = [this, site](TObject*) { FLinks.OpenLink(site); };
}

// --- Loading

void TControlPnl::FormCreate() {
  // The order below matters: a group's check boxes are read before its hotkey edits, because a
  // box's state decides which hotkey its edit shows, and ApplyDependentStates runs last, when the
  // boxes have their values.
  ChangedCurr = false;
  SavedForm = false;
  ReadLanguageList();
  LoadLinkHistory();
  ReadCheckBoxes(GrpShortCut);
  ReadHotkeyEdits(GrpShortCut);
  ReadCheckBoxes(GrpGIFShortCut);
  ReadHotkeyEdits(GrpGIFShortCut);
  ReadCheckBoxes(PnlCustomSettings);
  ReadCheckBoxes(GrpFileSave);
  LoadGIFSettings();
  // A working copy for the folder button; SavePath itself changes only on OK.
  SavePath_ = SavePath;
  FillBrowserCombo();
  EdtFolderPath->SetText(SavePath);
  trkJpegQual->SetPosition(JPEGQuality);
  // Read back from the bar rather than from JPEGQuality, so the field shows what the bar settled
  // on.
  EdtJpgQual->SetText(std::to_string(trkJpegQual->Position()));
  cmbFileType->SetItemIndex(FileType);
  // A save folder that cannot be made is what the user may have come to change.
  try {
    ForceDirectories(SavePath);
  } catch (const EOSError&) {
  }
  std::vector<std::string> filters;
  std::string_view rest = kFilter;
  // The filter text alternates names and masks between bars, so the even parts are the names: "GIF
  // Image (*.gif)" is part 0 and "*.gif" part 1. The list gets five entries.
  for (int i = 0; !rest.empty(); ++i) {
    const size_t bar = rest.find('|');
    const std::string_view part = rest.substr(0, bar);
    if (i % 2 == 0) filters.emplace_back(part);
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
  }
  CmbDefaultFilter->SetItems(filters);
  PageControl->SetActivePageIndex(cpGeneral);
  BuildMonitorMap();
  MoveActiveSymbol(PageButtons[0]);
  ApplyDependentStates();
}

void TControlPnl::ReadLanguageList() {
  std::vector<std::string> names;
  int selected = -1;
  for (size_t i = 0; i < LangList.size(); ++i) {
    names.emplace_back(LangList[i].FLangName);
    // The first match wins; with no match the box is left without a selection.
    if (selected < 0 && SameTextAscii(LangList[i].FLangCode, LangCode)) selected = int(i);
  }
  ComboBoxEx1->SetItems(names);
  ComboBoxEx1->SetItemIndex(selected);
}

void TControlPnl::LoadGIFSettings() {
  // Runs before the settings are used below as list indexes and field contents.
  ValidateGIFSettings();
  // The same limits as in CheckSettingsForm. The arrows keep to them by themselves, while a typed
  // number is checked on OK.
  SpinRecordTimeArrows->SetRange(2, 12);
  SpinGIFLoopCountArrows->SetRange(0, 100);
  std::vector<std::string> items;
  for (const TGIFMode& m : GIFDitherModes) items.emplace_back(m.Text);
  cmbDitherMode->SetItems(items);
  cmbDitherMode->SetItemIndex(GIFDither);
  items.clear();
  for (const TGIFMode& m : GIFColorReductions) items.emplace_back(m.Text);
  cmbColorReduction->SetItems(items);
  cmbColorReduction->SetItemIndex(GIFColorReduction);
  items.clear();
  for (uint8_t fps : GIFFPSValues) items.push_back(std::to_string(fps));
  cmbGIFFPS->SetItems(items);
  items.clear();
  for (const TGIFOutputSize& s : GIFOutputSizes)
    if ((s.Width == 0) == (s.Height == 0)) items.push_back(OutputSizeCaption(s));
  cmbGIFOutputSize->SetItems(items);
  items.clear();
  for (const TGIFFilterType& f : GIFFilterTypes) items.emplace_back(f.Text);
  cmbGIFFilters->SetItems(items);

  // The combo shows the values as text, so the stored rate is found by its value and turned into a
  // position; the filter type below is found the same way.
  for (size_t i = 0; i < GIFFPSValues.size(); ++i)
    if (GIFFPSValues[i] == GIFFPSValue) cmbGIFFPS->SetItemIndex(int(i));
  int preset = -1;
  for (size_t i = 0; i < GIFOutputSizes.size(); ++i)
    if (GIFOutputSizes[i].Packed() == GIFOutputSize) preset = int(i);
  if (preset >= 0) {
    cmbGIFOutputSize->SetItemIndex(preset);
  } else {
    // The packed size splits into width in the low word and height in the high one: 0x02D00500 is
    // 1280 by 720. Shown as text with no item selected, it goes through the typed-size check again
    // on OK.
    const TGIFOutputSize size{uint16_t(GIFOutputSize & 0xFFFF), uint16_t(GIFOutputSize >> 16)};
    cmbGIFOutputSize->SetItemIndex(-1);
    cmbGIFOutputSize->SetText(OutputSizeCaption(size));
  }
  for (size_t i = 0; i < GIFFilterTypes.size(); ++i)
    if (GIFFilterTypes[i].Value == GIFFilterType) cmbGIFFilters->SetItemIndex(int(i));

  ReadCheckBoxes(GrpPreDefination);
  ReadCheckBoxes(PnlGIFSettings);
  SpinRecordTimeArrows->SetPosition(GIFRecordTime);
  SpinGIFLoopCountArrows->SetPosition(GIFLoopCount);
  // The fields hold the numbers themselves too: OK reads what they show.
  SpinRecordTime->SetText(std::to_string(GIFRecordTime));
  SpinGIFLoopCount->SetText(std::to_string(GIFLoopCount));
  // The chosen colour waits in FFrameColor until OK; the small panel shows it as a sample.
  FFrameColor = TColor(GIFFrameColor);
  FrameColor->SetColor(FFrameColor);
}

void TControlPnl::DrawBrowserItem(int index, HDC dc, const TRect& rect, UINT state) {
  const bool selected = (state & ODS_SELECTED) != 0;
  const RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // Index -1 stands for a box with nothing selected; the background alone is drawn then.
  if (index < 0 || size_t(index) >= BrowserComboEx->Items().size()) return;
  // Captions and BrowserList share their order, so the row's index finds its icon. A browser
  // without an icon keeps the same text position, 22 pixels in.
  const int16_t icon =
      size_t(index) < BrowserList.size() ? BrowserList[size_t(index)].ImgIndex : -1;
  if (icon >= 0 && size_t(icon) < FBrowserIcons.size())
    if (const TDibSection* pixels = FBrowserIcons[size_t(icon)]->Graphic())
      pixels->AlphaBlendTo(dc, r.left + 2, r.top + (r.bottom - r.top - pixels->Height()) / 2);
  SetBkMode(dc, TRANSPARENT);
  // Disabled is tested before selected, so a greyed box does not show highlighted text.
  SetTextColor(dc, GetSysColor((state & ODS_DISABLED) ? COLOR_GRAYTEXT
                               : selected             ? COLOR_HIGHLIGHTTEXT
                                                      : COLOR_WINDOWTEXT));
  RECT text{r.left + 22, r.top, r.right, r.bottom};
  const std::wstring caption = ToWide(BrowserComboEx->Items()[size_t(index)]);
  // Without DT_NOPREFIX an ampersand in a browser's name would turn into an underline. A name too
  // long for the row ends in dots.
  DrawTextW(dc, caption.c_str(), int(caption.size()), &text,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void TControlPnl::FillBrowserCombo() {
  TRegistryBrowserSource registry;
  const std::string defaultName = GetDefaultBrowserName(registry);
  // Kept as a member, because the combo's index is looked up in it again when drawing and on OK.
  BrowserList = ReadInstalledBrowsers(registry);
  const TBrowserComboItems items = BrowserComboItems(BrowserList, defaultName, BrowserName);
  BrowserComboEx->SetItems(items.Captions);
  BrowserComboEx->SetItemIndex(items.ItemIndex);
}

// Each record becomes three cells, link, title and date, in one flat list, and its delete hash
// goes to FDeleteHashes at the row's index. Row 2 is thus cells 6 to 8 and hash 2, and code that
// removes a row must remove its hash too.
void TControlPnl::LoadLinkHistory() {
  std::vector<TLinkEntry> entries;
  try {
    // Only an unreadable file is held back for later, with an empty grid meanwhile. Another
    // failure leaves this function, and the constructor with it.
    entries = FLinks.LoadLinkHistory();
  } catch (const ELinkHistoryUnreadable& e) {
    FLinkHistoryError = e.what();  // told when the Links page is opened
  }
  std::vector<std::string> cells;
  cells.reserve(3 * entries.size());
  FDeleteHashes.clear();
  FDeleteHashes.reserve(entries.size());
  for (TLinkEntry& e : entries) {
    cells.push_back(std::move(e.Link));
    cells.push_back(std::move(e.Title));
    cells.push_back(std::move(e.Date));
    FDeleteHashes.push_back(std::move(e.DeleteHash));
  }
  LinkGrid->SetRows(std::move(cells));
}

// Rebuilds the tiles from the current monitor list. Positions come from ComputeMonitorMap. Each
// tile and its check box carry a pointer to their monitor's record in Monitors, so the map has to
// be built again whenever that list is replaced.
void TControlPnl::BuildMonitorMap() {
  // Released, not deleted: the rebuild may run inside a tile's own menu. Their check
  // boxes go with them.
  for (TMonitorTileImage* tile : ImageMons) {
    tile->Hide();
    tile->Release();
  }
  // Emptied before the early return below, so no pointer to a released tile is left when there is
  // no monitor list.
  ImageMons.clear();
  MonitorChecks.clear();
  ImgMonBack->Hide();
  if (!Monitors) return;
  std::vector<TMonitorGeometry> geometry = MonitorGeometries(Monitors.get());
  // One 1920x1080 screen in the 550 by 150 panel keeps the scale of 0.1 and becomes a tile of 192
  // by 108.
  const TMonitorMap map =
      ComputeMonitorMap(geometry, PnlShowDisplay->Width(), PnlShowDisplay->Height());
  MonitorScaleFactor = map.ScaleFactor;
  ScaleMonitorRects(*Monitors, map.ScaleFactor);
  const std::unique_ptr<Gdiplus::Bitmap> wallpaper = LoadWallpaper();
  // A saved selection is used only when there are as many monitors as saved, which also keeps the
  // index into SavedMonRects in range. Each monitor must then have the same four edges as before;
  // one with a changed resolution starts unselected.
  const bool layoutMatches = SavedMonRects.size() == geometry.size();
  for (size_t i = 0; i < Monitors->Data.size() && i < map.Tiles.size(); ++i) {
    TMonitorsData& data = *Monitors->Data[i];
    data.lIndent = map.Tiles[i].lIndent;
    data.tIndent = map.Tiles[i].tIndent;
    const TRect b = map.Tiles[i].Bounds;
    auto* tile = new TMonitorTileImage(this, *MonitorHints);
    tile->SetName("ImageMon" + std::to_string(i + 1));
    tile->SetParent(PnlShowDisplay);
    tile->SetBounds(b.Left, b.Top, b.Width(), b.Height());
    tile->SetColor(clBlack);
    DrawMonitorTile(*wallpaper, b.Width(), b.Height(), int(i + 1), tile->Picture());
    tile->Tag = reinterpret_cast<intptr_t>(&data);
    const bool primary = geometry[i].Primary;
    tile->ShowHint = true;
    // The size reads like "1920 x 1080" after its label; the primary screen gets a line of its own
    // above it.
    tile->Hint = (primary ? PrimaryScreenHint + "\r\n" : std::string()) + ResolutionHint + " " +
                 std::to_string(geometry[i].Right - geometry[i].Left) + " x " +
                 std::to_string(geometry[i].Bottom - geometry[i].Top);
    tile->OnClick = [this, tile](TObject*) { HighlightMonitorTile(tile); };
    tile->OnMouseDown = [this, tile](TObject*, TMouseButton button, TShiftState, int, int) {
      // A right click highlights the tile first, so the frame shows which monitor the menu is
      // about.
      if (button != TMouseButton::mbRight) return;
      HighlightMonitorTile(tile);
      PopupImageMons->Tag = reinterpret_cast<TMonitorsData*>(tile->Tag)->Index;
      POINT at;
      GetCursorPos(&at);
      PopupImageMons->Popup(at.x, at.y);
    };
    auto* check = new TCheckbox(this);
    check->SetParent(tile);
    // In the tile's lower left corner: 5 pixels in and, being 13 high, 5 above the bottom.
    check->SetBounds(5, b.Height() - 18, 13, 13);
    check->Tag = tile->Tag;
    bool selected;
    // After a display change the saved rectangles may describe another arrangement, so they are
    // not consulted and just the primary screen is preselected.
    if (IsDisplayChange) {
      selected = primary;
    } else {
      selected = layoutMatches && SavedMonRects[i].Left == geometry[i].Left &&
                 SavedMonRects[i].Top == geometry[i].Top &&
                 SavedMonRects[i].Right == geometry[i].Right &&
                 SavedMonRects[i].Bottom == geometry[i].Bottom && SavedMonRects[i].Selected;
    }
    check->SetChecked(selected);
    // From here on the monitor's record holds the choice: the box writes it there on each click,
    // and BtnOKClick reads it back through MonitorGeometries.
    data.Selected = selected;
    check->OnClick = [check](TObject*) {
      reinterpret_cast<TMonitorsData*>(check->Tag)->Selected = check->Checked();
    };
    ImageMons.push_back(tile);
    MonitorChecks.push_back(check);
  }
  // Brings back the frame that was hidden at the start of the rebuild.
  if (!ImageMons.empty()) HighlightMonitorTile(ImageMons.front());
}

void TControlPnl::HighlightMonitorTile(TMonitorTileImage* tile) {
  // The frame sticks out 4 pixels on each side: a tile 192 wide gets a frame 200 wide.
  ImgMonBack->SetBounds(tile->Left() - 4, tile->Top() - 4, tile->Width() + 8, tile->Height() + 8);
  ImgMonBack->Show();
}

void TControlPnl::MoveActiveSymbol(TExAlphaControls* button) {
  ActiveSymbol->SetBounds(button->Left(), 65, button->Width(), 3);
}

// Has to run after the captions are translated, as each picture stands 5 pixels right of a box
// whose width follows its text. The picture is centred on the box's height.
void TControlPnl::AdjustInformationControlByCaption() {
  auto place = [](TImage* image, TCheckbox* box) {
    image->SetBounds(box->Left() + box->Width() + 5,
                     box->Top() + (box->Height() - image->Height()) / 2, image->Width(),
                     image->Height());
  };
  place(ImgInformationQuantizationAndDithering, CheckUseColorQuantizationAndDithering);
  place(ImgInformationRemoveDuplicateFrame, CheckRemoveDuplicateFrames);
}

// Works out the enabled states from the boxes as they stand, without remembering what changed. It
// alters no values, so it may be called again after a change of several boxes, as FormCreate does
// once at the end of loading.
void TControlPnl::ApplyDependentStates() {
  HKeyTakeScrShot->SetEnabled(CheckTakeScrShot->Checked());
  HKeyNowScrSave->SetEnabled(CheckNowScrSave->Checked());
  HKeyNowGetScrLink->SetEnabled(CheckNowGetScrLink->Checked());
  HKeyGIFCapture->SetEnabled(CheckHKeyGIFCapture->Checked());
  HKeyGIFStopAndSave->SetEnabled(CheckHKeyGIFStopAndSave->Checked());
  HKeyGIFPauseAndResume->SetEnabled(CheckHKeyGIFPauseAndResume->Checked());
  const bool afterLink = CheckAfterGetLink->Checked();
  for (TCheckbox* box : {CheckCopyLink, CheckCloseLinkWindow, CheckAfterGetOpenLink})
    box->SetEnabled(afterLink);
  BrowserComboEx->SetEnabled(!CheckOpenLink->Checked());
  const bool quantize = CheckUseColorQuantizationAndDithering->Checked();
  LblGifDitherMode->SetEnabled(quantize);
  LblGifColorReductionMode->SetEnabled(quantize);
  cmbDitherMode->SetEnabled(quantize);
  cmbColorReduction->SetEnabled(quantize);
  CheckInfinityGIFLoop->SetEnabled(CheckLoopedGIFAnimation->Checked());
  // The count matters only for an animation that loops but not for ever. BtnOKClick reads this
  // field's enabled state to decide whether the number is checked at all.
  const bool loopCount = CheckLoopedGIFAnimation->Checked() && !CheckInfinityGIFLoop->Checked();
  LblGIFLoopCount->SetEnabled(loopCount);
  SpinGIFLoopCount->SetEnabled(loopCount);
  SpinGIFLoopCountArrows->SetEnabled(loopCount);
}

void TControlPnl::FormShow() {
  // Hides the application's own window, since the dialog brings its own taskbar button through
  // CreateParams.
  ShowWindow(Application().Handle(), SW_HIDE);
  // Translating needs both a language manager and a chosen language; otherwise the captions given
  // while building stay.
  if (LangManager && !IsBlank(LangCode)) {
    ITranslationContainer* const containers[] = {
        PnlMenu,           PnlGeneral,     GrpLang,     GrpShortCut,    GrpFileSave,
        PnlCustomSettings, PnlFoot,        PopupLinks,  PnlLinkDelete,  GrpPreDefination,
        PnlGIFSettings,    GrpGIFShortCut, PnlDisplays, PopupImageMons, pnlBottomAbout};
    LangManager->AssignTranslationsToControls("ControlPnl", containers);
  }
  AdjustInformationControlByCaption();
  SetCaption(SettingsFormName);
  // The grid is not among the translated containers, so its column titles are set from the message
  // texts here.
  LinkGrid->SetColumnTitle(0, GridLink);
  LinkGrid->SetColumnTitle(1, GridTitle);
  LinkGrid->SetColumnTitle(2, GridDate);
  // FilterIndex counts from 1, the list from 0.
  CmbDefaultFilter->SetItemIndex(int(FilterIndex) - 1);
}

void TControlPnl::SelectPage(uint8_t page) {
  PageControl->SetActivePageIndex(page);
  // Indexed by page, giving the button: page 2, About, is button 5, and the pages after it each
  // move down by one.
  static constexpr uint8_t kButtonOfPage[] = {0, 1, 5, 2, 3, 4};
  if (page < std::size(kButtonOfPage)) MoveActiveSymbol(PageButtons[kButtonOfPage[page]]);
  // An empty page would say nothing of a history that is there but unreadable.
  if (page == cpLinks && !FLinkHistoryError.empty())
    ShowBox(std::exchange(FLinkHistoryError, {}), GlobalErrorTitle, MB_ICONERROR | MB_OK);
}

void TControlPnl::WndProc(TMessage& message) {
  if (message.Msg == WM_DISPLAY_CHANGED_APP) {
    // The flag tells BuildMonitorMap to preselect the primary screen. It is cleared on both ways
    // out, since a rebuild that threw would otherwise leave it set for the next one.
    IsDisplayChange = true;
    try {
      BuildMonitorMap();
    } catch (...) {
      IsDisplayChange = false;
      throw;
    }
    IsDisplayChange = false;
    // The message is dealt with here in full, so the base class does not see it.
    return;
  }
  TDialogForm::WndProc(message);
}

// --- Handlers

int TControlPnl::ShowBox(const std::string& text, const std::string& caption, UINT flags) {
  // A handler set in OnMessageBox takes the place of the real box and supplies the answer, so the
  // questions asked by this dialog can be answered without a window.
  if (OnMessageBox) return OnMessageBox(text, caption, flags);
  return MessageBoxW(Handle(), ToWide(text).c_str(), ToWide(caption).c_str(), flags);
}

bool TControlPnl::Refuse(const std::string& message) {
  ShowBox(message, WarningMsg, MB_ICONWARNING | MB_OK);
  return false;
}

void TControlPnl::BtnBrowseFolderClick() {
  // No folder means none was chosen, and the earlier choice stays.
  if (std::optional<std::string> folder = BrowseForFolder(Handle(), std::string())) {
    SavePath_ = *folder;
    EdtFolderPath->SetText(*folder);
  }
}

void TControlPnl::BtnBrowseDirClick() {
  if (std::optional<std::string> folder = BrowseForFolder(Handle(), std::string(), "C:\\"))
    SaveFolder_ = *folder;
}

void TControlPnl::FrameColorBtnClick() {
  TQzColorSelector selector;
  selector.SetOldColor(FFrameColor);
  selector.SetColor(FFrameColor);
  selector.SetLangValues(ColorLangTexts);
  // Without an accepted colour both the pending value and the sample stay as they were.
  if (!selector.Execute()) return;
  FFrameColor = selector.Color();
  FrameColor->SetColor(FFrameColor);
}

// The link identifies the record whose title is updated. A row outside the grid is ignored.
void TControlPnl::SaveEditedLinkTitle(int row, const std::string& title) {
  if (row < 0 || row >= LinkGrid->RowCount()) return;
  FLinks.UpdateLinkTitle(LinkGrid->Cell(row, 0), title);
}

void TControlPnl::DeleteLinkClick() {
  const int row = LinkGrid->Row();
  if (row < 0 || row >= LinkGrid->RowCount()) return;
  if (ShowBox(SilentDelAllObjConfirm, SilentDelAllObjCap, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // The file comes first: if that throws, the row and its hash are both still there and still
  // match each other.
  FLinks.DeleteLinkFromFile(LinkGrid->Cell(row, 0));
  FDeleteHashes.erase(FDeleteHashes.begin() + row);
  LinkGrid->DeleteRow(row);
}

void TControlPnl::DeleteLinkFromServerClick() {
  const int row = LinkGrid->Row();
  // The message loop keeps running during a deletion, so this can be entered again; the flag lets
  // one request run at a time.
  if (FDeletingOnHost || row < 0 || row >= LinkGrid->RowCount()) return;
  // Copies, as the grid's rows may change before the host answers.
  const std::string link = LinkGrid->Cell(row, 0);
  const std::string hash = FDeleteHashes[size_t(row)];
  // Nothing to ask about: without its hash the host cannot be asked either.
  if (!FLinks.CanDeleteOnHost(hash)) {
    ShowBox(LinkNotDeletable, WarningMsg, MB_ICONWARNING | MB_OK);
    return;
  }
  if (ShowBox(SilentDelAllObj, SilentDelAllObjCap, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // From here SetLinkDeleteBusy(false) has to follow on each path, or the grid would stay disabled
  // and later deletions would be ignored. Hence the catch below, which just passes the error on.
  SetLinkDeleteBusy(true);
  THostDeleteReply reply;
  try {
    // The panel's Cancel, or the dialog's Cancel, OK or closing: the request ends then.
    reply = FLinks.DeleteImageFromHost(
        hash, [this] { return FLinkDeleteCancelled || ModalResult() != mrNone; });
  } catch (...) {
    SetLinkDeleteBusy(false);
    throw;
  }
  SetLinkDeleteBusy(false);
  // Once the dialog is on its way out its message boxes are left out, but a confirmed deletion is
  // still recorded.
  const bool closing = ModalResult() != mrNone;
  switch (reply.Result) {
    case THostDeleteResult::hdDeleted: {
      // Gone from the host: the line goes too, even when the dialog is closing.
      try {
        FLinks.DeleteLinkFromFile(link);
      } catch (const std::exception& e) {
        // The row stays with its line; the image is gone all the same.
        if (!closing)
          ShowBox(FormatText(LinkDeletedLineKept, {e.what()}), WarningMsg, MB_ICONWARNING | MB_OK);
        break;
      }
      // The row may have moved while the loop ran: find it again by its link.
      for (int i = 0; i < LinkGrid->RowCount(); ++i) {
        if (LinkGrid->Cell(i, 0) != link) continue;
        // Hash and row go together, which keeps the indexes of both lists in step.
        FDeleteHashes.erase(FDeleteHashes.begin() + i);
        LinkGrid->DeleteRow(i);
        break;
      }
      if (!closing) ShowBox(reply.Message, "Quenvarlix", MB_ICONINFORMATION | MB_OK);
      break;
    }
    // Here the line stays in the history; the user can remove it with the menu's local delete
    // command.
    case THostDeleteResult::hdGone:
      if (!closing) ShowBox(reply.Message, "Quenvarlix", MB_ICONWARNING | MB_OK);
      break;
    case THostDeleteResult::hdNotDeleted:
    case THostDeleteResult::hdConnectionError:
      if (!closing) ShowBox(reply.Message, GlobalErrorTitle, MB_ICONERROR | MB_OK);
      break;
    // A cancel was the user's own doing and needs no message.
    case THostDeleteResult::hdCancelled:
      break;
  }
}

void TControlPnl::SetLinkDeleteBusy(bool on) {
  FDeletingOnHost = on;
  // Reset when switching on and off, so a Cancel from an earlier request cannot end the next one.
  FLinkDeleteCancelled = false;
  LinkGrid->SetEnabled(!on);
  if (on) {
    // The label's width follows its translated text.
    LblLinkDelete->SetCaption(DeletingImage);
    // A label 120 wide starts at (300 - 120) / 2 = 90.
    LblLinkDelete->SetLeft((PnlLinkDelete->Width() - LblLinkDelete->Width()) / 2);
    PnlLinkDelete->BringToFront();
  }
  PnlLinkDelete->SetVisible(on);
  LinkDeleteGif->SetAnimate(on);
}

// Works in two stages: the input is gathered and checked first, and only when CheckSettingsForm
// finds no fault are the shared settings, the registry and the layout file written. A refused OK
// therefore stores nothing and keeps the dialog open.
void TControlPnl::BtnOKClick() {
  TSettingsFormInput input;
  // This array and the three others of size hkCount in this method share the index of THotkeyId,
  // by which CheckSettingsForm reads them. A hotkey must have the same position in all four.
  const std::array<TWinHotkeyEdit*, hkCount> edits{HKeyTakeScrShot,    HKeyNowScrSave,
                                                   HKeyNowGetScrLink,  HKeyGIFCapture,
                                                   HKeyGIFStopAndSave, HKeyGIFPauseAndResume};
  const std::array<TCheckbox*, hkCount> checks{CheckTakeScrShot,        CheckNowScrSave,
                                               CheckNowGetScrLink,      CheckHKeyGIFCapture,
                                               CheckHKeyGIFStopAndSave, CheckHKeyGIFPauseAndResume};
  for (size_t i = 0; i < hkCount; ++i) {
    input.Hotkeys[i] = HotkeyOf(edits[i]);
    input.HotkeyEnabled[i] = checks[i]->Checked();
  }
  input.Monitors = MonitorGeometries(Monitors.get());
  input.OutputSizeItemIndex = cmbGIFOutputSize->ItemIndex();
  input.OutputSizeText = cmbGIFOutputSize->Text();
  input.RecordTimeText = SpinRecordTime->Text();
  input.LoopCountText = SpinGIFLoopCount->Text();
  input.LoopCountUsed = SpinGIFLoopCount->Enabled();
  const TSettingsCheck check = CheckSettingsForm(input);
  if (check.Fault != TSettingsFault::sfNone) {
    Refuse(check.Message);
    // For a refused size or number the GIF page is opened and the field gets the focus; the other
    // faults show just their message.
    TWinControl* field = nullptr;
    if (check.Fault == TSettingsFault::sfInvalidOutputSize) field = cmbGIFOutputSize;
    if (check.Fault == TSettingsFault::sfInvalidRecordTime) field = SpinRecordTime;
    if (check.Fault == TSettingsFault::sfInvalidLoopCount) field = SpinGIFLoopCount;
    if (field) {
      // The page comes first: a control on a hidden page cannot take the focus.
      SelectPage(cpGIFSettings);
      field->SetFocus();
    }
    return;
  }

  // The qv prefix is needed: the dialog's members have the same names and would hide the shared
  // settings.
  uint32_t* const values[hkCount] = {&qv::HKeyTakeScrShot,    &qv::HKeyNowScrSave,
                                     &qv::HKeyNowGetScrLink,  &qv::HKeyGIFCapture,
                                     &qv::HKeyGIFStopAndSave, &qv::HKeyGIFPauseAndResume};
  bool* const enabled[hkCount] = {&qv::CheckTakeScrShot,        &qv::CheckNowScrSave,
                                  &qv::CheckNowGetScrLink,      &qv::CheckHKeyGIFCapture,
                                  &qv::CheckHKeyGIFStopAndSave, &qv::CheckHKeyGIFPauseAndResume};
  for (size_t i = 0; i < hkCount; ++i) {
    *values[i] = input.Hotkeys[i];
    *enabled[i] = input.HotkeyEnabled[i];
  }

  // Comes before the save, which writes SavedMonRects. A failed save gives a warning but does not
  // stop OK: the remaining settings are still applied and stored.
  FillMonitorRects(false);
  if (!SaveRectsToFile(IncludeTrailingPathDelimiter(SettingsFolder) + kMonitorLayoutFileName,
                       SavedMonRects))
    ShowBox(MonitorSettingsSaveDiscError, WarningMsg, MB_ICONWARNING | MB_OK);
  CalcSelectedMonitorsBounds();
  GetPrimaryMonitorArea();

  // The boxes go to the registry by container and then to the shared variables one by one. A new
  // box in one of these containers is stored without further code, but needs a line of its own
  // below to change a shared variable at once.
  WriteCheckBoxes(PnlCustomSettings);
  WriteCheckBoxes(GrpShortCut);
  WriteHotkeyEdits(GrpShortCut);
  WriteCheckBoxes(GrpGIFShortCut);
  WriteHotkeyEdits(GrpGIFShortCut);
  WriteCheckBoxes(GrpFileSave);
  WriteCheckBoxes(GrpPreDefination);
  WriteCheckBoxes(PnlGIFSettings);

  qv::CheckStartupWin = CheckStartupWin->Checked();
  qv::CheckMouseShow = CheckMouseShow->Checked();
  qv::CheckAfterGetLink = CheckAfterGetLink->Checked();
  qv::CheckCopyLink = CheckCopyLink->Checked();
  qv::CheckCloseLinkWindow = CheckCloseLinkWindow->Checked();
  qv::CheckOpenLink = CheckOpenLink->Checked();
  qv::CheckNotLinkSave = CheckNotLinkSave->Checked();
  qv::CheckAskAlwaysSavePath = CheckAskAlwaysSavePath->Checked();
  qv::CheckAddDateInf = CheckAddDateInf->Checked();
  qv::CheckAddTimeInf = CheckAddTimeInf->Checked();
  qv::CheckAfterGetOpenLink = CheckAfterGetOpenLink->Checked();
  qv::CheckPlaySound = CheckPlaySound->Checked();
  qv::CheckSaveGIF = CheckSaveGIF->Checked();
  qv::CheckUploadGIF = CheckUploadGIF->Checked();
  qv::CheckUseColorQuantizationAndDithering = CheckUseColorQuantizationAndDithering->Checked();
  qv::CheckRemoveDuplicateFrames = CheckRemoveDuplicateFrames->Checked();
  qv::CheckInfinityGIFLoop = CheckInfinityGIFLoop->Checked();
  qv::CheckLoopedGIFAnimation = CheckLoopedGIFAnimation->Checked();
  qv::CheckGIFMouseShow = CheckGIFMouseShow->Checked();
  qv::CheckUseCountDown = CheckUseCountDown->Checked();

  // A browser of its own only while "default browser" is off: links open in the
  // stored one whenever there is one.
  const int browser = BrowserComboEx->ItemIndex();
  // With the default browser in use the stored one is cleared, in memory and in the registry, and
  // nothing is written when there was none.
  if (qv::CheckOpenLink) {
    if (!BrowserName.empty() || !BrowserPath.empty()) {
      BrowserName.clear();
      BrowserPath.clear();
      WriteValue("BrowserName", TVariant::String(BrowserName));
      WriteValue("BrowserPath", TVariant::String(BrowserPath));
    }
  } else if (browser >= 0 && size_t(browser) < BrowserList.size()) {
    // The plain name is stored, without the "(Default)" of the caption, so BrowserComboItems can
    // find it again next time.
    BrowserName = BrowserList[size_t(browser)].BrowserName;
    BrowserPath = BrowserPathFromCommand(BrowserList[size_t(browser)].BrowserPath);
    WriteValue("BrowserName", TVariant::String(BrowserName));
    WriteValue("BrowserPath", TVariant::String(BrowserPath));
  }
  SetStartWithWindows(qv::CheckStartupWin, ProgramPath());

  // No selection, -1, becomes the first filter: max(-1, 0) + 1 = 1. The third entry, index 2, is
  // stored as 3.
  FilterIndex = uint8_t(std::max(CmbDefaultFilter->ItemIndex(), 0) + 1);
  SavePath = SavePath_;
  // No selection counts as 0, JPEG.
  FileType = uint8_t(std::max(cmbFileType->ItemIndex(), 0));
  JPEGQuality = uint8_t(trkJpegQual->Position());
  WriteValue("FilterIndex", TVariant::Integer(FilterIndex));
  WriteValue("SavePath", TVariant::String(SavePath));
  WriteValue("FileType", TVariant::Integer(FileType));
  WriteValue("JPEGQuality", TVariant::Integer(JPEGQuality));
  if (JPEGQuality < 40 || JPEGQuality > 100) JPEGQuality = 75;

  GIFDither = int8_t(cmbDitherMode->ItemIndex());
  GIFColorReduction = int8_t(cmbColorReduction->ItemIndex());
  GIFRecordTime = int8_t(check.RecordTime);
  GIFFrameColor = uint32_t(FFrameColor);
  // A loop count that is not used keeps what the field shows.
  GIFLoopCount =
      uint16_t(input.LoopCountUsed ? check.LoopCount : SpinGIFLoopCountArrows->Position());
  // An index outside the list leaves the setting as it was; the same goes for the filter below.
  const int fps = cmbGIFFPS->ItemIndex();
  if (fps >= 0 && size_t(fps) < GIFFPSValues.size())
    GIFFPSValue = int8_t(GIFFPSValues[size_t(fps)]);
  const int filter = cmbGIFFilters->ItemIndex();
  if (filter >= 0 && size_t(filter) < GIFFilterTypes.size())
    GIFFilterType = int8_t(GIFFilterTypes[size_t(filter)].Value);
  // A typed size has index -1 and takes the packed value that CheckSettingsForm returned, so the
  // text is not parsed a second time.
  const int preset = cmbGIFOutputSize->ItemIndex();
  GIFOutputSize = preset >= 0 && size_t(preset) < GIFOutputSizes.size()
                      ? GIFOutputSizes[size_t(preset)].Packed()
                      : check.TypedOutputSize;
  // Before the writes, so the registry gets the values as they stand after validation.
  ValidateGIFSettings();
  WriteValue("GIFDither", TVariant::Integer(GIFDither));
  WriteValue("GIFColorReduction", TVariant::Integer(GIFColorReduction));
  WriteValue("GIFRecordTime", TVariant::Integer(GIFRecordTime));
  WriteValue("GIFFrameColor", TVariant::Integer(GIFFrameColor, TVarType::varLongWord));
  WriteValue("GIFLoopCount", TVariant::Integer(GIFLoopCount));
  WriteValue("GIFFPSValue", TVariant::Integer(GIFFPSValue));
  WriteValue("GIFOutputSize", TVariant::Integer(GIFOutputSize, TVarType::varLongWord));
  WriteValue("GIFFilterType", TVariant::Integer(GIFFilterType));

  if (ChangedCurr) {
    const int lang = ComboBoxEx1->ItemIndex();
    std::string code = lang >= 0 && size_t(lang) < LangList.size()
                           ? std::string(LangList[size_t(lang)].FLangCode)
                           : std::string();
    // An index without a language, or a code the program does not support, falls back to the
    // default language.
    if (!IsSupportedLangCode(code)) code = GetDefaultLangCode();
    WriteValue("LangCode", TVariant::String(code));
    LangCode = code;
    // The manager switches first and the windows are told afterwards, so the new language is in
    // place when they react.
    if (LangManager) LangManager->SetLangCode(code);
    NotifyRegisteredWindows();
  }
  // After the language switch: a notice of hotkeys another program holds speaks the
  // language just chosen.
  UnregisterHotkeys();  // nothing of ours is registered now; this keeps a retry clean
  // Takes the states stored above, so it has to come after the loop that copies the hotkeys.
  RegisterHotkeys(qv::CheckTakeScrShot, qv::CheckNowScrSave, qv::CheckNowGetScrLink,
                  qv::CheckHKeyGIFCapture, qv::CheckHKeyGIFStopAndSave,
                  qv::CheckHKeyGIFPauseAndResume);
  // ShowControlPnl reads this after the modal loop and then calls Keep on its suspended hotkeys.
  SavedForm = true;
  SetModalResult(mrOk);
}

// Nothing has to be undone, as the pending values go with the dialog. Setting the modal result
// also ends a running host deletion, whose callback watches it.
void TControlPnl::BtnCancelClick() {
  SavedForm = false;
  SetModalResult(mrCancel);
}

// --- Update check

void TControlPnl::LblUpgradeClick() {
  // While our own check runs, its report is still to come and ends the busy picture.
  if (!FUpdates || UpGif->Visible()) return;
  // Each callback gets a weak reference along with this, and uses this only while the reference is
  // alive, because the check may outlast the dialog.
  const std::weak_ptr<bool> alive = FAlive;
  const bool started = FUpdates->CheckForUpdate(
      [this, alive](const TUpgradeInfo& version) {
        if (!alive.expired()) UpdateCheckNewVersion(version);
      },
      [this, alive] {
        if (!alive.expired()) UpdateCheckNoUpdates();
      },
      [this, alive](const std::string& reason) {
        if (!alive.expired()) UpdateCheckFailed(reason);
      });
  // Shown only when a check did start; otherwise no report would come to hide it.
  SetUpdateAnimation(started);
}

// Once the download window has opened, the dialog closes as if cancelled, so changes not yet
// confirmed with OK are dropped.
void TControlPnl::UpdateCheckNewVersion(const TUpgradeInfo& version) {
  const std::string text =
      DownloadUpgrade + "\r\n\r\n" + NewVersionNumber + ": " +
      FormatText("%d.%d.%d.%d", {version.Major, version.Minor, version.Build, version.ReBuild});
  // The busy picture stays visible during the question, which keeps LblUpgradeClick from starting
  // a second check meanwhile.
  const bool download = ShowBox(text, "Quenvarlix", MB_YESNO | MB_ICONQUESTION) == IDYES;
  SetUpdateAnimation(false);
  // A busy update manager opens no download window: then the dialog stays, with
  // nothing lost, and the link can be tried again.
  if (download && FUpdates->DownloadUpdating(version.Link)) BtnCancelClick();
}

void TControlPnl::UpdateCheckNoUpdates() {
  ShowBox(NoUpdate, "Quenvarlix", MB_ICONINFORMATION | MB_OK);
  SetUpdateAnimation(false);
}

void TControlPnl::UpdateCheckFailed(const std::string& reason) {
  SetUpdateAnimation(false);
  ShowBox(FormatText(UpdateCheckFailedMsg, {reason}), "Quenvarlix", MB_ICONERROR | MB_OK);
}

void TControlPnl::SetUpdateAnimation(bool on) {
  // Beside the link, whose width follows its translated caption.
  UpGif->SetLeft(LblUpgrade->Left() + LblUpgrade->Width() + 8);
  UpGif->SetVisible(on);
  UpGif->SetAnimate(on);
}

// --- Opening

bool ControlPnlOpen() {
  return ControlPnlIsOpen;
}

// Blocks until the dialog is closed; a second call meanwhile returns at once and does not change
// the page shown. The links and updates objects have to live until this returns, as the dialog
// works with them throughout.
void ShowControlPnl(uint8_t page, IControlPnlLinks& links, IControlPnlUpdates* updates) {
  if (ControlPnlIsOpen) return;
  ControlPnlIsOpen = true;
  // A destructor clears the flag, so it is reset even when building or running the dialog throws;
  // otherwise the settings could not be opened again.
  struct TOpenFlag {
    ~TOpenFlag() { ControlPnlIsOpen = false; }
  } openFlag;
  TSuspendedHotkeys hotkeys;  // declared first: it outlives the dialog on every path
  std::unique_ptr<TControlPnl> dialog =
      std::make_unique<TControlPnl>(&Application(), links, updates);
  // Before ShowModal, so the requested page is the first one seen.
  dialog->SelectPage(page);
  dialog->ShowModal();
  // Reached after OK and Cancel alike, so the flag is what tells them apart. An exception skips
  // this line, as a Cancel does in effect.
  if (dialog->SavedForm) hotkeys.Keep();
}

}  // namespace qv
