/*
 * Builds the controls of job rows and keeps them in step with each job's state. One class plays
 * both parts: an element that serves as the list creates further elements through AddItem, and
 * each of those builds its own controls in BuildRow. Setters change a control or the state and,
 * where sizes or places depend on it, call ArrangeRow, which measures the controls, asks
 * ArrangeRowLayout for the bounds and applies them. Push and Pop track busy jobs separately from
 * the rows and raise events when the token list fills or empties.
 */
#include "app/process_element_win.h"

#include <cstdio>

#include "app/file_names_win.h"
#include "app/shell_operations_win.h"
#include "widgets/image_source_form_win.h"

namespace qv {

namespace {

const TPicture* IconPicture(TImage* TImageSourceForm::*image) {
  // Both the form and its image may be absent; callers then leave their own picture unset.
  if (!ImageSourceForm || !(ImageSourceForm->*image)) return nullptr;
  return &(ImageSourceForm->*image)->Picture();
}

std::string PercentOf(int progress) {
  char text[32];
  // One decimal and no percent sign: 50 becomes "50.0".
  std::snprintf(text, sizeof(text), "%.1f", static_cast<double>(progress));
  return text;
}

// A missing control measures zero by zero, so the layout can still be computed.
TPoint SizeOf(const TControl* c) {
  return c ? TPoint{c->Width(), c->Height()} : TPoint{};
}

void Place(TControl* c, const TRect& r) {
  if (c) c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

}  // namespace

TProcessElement::TProcessElement() = default;

TProcessElement::~TProcessElement() {
  // The element's own controls go first, then the rows it owns. The handlers in those controls
  // capture this, so the controls must not outlive it.
  FreeRowControls();
  FItemList.clear();
}

void TProcessElement::FreeRowControls() {
  for (TControl* c : std::initializer_list<TControl*>{
           ObjectTitle, ObjectPercentText, ObjectProgressBar, ObjectImage, ObjectFileSize,
           ObjectOpenFile, ObjectThreeDotMenu, ObjectBottomSeperator, ObjectOpCancel})
    delete c;
  // The container goes after the controls that were parented to it.
  delete ObjectContainer;
  // With the pointers cleared, a second call deletes nothing and ArrangeRow returns at once.
  ObjectTitle = ObjectPercentText = ObjectFileSize = nullptr;
  ObjectProgressBar = nullptr;
  ObjectImage = ObjectThreeDotMenu = nullptr;
  ObjectOpenFile = nullptr;
  ObjectBottomSeperator = ObjectOpCancel = nullptr;
  ObjectContainer = nullptr;
}

TProcessElement* TProcessElement::AddItem(const std::string& title, const TPicture* iconImage,
                                          TProgressBarStyle progressStyle, int progressMax,
                                          int progressMin, int progress) {
  auto row = std::make_unique<TProcessElement>();
  // Handlers are taken over at this moment; assigning new ones to the list later does not reach
  // rows that already exist.
  row->OnPushed = OnPushed;
  row->OnHavePushed = OnHavePushed;
  row->OnPushedClear = OnPushedClear;
  row->ContainerParent = ContainerParent;
  // Built before it joins FItemList, since RowTop expects the number of rows ahead of it: after
  // two others the top is 2 * 45 + 5 = 95.
  row->BuildRow(*this, title, iconImage, progressStyle, progressMax, progressMin, progress);
  FItemList.push_back(std::move(row));
  FitRowsToParent();
  // The list keeps ownership. The pointer stays good while the row is in the list and must not be
  // deleted by the caller.
  return FItemList.back().get();
}

// A new row may bring the scroll bar: every row takes the width left beside it.
void TProcessElement::FitRowsToParent() {
  if (!ContainerParent) return;
  const int width = ContainerParent->ClientRect().Width();
  for (const auto& row : FItemList) {
    TProcessElementContainer* c = row->ObjectContainer;
    // Only the width changes; rows that already have it are left alone.
    if (c && c->Width() != width) c->SetBounds(c->Left(), c->Top(), width, c->Height());
  }
}

void TProcessElement::BuildRow(const TProcessElement& root, const std::string& title,
                               const TPicture* iconImage, TProgressBarStyle progressStyle,
                               int progressMax, int progressMin, int progress) {
  // Set on the container and on the controls covering it, so the cancel button responds wherever
  // in that area the pointer enters.
  auto hover = [this](TControl* c) {
    c->OnMouseEnter = [this](TObject*) { ShowCancelButton(); };
    c->OnMouseLeave = [this](TObject*) { HideCancelButton(); };
  };
  ObjectContainer = new TProcessElementContainer(nullptr);
  ObjectContainer->SetColor(clWhite);
  hover(ObjectContainer);
  // Without a parent the row is 278 wide, and FitRowsToParent leaves it so.
  const int width = ContainerParent ? ContainerParent->ClientRect().Width() : 278;
  ObjectContainer->SetBounds(0, RowTop(root.ItemCount()), width, kProcessRowHeight);
  SetProcessContainerDefaults(ObjectContainer);

  ObjectImage = new TImage(nullptr);
  if (iconImage) ObjectImage->Picture().Assign(*iconImage);
  hover(ObjectImage);

  ObjectPercentText = new TLabel(nullptr);
  ObjectPercentText->SetCaption(PercentOf(progress));
  hover(ObjectPercentText);

  ObjectProgressBar = new TProgressBar(nullptr);
  ObjectProgressBar->SetMarquee(progressStyle == TProgressBarStyle::pbstMarquee);
  // The bar's scale is shifted to start at zero: a range of 20 to 120 with progress 30 gives a
  // maximum of 100 and a position of 10.
  ObjectProgressBar->SetMax(progressMax - progressMin);
  ObjectProgressBar->SetPosition(progress - progressMin);
  hover(ObjectProgressBar);

  ObjectTitle = new TLabel(nullptr);
  ObjectTitle->SetCaption(title);
  hover(ObjectTitle);

  ObjectOpCancel = new TExAlphaControls(nullptr);
  if (const TPicture* normal = IconPicture(&TImageSourceForm::Img_OpCancel_Normal))
    ObjectOpCancel->SetImage(*normal);
  if (const TPicture* over = IconPicture(&TImageSourceForm::Img_OpCancel_Over))
    ObjectOpCancel->SetImageOver(*over);
  ObjectOpCancel->SetOpacityImageOver(200);
  ObjectOpCancel->SetActiveMouseOver(true);
  ObjectOpCancel->SetShowImageOver(true);
  ObjectOpCancel->SetTransparentNormal(true);
  ObjectOpCancel->SetTransparentOver(true);
  ObjectOpCancel->SetBoxStyle(TBoxStyle::bsNormal);
  ObjectOpCancel->SetImageAlign(TImageAlign::iaCenterCenter);
  // Stays hidden until ShowCancelButton swaps it with the icon.
  ObjectOpCancel->SetVisible(false);
  hover(ObjectOpCancel);
  // The cancel procedure is looked up at the click, so it can be assigned after the row is built.
  ObjectOpCancel->OnClick = [this](TObject*) { CallOperationCancelProc(); };

  ObjectBottomSeperator = new TExAlphaControls(nullptr);
  ObjectBottomSeperator->SetLeaveColor(0xCCCCCC);
  ObjectBottomSeperator->SetEndLeaveColor(0xCCCCCC);

  ObjectOpenFile = new TQzLinkLabel(nullptr);
  ObjectOpenFile->SetNormalColor(clBlue);
  ObjectOpenFile->SetOverColor(clBlue);
  ObjectOpenFile->SetVisible(false);
  ObjectOpenFile->SetCursor(TCursor::crHandPoint);
  ObjectOpenFile->OnClick = [this](TObject*) {
    // FileName is read at the click, and a file that has gone by then is ignored.
    if (FileExists(FileName)) ExecuteFile(FileName);
  };

  ObjectFileSize = new TLabel(nullptr);
  ObjectFileSize->SetCaption("0 Byte");
  ObjectFileSize->SetVisible(false);

  ObjectThreeDotMenu = new TImage(nullptr);
  if (const TPicture* dots = IconPicture(&TImageSourceForm::Img_ThreeDots2))
    ObjectThreeDotMenu->Picture().Assign(*dots);
  ObjectThreeDotMenu->SetCursor(TCursor::crHandPoint);
  ObjectThreeDotMenu->SetVisible(false);
  ObjectThreeDotMenu->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
    ThreeDotMenuMouseUp(MessageCursorPos());
  };

  ArrangeRow();
  // Without a parent the controls are still created and keep their values, but they are not
  // attached to each other; FreeRowControls deletes them one by one either way.
  if (ContainerParent) {
    for (TControl* c : std::initializer_list<TControl*>{
             ObjectImage, ObjectPercentText, ObjectProgressBar, ObjectTitle, ObjectOpCancel,
             ObjectBottomSeperator, ObjectOpenFile, ObjectFileSize, ObjectThreeDotMenu})
      c->SetParent(ObjectContainer);
    // The container joins the list last, with its controls already placed inside it.
    ObjectContainer->SetParent(ContainerParent);
    ObjectContainer->SetVisible(true);
  }
  // Hooked up only now, when every control that the layout measures exists.
  ObjectContainer->ProcObjectPosition = [this] { ArrangeRow(); };
}

void TProcessElement::ArrangeRow() {
  if (!ObjectContainer) return;
  TRowMeasures m;
  m.Width = ObjectContainer->Width();
  // Sizes are taken as they stand, so captions have to be changed before this runs.
  m.PercentText = SizeOf(ObjectPercentText);
  m.Title = SizeOf(ObjectTitle);
  m.FileSize = SizeOf(ObjectFileSize);
  m.OpenFile = SizeOf(ObjectOpenFile);
  const TRowLayout l = ArrangeRowLayout(FProcessType, m);
  Place(ObjectImage, l.Icon);
  Place(ObjectPercentText, l.PercentText);
  Place(ObjectProgressBar, l.ProgressBar);
  Place(ObjectOpCancel, l.CancelButton);
  Place(ObjectBottomSeperator, l.Separator);
  // In other states these rectangles are empty, and applying them would collapse the controls.
  if (l.Finished) {
    Place(ObjectFileSize, l.FileSize);
    Place(ObjectThreeDotMenu, l.ThreeDotMenu);
    Place(ObjectOpenFile, l.OpenFile);
  }
  Place(ObjectTitle, l.Title);
  // This has the final say on the link: it shows only with a file name set and enough room,
  // whatever its visibility was before.
  if (ObjectOpenFile) ObjectOpenFile->SetVisible(l.OpenFileFits && !FileName.empty());
}

// The token is already in the list when the handlers run, and OnHavePushed comes before OnPushed.
// The caller keeps the token for Pop; the pushed element is only passed on to the handler.
const void* TProcessElement::Push(TProcessElement* pushed) {
  bool becameBusy = false;
  const void* token = FPushedList.Push(becameBusy);
  if (becameBusy && OnHavePushed) OnHavePushed(this);
  if (OnPushed) OnPushed(this, pushed);
  return token;
}

bool TProcessElement::Pop(const void* item) {
  bool becameIdle = false;
  // An unknown or already popped token raises no event, so OnPushedClear fires once per emptying.
  if (!FPushedList.Pop(item, becameIdle)) return false;
  if (becameIdle && OnPushedClear) OnPushedClear(this);
  return true;
}

void TProcessElement::CallOperationCancelProc() {
  // A copy: the job may clear its cancel procedure from inside it.
  if (const TNotifyEvent proc = FOperationCancelProc) proc(this);
}

void TProcessElement::RefreshVisibility() {
  if (!PopupMenu) return;
  TMenuItem& items = PopupMenu->Items();
  std::vector<intptr_t> tags;
  // Tags are gathered in item order, so each index in the result refers to the same menu item.
  for (size_t i = 0; i < items.Count(); ++i) tags.push_back(items.Items(i)->Tag);
  const std::vector<bool> shown = VisibleMenuItems(tags, ItemsVisibility);
  // Items not asked for are hidden as well, so an empty ItemsVisibility hides them all.
  for (size_t i = 0; i < items.Count(); ++i) items.Items(i)->Visible = shown[i];
}

std::string TProcessElement::Title() const {
  return ObjectTitle ? ObjectTitle->Caption() : std::string();
}
// The row is arranged again because the title's size decides its own place and whether the file
// link still fits.
void TProcessElement::SetTitle(const std::string& title) {
  if (!ObjectTitle) return;
  ObjectTitle->SetCaption(title);
  ArrangeRow();
}
std::string TProcessElement::PercentText() const {
  return ObjectPercentText ? ObjectPercentText->Caption() : std::string();
}
void TProcessElement::SetPercentText(const std::string& text) {
  if (!ObjectPercentText) return;
  ObjectPercentText->SetCaption(text);
  ArrangeRow();
}
int TProcessElement::Progress() const {
  return ObjectProgressBar ? ObjectProgressBar->Position() : 0;
}
// The value goes to the bar unchanged, so it counts from zero and not from the progressMin given
// to AddItem.
void TProcessElement::SetProgress(int position) {
  if (ObjectProgressBar) ObjectProgressBar->SetPosition(position);
}

void TProcessElement::SetProcessType(TProcessElementType value) {
  // Setting the current state again does nothing, not even a refresh.
  if (value == FProcessType) return;
  FProcessType = value;
  // An element without a row just records the state. The controls used below are created and freed
  // together with the container, so this one check covers them.
  if (!ObjectContainer) return;
  const TRowVisibility v = RowVisibilityFor(value);
  ObjectPercentText->SetVisible(v.PercentText);
  ObjectProgressBar->SetVisible(v.ProgressBar);
  ObjectThreeDotMenu->SetVisible(v.ThreeDotMenu || FailedWithMenu());
  RefreshFileSize();
  // A cancel button showing under the pointer would otherwise stay after the job ended; hiding it
  // also brings the icon back.
  if (value != TProcessElementType::petInProgress) HideCancelButton();
  ArrangeRow();
}

void TProcessElement::SetVisibilityMenuItems(const TVisiblityMenuItemTypes& menuId) {
  ItemsVisibility = menuId;
  // SetProcessType makes the same test, so the state and the menu items can be set in either
  // order. In other states the button's visibility is left alone.
  if (ObjectThreeDotMenu && Failed()) ObjectThreeDotMenu->SetVisible(FailedWithMenu());
}

bool TProcessElement::Failed() const {
  return FProcessType == TProcessElementType::petError ||
         FProcessType == TProcessElementType::petAborted;
}

// A job that failed but kept its GIF offers what can still be done with it.
bool TProcessElement::FailedWithMenu() const {
  return Failed() && !ItemsVisibility.empty();
}

void TProcessElement::SetFileSizeByte(int64_t value) {
  FFileSizeByte = value;  // all 64 bits: a recording may pass 4 GiB
  if (!ObjectFileSize) return;
  // Zero or less hides the label and leaves its caption as it was.
  if (value > 0) {
    ObjectFileSize->SetCaption(FormatFileSize(value));
    // While the job still runs the label stays hidden, but its caption is ready for the end.
    RefreshFileSize();
    ArrangeRow();
  } else {
    ObjectFileSize->SetVisible(false);
  }
}

// A job that did not save or upload may still have its GIF on disk: its size shows too.
void TProcessElement::RefreshFileSize() {
  if (!ObjectFileSize) return;
  ObjectFileSize->SetVisible(RowVisibilityFor(FProcessType).FileSize ||
                             (Failed() && FFileSizeByte > 0));
}

void TProcessElement::SetFileName(const std::string& fileName) {
  FileName = fileName;
  if (!ObjectOpenFile) return;
  // Either kind of slash ends the folder part: "C:\\a\\b.gif" shows as "b.gif", and a name without
  // a slash is shown whole. FileName keeps the full path for opening.
  const size_t slash = fileName.find_last_of("\\/");
  ObjectOpenFile->SetCaption(slash == std::string::npos ? fileName : fileName.substr(slash + 1));
  ArrangeRow();
}

void TProcessElement::ShowCancelButton() {
  // A job with unknown progress never gets the button, nor does one that has ended.
  if (FProcessType != TProcessElementType::petInProgress || !ObjectOpCancel) return;
  // The icon and the button overlap at the left edge, so one is hidden when the other shows.
  ObjectImage->SetVisible(false);
  ObjectOpCancel->SetVisible(true);
}

void TProcessElement::HideCancelButton() {
  // Tests the button and not the state, because SetProcessType calls this after the state has
  // changed.
  if (!ObjectOpCancel || !ObjectOpCancel->Visible()) return;
  ObjectImage->SetVisible(true);
  ObjectOpCancel->SetVisible(false);
}

void TProcessElement::ThreeDotMenuMouseUp(TPoint at) {
  if (!PopupMenu) return;
  // The tag tells a menu handler which row the menu was opened for, so it must be set before the
  // menu appears. It is a bare pointer, usable only while the row lives.
  PopupMenu->Tag = reinterpret_cast<intptr_t>(this);
  PopupMenu->Popup(at.X, at.Y);
}

// BuildRow calls this before the container has a parent or children; the pointer must not be null.
void SetProcessContainerDefaults(TProcessElementContainer* container) {
  container->SetName("");
  container->SetCaption("");
}

}  // namespace qv
