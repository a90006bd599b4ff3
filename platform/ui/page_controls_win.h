#pragma once
// Controls that arrange a form: pages of which one shows at a time (chosen by the
// form's own buttons, no tabs), a captioned group frame, radio buttons, and the
// shell's browse-for-folder dialog.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/gdi_objects_win.h"
#include "platform/ui/controls_win.h"
#include "platform/ui/font.h"
#include "platform/ui/std_controls_win.h"

namespace qv {

class TPageControl;

// One page: a container that fills its page control while it is the active one.
class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;
  std::string ClassName() const override { return "TTabSheet"; }

  TPageControl* PageControl() const { return FPageControl; }
  // Adds the sheet to the page control's pages (last) and makes it its child.
  void SetPageControl(TPageControl* pageControl);
  int PageIndex() const;

 private:
  friend class TPageControl;
  TPageControl* FPageControl = nullptr;
};

class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;
  std::string ClassName() const override { return "TPageControl"; }

  int PageCount() const { return int(FPages.size()); }
  TTabSheet* Pages(int index) const { return FPages.at(size_t(index)); }
  TTabSheet* ActivePage() const { return FActivePage; }
  int ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }
  // Shows that page over the whole client area and hides the others.
  void SetActivePage(TTabSheet* page);
  void SetActivePageIndex(int index);

  // After the active page changed.
  TNotifyEvent OnChange;

 protected:
  void BoundsChanged() override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);

  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
};

// An etched frame with its caption in the top edge; painted by us, so windowless
// children (labels) show inside it as on any container.
class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* owner);
  std::string ClassName() const override { return "TGroupBox"; }

  TFont& Font() { return FFont; }

 protected:
  void PaintWindow(HDC dc, const RECT& area) override;

 private:
  TFont FFont;
  TFontHandle FFontHandle;
};

// The system's radio button; the buttons of one parent form a group: checking one
// unchecks the others. A click fires OnClick after the state changed.
class TRadioButton : public TSystemControl {
 public:
  explicit TRadioButton(TComponent* owner);
  std::string ClassName() const override { return "TRadioButton"; }

  bool Checked() const { return FChecked; }
  void SetChecked(bool checked);

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void CommandNotify(WORD code) override;

 private:
  bool FChecked = false;
};

// The shell's folder browser (new style), rooted at the desktop and modal to `owner`:
// the chosen file-system folder without a trailing delimiter, or nothing when it
// was cancelled.
// `root`, when given, is the folder the tree starts at (else the desktop).
std::optional<std::string> BrowseForFolder(HWND owner, const std::string& title,
                                           const std::string& root = {});

}  // namespace qv
