#include "editor/shell_windows_editor_win.h"

#include "app/app_globals.h"
#include "app/monitor_layout.h"
#include "app/selection_badges.h"
#include "app/settings_store.h"
#include "app/sounds_win.h"

namespace qv {

namespace {

TExAlphaControls* NewBadge(TForm& owner, TWinControl* parent, const char* name) {
  auto* badge = new TExAlphaControls(&owner);
  badge->SetName(name);
  badge->SetVisible(false);
  badge->SetParent(parent);
  badge->SetBounds(0, 0, 100, 27);
  badge->SetOpacity(170);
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
  return badge;
}

}  // namespace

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
  ExPos = NewBadge(mainForm, AttachControl1, "ExPos");
  ExSize = NewBadge(mainForm, AttachControl1, "ExSize");
  Selective1->OnSizePosChanged = [this](TSize size, TPoint pos) {
    Selective1SizePosChanged(size.cx, size.cy, pos.X, pos.Y);
  };
  Selective1->OnVisible = [this](TObject*, bool visible) { Selective1Visible(visible); };
  AttachControl1->OnSelectiveStartSizing = [this](TObject* s) { StartSizingMoving(s); };
  AttachControl1->OnSelectiveStartMoving = [this](TObject* s) { StartSizingMoving(s); };
  AttachControl1->OnSelectiveEndSizing = [this](TObject*) { EndSizingMoving(); };
  AttachControl1->OnSelectiveEndMoving = [this](TObject*) { EndSizingMoving(); };
  AttachControl1->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState shift) {
    AttachControl1KeyDown(key, shift);
  };
  AttachControl1->SetKeyEvent(&mainForm);
}

void TEditorShellWindows::CaptureScreenClick() {
  if (!AttachControl1) return FInner.CaptureScreenClick();
  if (UploadInProgress || FInner.GIFCaptureScreen() != nullptr) return;
  if (FMainForm->Visible() && !IsIconic(FMainForm->Handle())) return;
  const TRect area = GetSelectedAreaRect();
  PlayTakeSound();
  AttachControl1->GetScreenSnap(TGetScreenType::gstScreen, &area);
  if (!SilentMode) ShowEditor();
}

void TEditorShellWindows::ShowEditor() {
  AttachControl1->Input().SetNumberValue = 1;
  AttachControl1->CloseSelective();
  AttachControl1->FreeAllElements();
  ExPos->Hide();
  ExSize->Hide();
  HWND form = FMainForm->Handle();
  if (IsIconic(form)) ShowWindow(form, SW_RESTORE);
  FMainForm->SetBounds(CaptureAreaLeft, CaptureAreaTop, CaptureAreaWidth, CaptureAreaHeight);
  AttachControl1->SetBounds(0, 0, CaptureAreaWidth, CaptureAreaHeight);
  FMainForm->Show();
  FMainForm->BringToFront();
  FMainForm->SetFocus();
}

void TEditorShellWindows::AttachControl1KeyDown(uint16_t& key, TShiftState) {
  if (key == VK_ESCAPE && AttachControl1->CurrentControl() == nullptr && FSetToTray) FSetToTray();
}

void TEditorShellWindows::StartSizingMoving(TObject*) {
  Selective1->CornerBringToFront();
  Selective1->SizerObject().NodeBringToFront();
  ExSize->BringToFront();
  ExPos->BringToFront();
}

void TEditorShellWindows::EndSizingMoving() {}

void TEditorShellWindows::Selective1SizePosChanged(int cx, int cy, int x, int y) {
  TBadgeSizes sizes;
  sizes.PosWidth = ExPos->Width();
  sizes.SizeHeight = ExSize->Height();
  const TSelectionBadges b = PlaceSelectionBadges(cx, cy, x, y, sizes, CaptureAreaHeight);
  ExPos->SetBounds(b.Pos.X, b.Pos.Y, ExPos->Width(), ExPos->Height());
  ExPos->SetCaption(b.PosCaption);
  ExSize->SetBounds(b.Size.X, b.Size.Y, ExSize->Width(), ExSize->Height());
  ExSize->SetCaption(b.SizeCaption);
}

void TEditorShellWindows::Selective1Visible(bool visible) {
  ExPos->SetVisible(visible);
  ExSize->SetVisible(visible);
}

}  // namespace qv
