/*
 * Checks how TPointerRouter picks the control that gets mouse input, with plain structs as the
 * controls. The first press captures its control, and the capture lasts until the last button is
 * up. A null target stands for the host, outside any control.
 */
#include "platform/ui/pointer_router.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

struct TTarget {
  const char* Name;
};
TTarget A{"A"}, B{"B"};

std::string Name(TTarget* t) {
  return t ? t->Name : "host";
}

TEST(PointerRouter, HoverChangesGiveLeaveBeforeEnter) {
  TPointerRouter<TTarget> r;
  const struct {
    TTarget* under;
    bool changed;
    const char* left;
    const char* entered;
  } steps[] = {
      {&A, true, "host", "A"},      {&A, false, "host", "host"},      {&B, true, "A", "B"},
      {nullptr, true, "B", "host"}, {nullptr, false, "host", "host"},
  };
  for (const auto& s : steps) {
    const auto c = r.MoveOver(s.under);
    EXPECT_EQ(c.Changed, s.changed);
    // In the rows without a change the two names are only fillers and are not compared.
    if (c.Changed) {
      EXPECT_EQ(Name(c.Left), s.left);
      EXPECT_EQ(Name(c.Entered), s.entered);
    }
  }
}

TEST(PointerRouter, APressedControlKeepsThePointerAndClicksOnlyWhenReleasedOverIt) {
  TPointerRouter<TTarget> r;
  EXPECT_EQ(r.Press(TMouseButton::mbLeft, &A), &A);
  EXPECT_EQ(r.Captured(), &A);
  // The pointer is over B by now, and the last argument says that it is not over the captured A.
  auto up = r.Release(TMouseButton::mbLeft, &B, /*overCaptured=*/false);
  EXPECT_EQ(up.Target, &A);  // the release goes to the pressed control
  EXPECT_FALSE(up.Click);
  EXPECT_TRUE(up.CaptureEnds);

  r.Press(TMouseButton::mbLeft, &A);
  up = r.Release(TMouseButton::mbLeft, &A, true);
  EXPECT_TRUE(up.Click);
  EXPECT_EQ(r.Captured(), nullptr);
}

TEST(PointerRouter, OnlyTheLeftButtonClicksAndTheLastButtonUpEndsTheCapture) {
  TPointerRouter<TTarget> r;
  r.Press(TMouseButton::mbRight, &A);
  // The capture began with the right button on A, so this press over B goes to A too, and its
  // release over A is a click on A.
  EXPECT_EQ(r.Press(TMouseButton::mbLeft, &B), &A);  // the first press decides
  auto up = r.Release(TMouseButton::mbRight, &A, true);
  EXPECT_FALSE(up.Click);
  // The left button is still down.
  EXPECT_FALSE(up.CaptureEnds);
  up = r.Release(TMouseButton::mbLeft, &A, true);
  EXPECT_TRUE(up.Click);
  EXPECT_TRUE(up.CaptureEnds);
}

TEST(PointerRouter, AReleaseWithoutPressAndAForgottenControlGiveNoClick) {
  TPointerRouter<TTarget> r;
  // With nothing captured the release goes to the control passed in, but it is no click.
  auto up = r.Release(TMouseButton::mbLeft, &A, true);
  EXPECT_EQ(up.Target, &A);
  EXPECT_FALSE(up.Click);

  r.MoveOver(&A);
  r.Press(TMouseButton::mbLeft, &A);
  r.Forget(&A);
  EXPECT_EQ(r.Hovered(), nullptr);
  EXPECT_EQ(r.Captured(), nullptr);
  // The window keeps the pointer to the release, which goes to nobody.
  EXPECT_TRUE(r.Capturing());
  EXPECT_TRUE(r.Orphaned());
  // A new press does not hand the capture to B, and letting this button go ends nothing while the
  // left one is still down.
  r.Press(TMouseButton::mbRight, &B);
  EXPECT_EQ(r.Captured(), nullptr);
  EXPECT_FALSE(r.Release(TMouseButton::mbRight, &B, true).CaptureEnds);
  // A is passed as the control under the pointer and still gets nothing, as the press this release
  // belongs to was forgotten.
  up = r.Release(TMouseButton::mbLeft, &A, true);
  EXPECT_FALSE(up.Click);
  EXPECT_TRUE(up.ToNobody);
  EXPECT_TRUE(up.CaptureEnds);
  EXPECT_FALSE(r.Capturing());
  EXPECT_FALSE(r.Orphaned());

  r.Press(TMouseButton::mbLeft, &B);
  // Losing the capture also drops the press, so the release over B is no click.
  r.CaptureLost();
  EXPECT_FALSE(r.Release(TMouseButton::mbLeft, &B, true).Click);
}

}  // namespace
}  // namespace qv
