/*
 * Implements pages that take turns filling one area, a painted group frame, radio buttons that
 * keep their own group state, and a folder dialog. A sheet and its page control point at each
 * other: SetPageControl and the two destructors keep those links in step, while SetActivePage does
 * the switching for insertion, removal and direct calls. The radio buttons hold their state in a
 * field, which is copied to the system window whenever one exists.
 */
#include "platform/ui/page_controls_win.h"

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>

#include "platform/os/com_scope_win.h"
#include "platform/text/wide_win.h"
#include "platform/ui/std_controls_win.h"

namespace qv {

// --- TTabSheet

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
  FVisible = false;
}

TTabSheet::~TTabSheet() {
  if (FPageControl) FPageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) {
  if (pageControl == FPageControl) return;
  if (FPageControl) FPageControl->RemovePage(this);
  // The link must be set before InsertPage, which may activate the sheet: SetActivePage ignores a
  // page whose page control is not this one.
  FPageControl = pageControl;
  if (!pageControl) return;
  pageControl->InsertPage(this);
  SetParent(pageControl);
}

int TTabSheet::PageIndex() const {
  if (!FPageControl) return -1;
  const auto& pages = FPageControl->FPages;
  return int(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

// --- TPageControl

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {
  FWidth = 289;
  FHeight = 193;
}

TPageControl::~TPageControl() {
  // The sheets go with their parent; they must not come back to a half-destroyed control.
  for (TTabSheet* page : FPages) page->FPageControl = nullptr;
  FPages.clear();
  FActivePage = nullptr;
}

void TPageControl::InsertPage(TTabSheet* page) {
  FPages.push_back(page);
  const TRect client = ClientRect();
  page->SetBounds(0, 0, client.Width(), client.Height());
  page->SetVisible(false);
  // The first page becomes active at once, so OnChange already fires while the pages are being
  // added; later pages stay hidden.
  if (!FActivePage) SetActivePage(page);
}

void TPageControl::RemovePage(TTabSheet* page) {
  std::erase(FPages, page);
  if (FActivePage == page) {
    // Cleared before a successor is chosen, so that SetActivePage has no old page to hide and does
    // not touch the leaving one, which may be in its destructor. When the last page leaves,
    // nothing is active and OnChange does not fire.
    FActivePage = nullptr;
    if (!FPages.empty()) SetActivePage(FPages.front());
  }
}

void TPageControl::SetActivePage(TTabSheet* page) {
  if (page && page->FPageControl != this) return;
  if (page == FActivePage) return;
  TTabSheet* old = FActivePage;
  // Set before anything is shown or fired, so an OnChange handler that asks for the active page
  // gets the new one. A null page is accepted: it hides the current page and shows none.
  FActivePage = page;
  if (page) {
    const TRect client = ClientRect();
    page->SetBounds(0, 0, client.Width(), client.Height());
    page->SetVisible(true);
    // The new page is shown and raised before the old one is hidden, so the area is not left empty
    // in between.
    page->BringToFront();
  }
  if (old) old->SetVisible(false);
  if (OnChange) OnChange(this);
}

void TPageControl::SetActivePageIndex(int index) {
  if (index < 0 || index >= PageCount()) return;
  SetActivePage(FPages[size_t(index)]);
}

void TPageControl::BoundsChanged() {
  const TRect client = ClientRect();
  // Hidden pages are resized too, so they all keep the size of the client area.
  for (TTabSheet* page : FPages) page->SetBounds(0, 0, client.Width(), client.Height());
}

// --- TGroupBox

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
  FWidth = 185;
  FHeight = 105;
  FFont.OnChange = [this](TObject*) {
    // Dropping the handle makes the next PaintWindow create one from the changed font.
    FFontHandle = {};
    Invalidate();
  };
}

void TGroupBox::PaintWindow(HDC dc, const RECT& area) {
  TWinControl::PaintWindow(dc, area);
  if (!FFontHandle) FFontHandle = CreateFontHandle(FFont);
  TSelectObject font(dc, FFontHandle.Get());
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const std::wstring text = ToWide(Caption());
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
  // The top edge runs through the middle of the caption's line. With a text height of 16 and a
  // width of 40, the edge is at y = 8 and the caption's background covers x from 8 to 52; the text
  // starts at 10, which leaves a gap of 2 on either side. In a narrow box the background stops 2
  // short of the right side.
  RECT frame{0, metrics.tmHeight / 2, Width(), Height()};
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (text.empty()) return;
  // The caption interrupts the top edge.
  RECT caption{8, 0, std::min(8 + int(extent.cx) + 4, Width() - 2), metrics.tmHeight};
  TBrushHandle brush(CreateSolidBrush(ColorToRGB(Color())));
  FillRect(dc, &caption, brush.Get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Enabled() ? FFont.Color() : clGray));
  caption.left += 2;
  DrawTextW(dc, text.c_str(), int(text.size()), &caption, DT_SINGLELINE | DT_NOPREFIX);
}

// --- TRadioButton

TRadioButton::TRadioButton(TComponent* owner) : TSystemControl(owner) {
  FWidth = 113;
  FHeight = 17;
}

void TRadioButton::CreateParams(TCreateParams& params) {
  TSystemControl::CreateParams(params);
  params.BaseClassName = L"BUTTON";
  // With BS_RADIOBUTTON the system does not move the check mark on a click; CommandNotify does it
  // through SetChecked.
  params.Style |= WS_TABSTOP | BS_RADIOBUTTON;
}

void TRadioButton::HandleCreated() {
  TSystemControl::HandleCreated();
  // A state set before the window existed was only stored in the field, so it is passed on here.
  SendMessageW(Handle(), BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::SetChecked(bool checked) {
  if (checked == FChecked) return;
  FChecked = checked;
  if (HandleAllocated())
    SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  // Unchecking stops here, which keeps the calls to the siblings below from spreading further. It
  // also means that unchecking the checked button leaves the group with none checked.
  if (!checked || !Parent()) return;
  // The group is the parent's radio buttons; we keep it ourselves (BS_RADIOBUTTON)
  // so that the state is ours before any handler runs.
  for (size_t i = 0; i < Parent()->ControlCount(); ++i) {
    if (auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); other && other != this)
      other->SetChecked(false);
  }
}

void TRadioButton::CommandNotify(WORD code) {
  if (code != BN_CLICKED) return;
  // Clicking a button that is already checked changes nothing here, but Click still runs.
  SetChecked(true);
  Click();
}

// --- Browse for folder

std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title,
                                           const std::string& root) {
  const TComScope com(COINIT_APARTMENTTHREADED);  // the new dialog style needs it
  const std::wstring wideTitle = ToWide(title);
  wchar_t display[MAX_PATH] = {};
  PIDLIST_ABSOLUTE rootItem = nullptr;
  // A root that cannot be parsed leaves the item null, so the dialog starts at the desktop instead
  // of failing.
  if (!root.empty()) SHParseDisplayName(ToWide(root).c_str(), nullptr, &rootItem, 0, nullptr);
  struct TFreeRoot {
    PIDLIST_ABSOLUTE Item;
    // Frees the root item on every way out; CoTaskMemFree accepts null.
    ~TFreeRoot() { CoTaskMemFree(Item); }
  } freeRoot{rootItem};
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pidlRoot = rootItem;  // null: the desktop
  info.pszDisplayName = display;
  info.lpszTitle = wideTitle.c_str();
  info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  if (!chosen) return std::nullopt;
  wchar_t path[MAX_PATH] = {};
  const BOOL hasPath = SHGetPathFromIDListW(chosen, path);
  CoTaskMemFree(chosen);
  // A chosen item without a file-system path gives the same empty result as a cancel.
  if (!hasPath || !path[0]) return std::nullopt;
  // "C:\Data\" becomes "C:\Data", while "C:\" has just 3 characters and is left as it is.
  std::wstring folder(path);
  // "C:\" keeps its delimiter: without it the text names the drive's current folder.
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return FromWide(folder);
}

}  // namespace qv
