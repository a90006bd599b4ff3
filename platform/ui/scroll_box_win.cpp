/*
 * Scrolls by moving the child controls themselves: a new position shifts them all by the
 * difference, and the range is worked out again from where they stand plus the position. Window
 * creation and changes of bounds lead to UpdateScrollBar, which pulls the position back into the
 * new range and hands both to the system's bar. Bar messages take the other way, through WndProc
 * and WMVScroll to SetScrollPosition.
 */
#include "platform/ui/scroll_box_win.h"

#include <algorithm>

namespace qv {

TScrollBox::TScrollBox(TComponent* owner) : TWinControl(owner) {
  FWidth = 185;
  FHeight = 41;
}

void TScrollBox::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.Style |= WS_VSCROLL;
}

void TScrollBox::HandleCreated() {
  UpdateScrollBar();
}

int TScrollBox::MaxPosition() const {
  return std::max(0, FRange - ClientRect().Height());
}

bool TScrollBox::ScrollBarShown() const {
  // The system drops WS_VSCROLL while the range fits the page.
  if (!HandleAllocated()) return false;
  return (GetWindowLongW(const_cast<TScrollBox*>(this)->Handle(), GWL_STYLE) & WS_VSCROLL) != 0;
}

void TScrollBox::SetScrollPosition(int position) {
  position = std::clamp(position, 0, MaxPosition());
  if (position == FPosition) return;
  const int delta = FPosition - position;
  FPosition = position;
  // A range taken halfway through the loop would mix moved and unmoved children, so
  // ChildBoundsChanged ignores notices until the loop is done.
  FShifting = true;
  for (size_t i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    c->SetBounds(c->Left(), c->Top() + delta, c->Width(), c->Height());
  }
  FShifting = false;
  if (HandleAllocated()) {
    SetScrollPos(Handle(), SB_VERT, FPosition, TRUE);
    Invalidate();
  }
}

void TScrollBox::UpdateScrollBar() {
  int bottom = 0;
  for (size_t i = 0; i < ControlCount(); ++i) {
    const TControl* c = Controls(i);
    // Adding FPosition undoes the scrolling: a child at top -30 with height 100, scrolled by 50,
    // ends at 120.
    if (c->Visible()) bottom = std::max(bottom, c->Top() + c->Height() + FPosition);
  }
  FRange = bottom;
  if (FPosition > MaxPosition()) SetScrollPosition(MaxPosition());
  if (!HandleAllocated()) return;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  // nMax is inclusive: content 300 high runs 0..299, and a page of 100 then stops the thumb at
  // 200, the same as MaxPosition.
  info.nMax = std::max(FRange - 1, 0);
  info.nPage = static_cast<UINT>(std::max(ClientRect().Height(), 0));
  info.nPos = FPosition;
  SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
}

void TScrollBox::BoundsChanged() {
  UpdateScrollBar();
}

void TScrollBox::ChildBoundsChanged(TControl*) {
  if (!FShifting) UpdateScrollBar();
}

void TScrollBox::WMVScroll(WORD code) {
  const int page = ClientRect().Height();
  switch (code) {
    case SB_LINEUP:
      SetScrollPosition(FPosition - Increment);
      break;
    case SB_LINEDOWN:
      SetScrollPosition(FPosition + Increment);
      break;
    case SB_PAGEUP:
      SetScrollPosition(FPosition - page);
      break;
    case SB_PAGEDOWN:
      SetScrollPosition(FPosition + page);
      break;
    case SB_TOP:
      SetScrollPosition(0);
      break;
    case SB_BOTTOM:
      SetScrollPosition(MaxPosition());
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      if (code == SB_THUMBTRACK && !Tracking) break;
      // The 32-bit track position; the message's word would cut it at 65535.
      SCROLLINFO info{};
      info.cbSize = sizeof(info);
      info.fMask = SIF_TRACKPOS;
      if (GetScrollInfo(Handle(), SB_VERT, &info)) SetScrollPosition(info.nTrackPos);
      break;
    }
  }
}

void TScrollBox::WndProc(TMessage& message) {
  // A zero LParam marks the window's own bar; a separate scroll bar control sends its handle
  // there.
  if (message.Msg == WM_VSCROLL && message.LParam == 0) {
    WMVScroll(LOWORD(message.WParam));
    message.Result = 0;
    return;
  }
  TWinControl::WndProc(message);
}

}  // namespace qv
