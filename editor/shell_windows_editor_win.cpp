/*
 * Connects the editor's form, overlay, selection, badges, tool box and menu, and carries out the
 * commands that capture, copy, save and upload. Attach must run first: it builds the controls and
 * their handlers, and until then the hotkey entry points hand over to FInner. Keys, menu items and
 * buttons lead to the same few methods, which take flattened pixels from AttachControl1 for the
 * clipboard, a file or the upload window. DrawToolBoxVisible holds whether the tool box is wanted,
 * while drags and held keys hide it for a time; EndSizingMoving tells the badges whether a drag is
 * under way.
 */
#include "editor/shell_windows_editor_win.h"

#include "app/app_globals.h"
#include "app/file_dialogs_win.h"
#include "app/file_names_win.h"
#include "app/image_encoding.h"
#include "app/image_encoding_win.h"
#include "app/image_files_win.h"
#include "app/lang_manager.h"
#include "app/main_form_run_time_values.h"
#include "app/message_texts.h"
#include "app/monitor_layout.h"
#include "app/selection_badges.h"
#include "app/settings_store.h"
#include "app/shell_operations_win.h"
#include "app/sounds_win.h"
#include "editor/editor_commands.h"
#include "editor/form_size_move_win.h"
#include "editor/upload_file_reader_win.h"
#include "online/upload_form_win.h"
#include "online/upload_screen_win.h"
#include "platform/os/sys_error_win.h"
#include "platform/text/ascii.h"
#include "platform/text/format.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "platform/ui/clipboard_win.h"
#include "platform/ui/message_handlers_win.h"

namespace qv {

namespace {

// The decoded picture as a device-independent bitmap; the system makes the other
// bitmap formats from it.
void PutPictureOnClipboard(Gdiplus::Bitmap& picture, HWND owner) {
  const int w = static_cast<int>(picture.GetWidth()), h = static_cast<int>(picture.GetHeight());
  Gdiplus::Rect all(0, 0, w, h);
  Gdiplus::BitmapData data{};
  CheckGdiPlus(picture.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data),
               "Clipboard picture");
  // At four bytes a pixel each row is already a multiple of four bytes, as a bitmap in memory
  // needs, so rows are packed without padding.
  const size_t rowBytes = size_t(w) * 4;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + rowBytes * size_t(h));
  if (!memory) {
    picture.UnlockBits(&data);
    throw std::runtime_error("Out of memory");
  }
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(memory));
  *header = BITMAPINFOHEADER{};
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = w;
  header->biHeight = h;  // bottom-up
  header->biPlanes = 1;
  header->biBitCount = 32;
  header->biCompression = BI_RGB;
  auto* rows = reinterpret_cast<uint8_t*>(header + 1);
  // A positive biHeight means the bottom row comes first, so the rows are written in reverse: with
  // h = 3, source row 0 goes to row 2 and row 2 to row 0. The source is stepped by its own Stride,
  // which may differ from rowBytes.
  for (int y = 0; y < h; ++y)
    memcpy(rows + size_t(h - 1 - y) * rowBytes, static_cast<uint8_t*>(data.Scan0) + y * data.Stride,
           rowBytes);
  GlobalUnlock(memory);
  picture.UnlockBits(&data);
  if (!SetClipboardMemory(CF_DIB, memory, owner)) throw EOSError(GetLastError());
}

}  // namespace

TExAlphaControls* TEditorShellWindows::NewBadge(const char* name, int width) {
  auto* badge = new TExAlphaControls(FMainForm);
  badge->SetName(name);
  badge->SetVisible(false);
  badge->SetParent(AttachControl1);
  badge->SetBounds(0, 0, width, 27);
  badge->SetOpacity(170);
  // Tag keeps the resting opacity that OnMouseLeave returns to, so whoever changes the opacity for
  // good must change Tag as well, as Attach does for ExSelect.
  badge->Tag = 170;
  badge->SetRadius(6);
  badge->SetTopLeftCorner(true);
  badge->SetTopRightCorner(true);
  badge->SetBottomLeftCorner(true);
  badge->SetBottomRightCorner(true);
  badge->SetLeaveColor(0x1F1F1F);
  badge->SetEndLeaveColor(0x1F1F1F);
  badge->SetEnterColor(0x1F1F1F);
  badge->SetEndEnterColor(0x1F1F1F);
  badge->SetCaptionColor(clWhite);
  badge->SetFontName("Arial");
  badge->SetCaptionSize(10);
  // Under the mouse, and still under it when its click opened a dialog, a badge
  // keeps saying what it is.
  badge->SetCaptionShowMode(TCaptionShowMode::csmAlways);
  badge->OnMouseEnter = [this, badge](TObject*) {
    // During a drag the pointer may run across a badge; its opacity then stays as it was.
    if (EndSizingMoving) badge->SetOpacity(255);
  };
  badge->OnMouseLeave = [this, badge](TObject*) {
    if (EndSizingMoving) badge->SetOpacity(static_cast<uint8_t>(badge->Tag));
  };
  return badge;
}

// Builds the editor on the form. The order matters: the selection needs its parent overlay, the
// menu is assigned to both of them, the tool box comes before the translation that reads it, and
// the first snapshot is taken when the handlers are in place.
void TEditorShellWindows::Attach(TForm& mainForm, std::function<void()> setToTray) {
  FMainForm = &mainForm;
  FSetToTray = std::move(setToTray);
  AttachControl1 = new TAttachControl(&mainForm);
  AttachControl1->SetName("AttachControl1");
  AttachControl1->SetParent(&mainForm);
  Selective1 = new TSelective(&mainForm);
  Selective1->SetName("Selective1");
  Selective1->SetParent(AttachControl1);
  AttachControl1->SetSelective(Selective1);
  ExPos = NewBadge("ExPos", 100);
  ExSize = NewBadge("ExSize", 100);
  ExPos->OnClick = ExSize->OnClick = [this](TObject*) { SetSizePos(); };
  ExUpload = NewBadge("ExUpload", 36);
  ExUpload->SetCaption("\xE2\x86\x91");  // an upward arrow
  ExUpload->OnClick = [this](TObject*) { UploadSelected(); };
  ExSave = NewBadge("ExSave", 36);
  ExSave->SetCaption("\xE2\x86\x93");  // a downward arrow
  ExSave->OnClick = [this](TObject*) { SaveSelected(); };
  Selective1->OnSizePosChanged = [this](TSize size, TPoint pos) {
    Selective1SizePosChanged(size.cx, size.cy, pos.X, pos.Y);
  };
  Selective1->OnVisible = [this](TObject*, bool visible) { Selective1Visible(visible); };
  TAttachControl& a = *AttachControl1;
  a.OnSelectiveStartSizing =
      a.OnControlStartSizing = [this](TObject* s) { ControlStartSizingMoving(s, true); };
  a.OnSelectiveStartMoving =
      a.OnControlStartMoving = [this](TObject* s) { ControlStartSizingMoving(s, false); };
  a.OnSelectiveEndSizing =
      a.OnControlEndSizing = [this](TObject* s) { ControlEndSizingMoving(s, true); };
  a.OnSelectiveEndMoving =
      a.OnControlEndMoving = [this](TObject* s) { ControlEndSizingMoving(s, false); };
  a.OnFindedWindow = [this](TObject*) { SelectionFoundWindow(); };
  a.OnControlChangeFrontOrSend = [this](TObject*) {
    ExSize->BringToFront();
    ExPos->BringToFront();
  };
  a.OnKeyDown = [this](TObject*, uint16_t& key, TShiftState shift) {
    AttachControl1KeyDown(key, shift);
  };
  a.OnKeyUp = [this](TObject*, uint16_t&, TShiftState) { AttachControl1KeyUp(); };
  a.SetKeyEvent(&mainForm);
  // Keys held while the editor hides are released where it cannot see them: their
  // modes (Shift snapping, Ctrl's new selection) end with it.
  mainForm.OnHide = [this, previous = std::move(mainForm.OnHide)](TObject* sender) {
    // The handler that was set before is moved into this closure as it is made; calling it first
    // keeps it working.
    if (previous) previous(sender);
    AttachControl1->Input().KeyUp();
    AttachControl1KeyUp();
  };

  ExSelect = NewBadge("ExSelect", 212);
  ExSelect->SetHeight(19);
  ExSelect->SetOpacity(200);
  ExSelect->Tag = 200;
  ExSelect->SetFontName("Arial Black");
  ExSelect->SetCaptionSize(11);
  ExSelect->SetCaptionAlign(TCaptionAlign::caCenter);
  ExSelect->SetCaption(SelectArea);
  AttachControl1->OnMouseMove = [this](TObject*, TShiftState, int x, int y) {
    AttachControl1MouseMove(x, y);
  };
  MakePopupMenu1();

  Toolbox = std::make_unique<TDrawToolbox>(mainForm, CaptureAreaHeight);
  TDrawToolbox& t = *Toolbox;
  t.OnButton = [this](const TToolButtonSpec& b) { ToolButtonClick(b); };
  t.OnLineWidth = [this](int width) {
    TMainFormRunTimeValues::SetLineWidth(static_cast<uint8_t>(width));
    AttachControl1->Input().LineWidth = width;
  };
  t.OnMarkerWidth = [this](int width) {
    TMainFormRunTimeValues::SetMarkerWidth(static_cast<uint8_t>(width));
    AttachControl1->Input().MarkerWidth = width;
  };
  t.OnResetSequence = [this] { AttachControl1->Input().SetNumberValue = 1; };
  // Handed over as functions, so each call reads the swatches as they are then, not as they were
  // here.
  TMainFormRunTimeValues::SetColorObjects(
      [this] { return Toolbox->SwatchColor(Toolbox->FirstColor); },
      [this] { return Toolbox->SwatchColor(Toolbox->SecondColor); });
  t.SelectLineWidth(3);
  t.SelectMarkerWidth(17);
  CheckCompactToolbox();
  // The main form translated itself before the editor was on it.
  TranslateEditor();
  TakeFirstSnapshot();
}

void TEditorShellWindows::TakeFirstSnapshot() {
  // The whole desktop from the start; not a capture the user took, so not one for the
  // silent list either.
  struct TRestoreSilent {
    bool Was = SilentMode;
    ~TRestoreSilent() { SilentMode = Was; }
  } restore;
  // Off for the snapshot alone; the destructor above puts the old value back even if the copy
  // throws.
  SilentMode = false;
  AttachControl1->GetScreenSnap(TGetScreenType::gstScreen, nullptr);
}

void TEditorShellWindows::ChangeLang() {
  TranslateEditor();
  FInner.ChangeLang();
}

void TEditorShellWindows::TranslateEditor() {
  // Without a language the captions written by MakePopupMenu1 stay. The Toolbox test covers
  // PopupMenu1 too, since Attach makes the menu first.
  if (!Toolbox || !LangManager || IsBlank(LangCode)) return;
  ITranslationContainer* const containers[] = {Toolbox->PanelTools, PopupMenu1,
                                               Toolbox->PopupNumbers};
  LangManager->AssignTranslationsToControls("MainForm", containers);
  ExSelect->SetCaption(SelectArea);  // a message text, loaded by the main form just before
}

namespace {

TMenuItem* NewMenuItem(TComponent* owner, TPopupMenu& menu, const char* name, const char* caption,
                       std::function<void()> onClick = {}) {
  auto* item = new TMenuItem(owner);
  item->SetName(name);
  item->Caption = caption;
  if (onClick) item->OnClick = [onClick](TObject*) { onClick(); };
  menu.Items().Add(item);
  return item;
}

}  // namespace

void TEditorShellWindows::MakePopupMenu1() {
  PopupMenu1 = new TPopupMenu(FMainForm);
  PopupMenu1->SetName("PopupMenu1");
  TPopupMenu& m = *PopupMenu1;
  // A function and not a value: the capture area is read when the item is clicked, as it may have
  // changed since the menu was made.
  const auto whole = [] { return TRect::Bounds(0, 0, CaptureAreaWidth, CaptureAreaHeight); };
  CopySelected = NewMenuItem(FMainForm, m, "CopySelected", "Kopyala (Ctrl + C)", [this] {
    const TRect r = Selective1->BoundsRect();
    if (Selective1->Visible())
      CopyToClipboard(float(r.Left), float(r.Top), float(r.Width()), float(r.Height()));
  });
  NewMenuItem(FMainForm, m, "CopyAll", "Tümüyle Kopyala (Ctrl + Shift + C)", [this, whole] {
    CopyToClipboard(0, 0, float(whole().Width()), float(whole().Height()));
  });
  NewMenuItem(FMainForm, m, "N2", "-");
  NewMenuItem(FMainForm, m, "SaveSelected", "Seçili Alanı Kaydet (Ctrl + S)",
              [this] { SaveSelected(); });
  NewMenuItem(FMainForm, m, "SaveEntirely", "Tümüyle Kaydet (Ctrl + Shift + S)",
              [this] { SaveEntirely(); });
  NewMenuItem(FMainForm, m, "N4", "-");
  UploadSelectedItem =
      NewMenuItem(FMainForm, m, "UploadSelected", "Seçili Alanı Yükle (Ctrl + Enter)",
                  [this] { UploadSelected(); });
  NewMenuItem(FMainForm, m, "UploadEntirely", "Tümüyle Yükle (Alt+ Enter)",
              [this] { UploadEntirely(); });
  NewMenuItem(FMainForm, m, "N6", "-");
  NewMenuItem(FMainForm, m, "SetSizePos", "Boyut / Konum Ayarla", [this] { SetSizePos(); });
  NewMenuItem(FMainForm, m, "FullSelective", "Ekranı Kapla (Ctrl + A)",
              [this] { FullSelective(); });
  CloseSelectiveItem = NewMenuItem(FMainForm, m, "CloseSelective", "Seçiciyi Kapat (F10) ", [this] {
    if (!Selective1->Visible()) return;
    AttachControl1->CloseSelective();
    AttachControl1->Invalidate();
  });
  NewMenuItem(FMainForm, m, "ClearScreen", "Ekranı Temizle (F11)",
              [this] { AttachControl1->FreeAllElements(); });
  NewMenuItem(FMainForm, m, "N3", "-");
  NewMenuItem(FMainForm, m, "OpenCloseDrawToolBox", "Araç Kutusunu Aç / Kapat (F12 / Ctrl)",
              [this] { SetToolboxVisible(!DrawToolBoxVisible); });
  NewMenuItem(FMainForm, m, "SetToTray", "Simge Durumuna Geç", [this] {
    if (FSetToTray) FSetToTray();
  });
  NewMenuItem(FMainForm, m, "CloseApplication", "Uygulamayı Kapat",
              [] { TApplication::Instance()->Terminate(); });
  m.OnPopup = [this](TObject*) {
    for (TMenuItem* item : {CopySelected, UploadSelectedItem, CloseSelectiveItem})
      item->Enabled = Selective1->Visible();
  };
  AttachControl1->PopupMenu = PopupMenu1;
  Selective1->PopupMenu = PopupMenu1;
}

void TEditorShellWindows::AttachControl1MouseMove(int x, int y) {
  // The hint follows the pointer, 22 pixels below it, only while there is no visible selection and
  // ElementCount() is negative; at a pointer y of 100 it sits at 122.
  const bool nothing = !Selective1->Visible() && AttachControl1->ElementCount() < 0;
  if (nothing) {
    ExSelect->SetBounds(x, y + 22, ExSelect->Width(), ExSelect->Height());
    ExSelect->BringToFront();
  }
  ExSelect->SetVisible(nothing);
}

void TEditorShellWindows::CheckCompactToolbox() {
  if (Toolbox) Toolbox->ArrangeToolbox(OriginMonitorHeight);
  PlaceBadges();
}

void TEditorShellWindows::ToolButtonClick(const TToolButtonSpec& button) {
  switch (button.Action) {
    case TToolAction::taTool:
      SelectTool(button.Tool);
      break;
    case TToolAction::taSaveImage:
      // From the tool box the editor stays open after saving: unlike SaveEntirely, the result is
      // ignored and FSetToTray is not called.
      SavePicture(SaveFullScreen, 0, 0, float(CaptureAreaWidth), float(CaptureAreaHeight));
      break;
    case TToolAction::taSettings:
      if (OnShowSettings) OnShowSettings(0);
      break;
    case TToolAction::taUndo:
      AttachControl1->UndoElements();
      break;
    case TToolAction::taCloseToolBox:
      SetToolboxVisible(false);
      break;
  }
}

void TEditorShellWindows::HideToolbox() {
  // Leaves DrawToolBoxVisible alone, so RestoreToolbox can bring the tool box back only if it is
  // wanted.
  if (Toolbox) Toolbox->DrawToolbox->Hide();
}

void TEditorShellWindows::RestoreToolbox() {
  if (Toolbox) Toolbox->DrawToolbox->SetVisible(DrawToolBoxVisible);
}

// Changes the lasting choice, unlike HideToolbox. The badges are placed anew because the strip
// they avoid has come or gone.
void TEditorShellWindows::SetToolboxVisible(bool visible) {
  DrawToolBoxVisible = visible;
  RestoreToolbox();
  PlaceBadges();
}

// --- capture and the editor

void TEditorShellWindows::CaptureScreenClick() {
  if (!AttachControl1) return FInner.CaptureScreenClick();
  if (UploadInProgress || FInner.GIFCaptureScreen() != nullptr) return;
  if (FMainForm->Visible() && !IsIconic(FMainForm->Handle())) return;
  const TRect area = GetSelectedAreaRect();
  PlayTakeSound();
  // Counted before the copy: in silent mode a successful capture adds a record, so a larger count
  // is the sign that the last record is new.
  const size_t silentCount = SilentItems.size();
  if (!ScreenCopied([&] { AttachControl1->GetScreenSnap(TGetScreenType::gstScreen, &area); }))
    return;
  if (!SilentMode) return ShowEditor();
  // A failed capture made no record: nothing to list.
  if (SilentItems.size() > silentCount) FInner.AddSilentObject(*SilentItems.back());
}

void TEditorShellWindows::ShowSilent(TSilentRec& rec) {
  if (!AttachControl1) return;
  // Opens a kept capture as if just taken. Both bitmaps and the window list are put in place
  // before ShowEditor, and the list comes from the record so that it belongs to that picture and
  // not to the desktop as it is now.
  AttachControl1->SetScreenSnap(rec.ScreenMem, rec.MatrixScreenMem);
  WindowList = rec.WindowProps;
  ShowEditor();
}

// Starts each editing session from an empty state: numbering at 1, no selection, no objects, no
// badges. Whatever was drawn before is lost, so the picture to edit must already be in
// AttachControl1, but nothing drawn on it yet.
void TEditorShellWindows::ShowEditor() {
  AttachControl1->Input().SetNumberValue = 1;
  AttachControl1->CloseSelective();
  AttachControl1->FreeAllElements();
  for (TExAlphaControls* badge : {ExPos, ExSize, ExUpload, ExSave, ExSelect}) badge->Hide();
  HWND form = FMainForm->Handle();
  if (IsIconic(form)) ShowWindow(form, SW_RESTORE);
  // The form takes the capture area's place on the desktop, while its child starts at (0, 0). With
  // CaptureAreaLeft at -1920 the form begins at -1920 and overlay x 0 is still the first capture
  // column.
  FMainForm->SetBounds(CaptureAreaLeft, CaptureAreaTop, CaptureAreaWidth, CaptureAreaHeight);
  AttachControl1->SetBounds(0, 0, CaptureAreaWidth, CaptureAreaHeight);
  Toolbox->DrawToolbox->SetHeight(CaptureAreaHeight);
  Toolbox->DrawToolbox->BringToFront();
  SetToolboxVisible(true);
  FMainForm->Show();
  FMainForm->BringToFront();
  FMainForm->SetFocus();
}

void TEditorShellWindows::SelectTool(TEnumDrawingControl tool) {
  const bool drawing = tool != TEnumDrawingControl::edcSelective;
  AttachControl1->SetCursor(drawing ? TCursor::crCross : TCursor::crDefault);
  AttachControl1->Input().DrawControl = tool;
  if (Toolbox) Toolbox->MarkTool(tool);
  // A drawing tool turns off the objects and the selection, so that a press starts a stroke
  // instead of moving them; edcSelective turns them on again. The four badges listed last are
  // exempt and keep their state.
  SetControlsEnabledByClass(AttachControl1, {InstanceOf<TAlphaControl>, InstanceOf<TSelective>},
                            !drawing, TEnableScope::esControls, {},
                            {ExPos, ExSize, ExUpload, ExSave});
}

// Switches the objects and the selection together. Without withBadges the four badges keep their
// state; a resize of the selection passes true to switch them too.
void TEditorShellWindows::SetAlphaChildrenEnabled(bool enabled, bool withBadges) {
  std::vector<const TComponent*> kept;
  if (!withBadges) kept = {ExPos, ExSize, ExUpload, ExSave};
  SetControlsEnabledByClass(AttachControl1, {InstanceOf<TAlphaControl>, InstanceOf<TSelective>},
                            enabled, TEnableScope::esControls, {}, kept);
}

void TEditorShellWindows::FullSelective() {
  Selective1->SetBounds(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  Selective1->Show();
  AttachControl1->Input().ForgetFoundedWindow();  // no window's name for the whole screen
  // These two calls have the overlay remember the new bounds, as SetSizePos does after its own
  // SetBounds.
  AttachControl1->UpdatedSettingControlPoint(Selective1);
  AttachControl1->UpdatedSettingControlSize(Selective1);
}

void TEditorShellWindows::SetSizePos() {
  const std::unique_ptr<TFormSizeMove> form = std::make_unique<TFormSizeMove>(nullptr);
  form->CenterOnScreen();
  form->SetShowMode(TFormShowMode::fsmFull);
  const TRect r = Selective1->BoundsRect();
  form->SetValues(r.Left, r.Top, r.Width(), r.Height());
  form->ShowModal();
  if (!SizeMoveApplied) return;
  const TResultForm& v = form->ResultForm();
  Selective1->SetBounds(v.X, v.Y, v.W, v.H);
  AttachControl1->UpdatedSettingControlPoint(Selective1);
  AttachControl1->UpdatedSettingControlSize(Selective1);
}

// --- keys

void TEditorShellWindows::AttachControl1KeyDown(uint16_t& key, TShiftState shift) {
  const TEditorKey command =
      EditorKeyCommand(key, shift, AttachControl1->CurrentControl() != nullptr);
  const auto area = [] { return TRect::Bounds(0, 0, CaptureAreaWidth, CaptureAreaHeight); };
  const TRect selection = Selective1->BoundsRect();
  switch (command.Command) {
    case TEditorCommand::ecCtrlOrShiftAlone:
      IsPressCtrlOrShift = true;
      HideToolbox();
      // Shift alone stops at hiding the tool box. Ctrl goes on only with the selection tool, since
      // a drawing tool already has the cross cursor and disabled objects, and AttachControl1KeyUp
      // would take both away.
      if (key == VK_CONTROL &&
          AttachControl1->Input().DrawControl == TEnumDrawingControl::edcSelective) {
        // Ctrl held: a press draws a new selection even over the objects.
        IsPressCtrl = true;
        AttachControl1->SetCursor(TCursor::crCross);
        SetControlsEnabledByClass(AttachControl1, {InstanceOf<TAlphaControl>}, false,
                                  TEnableScope::esControls);
      }
      break;
    case TEditorCommand::ecCopySelected:
      if (Selective1->Visible())
        CopyToClipboard(float(selection.Left), float(selection.Top), float(selection.Width()),
                        float(selection.Height()));
      break;
    case TEditorCommand::ecCopyAll:
      CopyToClipboard(0, 0, float(area().Width()), float(area().Height()));
      break;
    case TEditorCommand::ecFullSelective:
      FullSelective();
      break;
    case TEditorCommand::ecCloseSelective:
      if (Selective1->Visible()) {
        AttachControl1->CloseSelective();
        AttachControl1->Invalidate();
      }
      break;
    case TEditorCommand::ecClearScreen:
      AttachControl1->FreeAllElements();
      break;
    case TEditorCommand::ecToggleToolbox:
      SetToolboxVisible(!DrawToolBoxVisible);
      break;
    case TEditorCommand::ecSelectTool:
      SelectTool(command.Tool);
      break;
    case TEditorCommand::ecSaveEntirely:
      SaveEntirely();
      break;
    case TEditorCommand::ecSaveSelected:
      SaveSelected();
      break;
    case TEditorCommand::ecUndo:
      AttachControl1->UndoElements();
      break;
    case TEditorCommand::ecSetToTray:
      if (FSetToTray) FSetToTray();
      break;
    case TEditorCommand::ecUploadSelected:
      UploadSelected();
      break;
    case TEditorCommand::ecUploadEntirely:
      UploadEntirely();
      break;
    case TEditorCommand::ecNone:
      break;
  }
}

// Ends what ecCtrlOrShiftAlone began. OnKeyUp passes no key, so the release of any key ends both
// modes. The two flags are separate because the tool box is hidden for Ctrl and Shift, but cursor
// and objects change only for Ctrl with the selection tool; clearing them makes a second call do
// nothing.
void TEditorShellWindows::AttachControl1KeyUp() {
  if (IsPressCtrlOrShift) {
    IsPressCtrlOrShift = false;
    RestoreToolbox();
  }
  if (IsPressCtrl) {
    IsPressCtrl = false;
    AttachControl1->SetCursor(TCursor::crDefault);
    SetControlsEnabledByClass(AttachControl1, {InstanceOf<TAlphaControl>}, true,
                              TEnableScope::esControls);
  }
}

// --- copy, save, upload

void TEditorShellWindows::CopyToClipboard(float x, float y, float w, float h) {
  // The flattened pixels themselves: a PNG made here only to be decoded again cost
  // its size in memory that was never given back, at each copy.
  std::unique_ptr<Gdiplus::Bitmap> picture = AttachControl1->FlattenPicture(x, y, w, h);
  PutPictureOnClipboard(*picture, FMainForm->Handle());
}

// Asks for a file name or makes a unique one in SavePath, then writes the picture in the chosen
// format. False comes only from a dialog that gave no name; SaveSelected and SaveEntirely then
// keep the editor open.
bool TEditorShellWindows::SavePicture(const std::string& title, float x, float y, float w,
                                      float h) {
  TGuidExt type;
  std::string fileName;
  if (CheckAskAlwaysSavePath) {
    const std::string proposal = ProposedFileName(
        AttachControl1->FoundedWindowText(), DateTimeStamp(), GetImageTypeInfo(FilterIndex).Ext);
    if (!PromptForPictureFile(FMainForm->Handle(), title, proposal, FilterIndex, SavePath, fileName,
                              type))
      return false;
  } else {
    type = GetImageTypeInfo(FilterIndex);
    fileName = GetUniqueFileName(SavePath, MakeFileNamePrefix(""), "_", true, type.Ext);
  }
  PlaySaveSound();
  if (type.ExtGuid != kNoEncoderMimeType) {
    WriteFileBytes(fileName, AttachControl1->OutPicture(x, y, w, h, type.ExtGuid));
    return true;
  }
  // kNoEncoderMimeType marks a type that OutPicture is not asked to encode. The picture is first
  // written losslessly as a temporary PNG, whose name the function returns, and SaveAsWebP makes
  // fileName from it.
  SaveAsWebP(
      [&] {
        const std::string png = TempPngName();
        WriteFileBytes(png, AttachControl1->OutPicture(x, y, w, h, "image/png"));
        return png;
      },
      fileName);
  return true;
}

void TEditorShellWindows::SaveSelected() {
  if (!Selective1->Visible()) return;
  const TRect r = Selective1->BoundsRect();
  if (SavePicture(SaveSelectedScreen, float(r.Left), float(r.Top), float(r.Width()),
                  float(r.Height())) &&
      FSetToTray)
    FSetToTray();
}

void TEditorShellWindows::SaveEntirely() {
  if (SavePicture(SaveFullScreen, 0, 0, float(CaptureAreaWidth), float(CaptureAreaHeight)) &&
      FSetToTray)
    FSetToTray();
}

bool TEditorShellWindows::UploadScreen(const std::vector<uint8_t>& mem, TUploadType uploadType,
                                       std::string* receivedLink) {
  // The member has the same name as the free function and hides it; qv:: reaches the free one.
  return qv::UploadScreen(FMainForm, mem, uploadType, receivedLink, FSetToTray);
}

void TEditorShellWindows::UploadSelected() {
  if (!Selective1->Visible()) return;
  const TRect r = Selective1->BoundsRect();
  UploadScreen(AttachControl1->OutPicture(float(r.Left), float(r.Top), float(r.Width()),
                                          float(r.Height()), GetUploadMimeType()),
               TUploadType::utPreDefined);
}

void TEditorShellWindows::UploadEntirely() {
  UploadScreen(AttachControl1->OutPicture(0, 0, float(CaptureAreaWidth), float(CaptureAreaHeight),
                                          GetUploadMimeType()),
               TUploadType::utPreDefined);
}

// --- the hotkeys without the editor

bool TEditorShellWindows::ScreenCopied(const std::function<void()>& copy) {
  // Only EScreenCopyFailed becomes a message and false; any other exception passes on to the
  // caller. Callers stop at false, before they save, list or upload anything.
  try {
    copy();
    return true;
  } catch (const EScreenCopyFailed& e) {
    MessageBoxW(FMainForm->Handle(), ToWide(e.what()).c_str(), ToWide(GlobalErrorTitle).c_str(),
                MB_OK | MB_ICONERROR);
    return false;
  }
}

void TEditorShellWindows::InstantSave() {
  if (!AttachControl1) return FInner.InstantSave();
  PlayTakeSound();
  const TRect area = GetSelectedAreaRect();
  TDibSection nowBmp;
  if (!ScreenCopied([&] { AttachControl1->GetScreen(TGetScreenType::gstScreen, nowBmp, &area); }))
    return;
  const std::string prefix = MakeFileNamePrefix("");
  // With an encoder, MakeImageFileName writes the final file itself. Without one, the same call
  // makes a PNG in the temporary folder and SaveAsWebP turns that into the .webp file. Both
  // branches share one prefix.
  if (GetImageTypeInfo(FilterIndex).ExtGuid != kNoEncoderMimeType) {
    MakeImageFileName(nowBmp, FilterIndex, SavePath, "_", prefix);
    return;
  }
  SaveAsWebP(
      [&] {
        return MakeImageFileName(nowBmp, 2, GetAppTempFolder(), "_", prefix);  // 2: PNG
      },
      GetUniqueFileName(SavePath, prefix, "_", true, ".webp"));
}

void TEditorShellWindows::InstantUpload() {
  if (!AttachControl1) return FInner.InstantUpload();
  PlayTakeSound();
  const TRect area = GetSelectedAreaRect();
  TDibSection nowBmp;
  if (!ScreenCopied([&] { AttachControl1->GetScreen(TGetScreenType::gstScreen, nowBmp, &area); }))
    return;
  // This constructor copies nothing: view reads the pixels of nowBmp, which must live longer, and
  // does because it is declared first. PixelFormat32bppRGB ignores the fourth byte, so whatever
  // the screen copy left there cannot make the picture transparent.
  std::unique_ptr<Gdiplus::Bitmap> view = std::make_unique<Gdiplus::Bitmap>(
      nowBmp.Width(), nowBmp.Height(), static_cast<INT>(nowBmp.View().Stride), PixelFormat32bppRGB,
      nowBmp.View().TopRow);
  std::vector<uint8_t> memUpload;
  EncodeGPImage(view, GetUploadMimeType(), "", &memUpload);
  UploadScreen(memUpload, TUploadType::utPreDefined);
}

void TEditorShellWindows::SelectUploadClick() {
  if (!AttachControl1) return FInner.SelectUploadClick();
  if (UploadInProgress || FInner.GIFCaptureScreen() != nullptr) return;
  std::string fileName;
  if (!PromptForOpenFile(FMainForm->Handle(), OpenImageFilter, fileName)) return;
  const auto refuse = [this](const std::string& text) {
    MessageBoxW(FMainForm->Handle(), ToWide(text).c_str(), ToWide(GlobalErrorTitle).c_str(),
                MB_OK | MB_ICONERROR);
  };
  // Told before a byte is read: reading and decoding it would hold the file twice.
  const int64_t size = GetFileSizeByName(fileName);
  // A file of exactly kMaxUploadFileSize still passes; one byte more is refused with both sizes in
  // the text.
  if (size > kMaxUploadFileSize)
    return refuse(FormatText(ImageTooLargeToUpload,
                             {FormatFileSize(size), FormatFileSize(kMaxUploadFileSize)}));
  // Read, decoded and encoded beside the open window: a photo takes seconds.
  TUploadFileReader reader(fileName);
  // The reader starts before the window opens, so both get ready side by side. The result is taken
  // only after WaitUntilReady, which is given Finished() as its test, returns true; a missing
  // window or a false result ends the method without a message.
  reader.Start();
  TUploadForm* form = OpenUploadWindow(FMainForm, FSetToTray);
  if (!form || !form->WaitUntilReady([&] { return reader.Finished(); })) return;
  TUploadPicture picture;
  // An error met by the reader surfaces in TakePicture. An unreadable picture gets its own text,
  // anything else the text of its exception; in both cases the window is closed first, so no empty
  // upload window stays behind the message.
  try {
    picture = reader.TakePicture();
  } catch (const EUploadFileUnreadable&) {
    form->Close();
    return refuse(ErrorImgType);
  } catch (...) {
    form->Close();
    return refuse(ExceptionMessage(std::current_exception()));
  }
  UploadFileToWindow(form, picture.File, picture.MimeType, nullptr);
}

// --- selection and object events

void TEditorShellWindows::ControlStartSizingMoving(TObject* sender, bool sizing) {
  // Each call raises its controls over the ones before: edges, then nodes, then badges, which
  // therefore end on top.
  Selective1->CornerBringToFront();
  Selective1->SizerObject().NodeBringToFront();
  for (TExAlphaControls* badge : {ExSize, ExPos, ExUpload, ExSave}) badge->BringToFront();
  EndSizingMoving = false;
  HideToolbox();
  // An object's drag needs no more. For the selection, save and upload hide while position and
  // size stay to show the changing numbers; in a resize the objects, the selection and the badges
  // are switched off as well.
  if (sender != Selective1) return;
  ExSave->Hide();
  ExUpload->Hide();
  if (sizing) SetAlphaChildrenEnabled(false, true);
}

void TEditorShellWindows::ControlEndSizingMoving(TObject* sender, bool sizing) {
  // Undoes the switch-off of a resize, but only for the selection tool: under a drawing tool the
  // objects have to stay off, as SelectTool left them.
  if (sizing && sender == Selective1 &&
      AttachControl1->Input().DrawControl == TEnumDrawingControl::edcSelective)
    SetAlphaChildrenEnabled(true, true);
  EndSizingMoving = true;
  RestoreToolbox();
  // A selection that was closed during the drag gets no buttons.
  if (sender == Selective1 && Selective1->Visible()) {
    ExSave->Show();
    ExUpload->Show();
  }
}

// Runs the placing again with unchanged bounds, for when the tool box changed and not the
// selection. Before Attach has made both controls it does nothing.
void TEditorShellWindows::PlaceBadges() {
  if (Selective1 && ExPos) {
    Selective1SizePosChanged(Selective1->Width(), Selective1->Height(), Selective1->Left(),
                             Selective1->Top());
  }
}

void TEditorShellWindows::Selective1SizePosChanged(int cx, int cy, int x, int y) {
  TBadgeSizes sizes;
  sizes.PosWidth = ExPos->Width();
  sizes.SizeHeight = ExSize->Height();
  sizes.UploadWidth = ExUpload->Width();
  // Clear of the tool box while it is meant to show: it only hides during a drag.
  constexpr int kToolboxGap = 5;
  // First column free for badges: a tool box at Left 0 and 40 wide gives 0 + 40 + 5 = 45, an
  // unwanted one 0. DrawToolBoxVisible is asked, not the control, so badges do not jump when a
  // drag hides it.
  const int firstFree =
      Toolbox && DrawToolBoxVisible
          ? Toolbox->DrawToolbox->Left() + Toolbox->DrawToolbox->Width() + kToolboxGap
          : 0;
  const TSelectionBadges b =
      PlaceSelectionBadges(cx, cy, x, y, sizes, CaptureAreaHeight, firstFree);
  ExPos->SetBounds(b.Pos.X, b.Pos.Y, ExPos->Width(), ExPos->Height());
  ExPos->SetCaption(b.PosCaption);
  ExUpload->SetBounds(b.Upload.X, b.Upload.Y, ExUpload->Width(), ExUpload->Height());
  ExSave->SetBounds(b.Save.X, b.Save.Y, ExSave->Width(), ExSave->Height());
  ExSize->SetBounds(b.Size.X, b.Size.Y, ExSize->Width(), ExSize->Height());
  ExSize->SetCaption(b.SizeCaption);
}

void TEditorShellWindows::Selective1Visible(bool visible) {
  ExPos->SetVisible(visible);
  ExSize->SetVisible(visible);
  // Save and upload are not shown here: they come with the end of a drag or with a found window.
  // Hiding takes all four away.
  if (visible) ExSelect->Hide();
  if (!visible) {
    ExUpload->Hide();
    ExSave->Hide();
  }
}

void TEditorShellWindows::SelectionFoundWindow() {
  ExUpload->SetVisible(Selective1->Visible());
  ExSave->SetVisible(Selective1->Visible());
}

}  // namespace qv
