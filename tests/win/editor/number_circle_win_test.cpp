#include "editor/number_circle_win.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/editor_test_support_win.h"

namespace qv::test {
namespace {

constexpr uint32_t kYellow = 0xFFFF00;

class NumberCircle : public TOverlayTest {
 protected:
  // As the overlay makes one: the tool box's two colours, a red 2-pixel outline.
  TNumberCircle* Circle(int left, int top, int number) {
    auto* circle = Make<TNumberCircle>(0xFFFF0000, 2);
    circle->SetColorFirstDraw(0xFFFFFF00);
    circle->SetColorSecondDraw(0xFF0000FF);
    circle->SetNumberValue(number);
    circle->SetBounds(left, top, circle->Width(), circle->Height());
    return circle;
  }
  // The middle of the digits' pixels (white, or their black outline) in the square
  // inscribed in the circle of `b`; nothing when there are none.
  static std::optional<TPoint> DigitsCentre(const TFlat& flat, TRect b) {
    const int cx = b.Left + b.Width() / 2, cy = b.Top + b.Height() / 2, half = b.Width() / 3;
    int left = cx + half, right = cx - half, top = cy + half, bottom = cy - half, count = 0;
    for (int y = cy - half; y < cy + half; ++y)
      for (int x = cx - half; x < cx + half; ++x) {
        const uint32_t c = flat.At(x, y);
        if (!Near(c, kWhite, 25) && !Near(c, 0x000000, 60)) continue;
        ++count;
        left = std::min(left, x);
        right = std::max(right, x + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
      }
    if (count < 20) return std::nullopt;
    return TPoint{(left + right) / 2, (top + bottom) / 2};
  }
};

TEST_F(NumberCircle, OneAndTenAreCentredOverTheGradientInsideTheRedOutline) {
  auto* one = Circle(40, 40, 1);
  auto* ten = Circle(200, 40, 10);
  ASSERT_EQ(one->BoundsRect(), TRect::Bounds(40, 40, 57, 57));
  const TFlat flat = Flatten();
  Keep(flat, "number_circles");
  for (TNumberCircle* circle : {one, ten}) {
    const TRect b = circle->BoundsRect();
    const std::optional<TPoint> centre = DigitsCentre(flat, b);
    ASSERT_TRUE(centre) << circle->NumberValue();
    EXPECT_NEAR(centre->X, b.Left + 28, 2) << circle->NumberValue();
    EXPECT_NEAR(centre->Y, b.Top + 28, 2) << circle->NumberValue();
    EXPECT_PIXEL_NEAR(flat.At(b.Left + 28, b.Top + 5), kYellow, 60) << "gradient, top";
    EXPECT_PIXEL_NEAR(flat.At(b.Left + 28, b.Top + 52), kBlue, 60) << "gradient, bottom";
    EXPECT_PIXEL_NEAR(flat.At(b.Left + 1, b.Top + 28), kRed, 70) << "outline";
    EXPECT_PIXEL_NEAR(flat.At(b.Left + 2, b.Top + 2), kWhite, 10) << "outside the circle";
  }
}

TEST_F(NumberCircle, ResizingKeepsItSquareAndAtLeast24) {
  auto* circle = Circle(40, 40, 3);
  circle->SetBounds(40, 40, 30, 80);
  EXPECT_EQ(circle->BoundsRect(), TRect::Bounds(40, 40, 30, 30));
  circle->SetBounds(40, 40, 10, 10);
  EXPECT_EQ(circle->BoundsRect(), TRect::Bounds(40, 40, 24, 24));
  circle->SetBounds(40, 40, 120, 100);
  const TFlat flat = Flatten();
  // The gradient spans the new size: blue at the bottom of the 100 x 100 circle.
  EXPECT_PIXEL_NEAR(flat.At(40 + 50, 40 + 95), kBlue, 60);
  EXPECT_PIXEL_NEAR(flat.At(40 + 50, 40 + 102), kWhite, 10);
}

}  // namespace
}  // namespace qv::test
