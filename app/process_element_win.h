#pragma once
// A GIF job's row in the process window, and the root element that holds the rows:
// the row shows an icon, a title, a percent text and a progress bar while the job
// runs (a cancel button under the mouse), and the file size and a three-dot menu
// button once it has completed, or ended with a file all the same, and the file's name
// where the title leaves room. Push and Pop mark the job busy and done.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/process_element.h"
#include "platform/ui/menus_win.h"
#include "platform/ui/std_controls_win.h"
#include "widgets/ex_alpha_controls_win.h"
#include "widgets/qz_link_label_win.h"

namespace qv {

class TProcessElement;
using TWithoutParametersProc = std::function<void()>;
using TOnPushed = std::function<void(TProcessElement* sender, TProcessElement* pushed)>;

class TProcessElementContainer : public TPanel {
 public:
  explicit TProcessElementContainer(TComponent* owner) : TPanel(owner) {}
  std::string ClassName() const override { return "TProcessElementContainer"; }
  TWithoutParametersProc ProcObjectPosition;

 protected:
  void BoundsChanged() override {
    TPanel::BoundsChanged();
    if (ProcObjectPosition) ProcObjectPosition();
  }
};

enum class TProgressBarStyle { pbstNormal, pbstMarquee };

class TProcessElement : public TObject {
 public:
  TProcessElement();
  ~TProcessElement() override;
  TProcessElement(const TProcessElement&) = delete;
  TProcessElement& operator=(const TProcessElement&) = delete;

  // A new row (owned by this root) in ContainerParent.
  TProcessElement* AddItem(const std::string& title, const TPicture* iconImage,
                           TProgressBarStyle progressStyle, int progressMax, int progressMin,
                           int progress);
  int ItemCount() const { return static_cast<int>(FItemList.size()); }
  TProcessElement* GetItem(int index) const {
    return FItemList.at(static_cast<size_t>(index)).get();
  }

  // A busy token: the first fires OnHavePushed, every one OnPushed.
  const void* Push(TProcessElement* pushed);
  // False for a token that is not there; the last one fires OnPushedClear.
  bool Pop(const void* item);
  // Holds a token: its job is still busy.
  bool IsPushed() const { return FPushedList.Count() > 0; }

  bool IsAssignedCancelProc() const { return static_cast<bool>(FOperationCancelProc); }
  void SetOperationCancelProc(TNotifyEvent proc) { FOperationCancelProc = std::move(proc); }
  void CallOperationCancelProc();
  // A failed row with items shows its menu button too.
  void SetVisibilityMenuItems(const TVisiblityMenuItemTypes& menuId);
  const TVisiblityMenuItemTypes& MenuItems() const { return ItemsVisibility; }
  void RefreshVisibility();

  TWinControl* ContainerParent = nullptr;
  std::string Title() const;
  void SetTitle(const std::string& title);
  std::string PercentText() const;
  void SetPercentText(const std::string& text);
  TProgressBar* ProgressBar() const { return ObjectProgressBar; }
  int Progress() const;
  void SetProgress(int position);
  TProcessElementType ProcessType() const { return FProcessType; }
  void SetProcessType(TProcessElementType value);
  int64_t FileSizeByte() const { return FFileSizeByte; }
  void SetFileSizeByte(int64_t value);
  std::string FileName;
  // The job's file: a finished row names it where there is room, and opens it on a click.
  void SetFileName(const std::string& fileName);
  std::string Link;
  TPopupMenu* PopupMenu = nullptr;  // not owned

  TOnPushed OnPushed;
  TNotifyEvent OnHavePushed;
  TNotifyEvent OnPushedClear;

  // The row's controls; null on the root.
  TLabel* ObjectTitle = nullptr;
  TLabel* ObjectPercentText = nullptr;
  TProgressBar* ObjectProgressBar = nullptr;
  TImage* ObjectImage = nullptr;
  TProcessElementContainer* ObjectContainer = nullptr;
  TLabel* ObjectFileSize = nullptr;
  TQzLinkLabel* ObjectOpenFile = nullptr;
  TImage* ObjectThreeDotMenu = nullptr;
  TExAlphaControls* ObjectOpCancel = nullptr;
  TExAlphaControls* ObjectBottomSeperator = nullptr;

  void ShowCancelButton();
  void HideCancelButton();
  // Where the three-dot image opens the menu (screen); the cursor by default.
  void ThreeDotMenuMouseUp(TPoint at);

 private:
  void ArrangeRow();
  void BuildRow(const TProcessElement& root, const std::string& title, const TPicture* iconImage,
                TProgressBarStyle progressStyle, int progressMax, int progressMin, int progress);
  void FreeRowControls();
  void FitRowsToParent();
  bool Failed() const;
  bool FailedWithMenu() const;
  void RefreshFileSize();

  std::vector<std::unique_ptr<TProcessElement>> FItemList;
  TProcessTokens FPushedList;
  TProcessElementType FProcessType = TProcessElementType::petInProgress;
  int64_t FFileSizeByte = 0;
  TNotifyEvent FOperationCancelProc;
  TVisiblityMenuItemTypes ItemsVisibility;
};

void SetProcessContainerDefaults(TProcessElementContainer* container);

}  // namespace qv
