// The grabber base: the copies of area and size that grabbing reads, the direct copy and
// the resize path, frame formats it refuses rather than overrun, and the client area's
// notifications.
#include "recording/engine/grabber.h"

#include <gtest/gtest.h>

#include "tests/native/recording/engine/pipeline_test_support.h"
#include "tests/support/error_of.h"

namespace qv {
namespace {

using test::ErrorOf;
using test::TFakeScreenGrabber;

struct TCounter : INotifierRecipient {
  int Count = 0;
  void ReceiveNotification(TObject*, TNotificationType) override { ++Count; }
};

TEST(TClientArea, NotifiesChangesOnlyAndAssignsOnlyItsOwnKind) {
  TClientArea area;
  TCounter counter;
  area.RegisterNotification(ntClientAreaChanged, counter.AsRecipient());
  area.SetBounds(100, 50, 800, 600);
  area.SetBounds(100, 50, 800, 600);
  area.SetWidth(800);
  EXPECT_EQ(counter.Count, 1);
  area.SetLeft(101);
  EXPECT_EQ(counter.Count, 2);
  EXPECT_EQ(area.AsRect().Right, 901);
  TOutputSize size;
  EXPECT_EQ(ErrorOf([&] { area.Assign(size); }), "TOutputSize is not TClientArea");
  area.DeleteNotification(ntClientAreaChanged, counter.AsRecipient());
}

TEST(TCustomScreenGrabber, CopiesDirectlyOrThroughTheResizer) {
  TFakeScreenGrabber grabber;
  TCounter forwarded;
  grabber.RegisterNotification(ntOutputSizeChanged, forwarded.AsRecipient());
  grabber.ClientArea().SetBounds(100, 50, 40, 30);
  grabber.OutputSize().SetSize(40, 30);
  EXPECT_EQ(forwarded.Count, 1);  // passed on to the recorder
  TFrameBitmap frame(40, 30, 32);
  ASSERT_EQ(grabber.Grab(&frame), &frame);
  // The screen at (100, 50) of the area's size, copied as it is.
  const auto pixel = [](const TFrameBitmap& b, int x, int y) {
    return reinterpret_cast<const uint32_t*>(b.ScanLine(y))[x];
  };
  EXPECT_EQ(pixel(frame, 0, 0), 0xFF102030u ^ ((100 * 7 + 50 * 13) % 2));
  EXPECT_EQ(pixel(frame, 39, 29), 0xFF102030u ^ ((139 * 7 + 79 * 13) % 2));

  // Half the size: through the buffer and a nearest-neighbour resize.
  grabber.SetFilterType(fNearest);
  grabber.OutputSize().SetSize(20, 15);
  TFrameBitmap half(20, 15, 32);
  ASSERT_EQ(grabber.Grab(&half), &half);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(pixel(half, x, y) | 1, 0xFF102031u);
  grabber.DeleteNotification(ntOutputSizeChanged, forwarded.AsRecipient());
}

// The resize writes four bytes a pixel: a frame of another depth must never reach it.
TEST(TCustomScreenGrabber, RefusesFramesItCannotFillAndConvertsTwentyFourBits) {
  struct TCase {
    int Bits;
    int OutWidth;
    bool Filled;
  } cases[] = {{32, 40, true}, {24, 40, true},  {24, 20, true}, {16, 20, false},
               {8, 20, false}, {16, 40, false}, {8, 40, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Bits << " bits, " << c.OutWidth << " wide");
    TFakeScreenGrabber grabber;
    grabber.ClientArea().SetBounds(0, 0, 40, 30);
    grabber.OutputSize().SetSize(c.OutWidth, c.OutWidth * 3 / 4);
    TFrameBitmap frame(c.OutWidth, c.OutWidth * 3 / 4, c.Bits);
    EXPECT_EQ(grabber.Grab(&frame) != nullptr, c.Filled);
    EXPECT_EQ(grabber.LastGrabError().empty(), c.Filled) << grabber.LastGrabError();
    if (c.Filled && c.Bits == 24) {
      EXPECT_EQ(frame.ScanLine(0)[2], 0x10);  // red of 0xFF102030
      EXPECT_EQ(frame.ScanLine(0)[1], 0x20);
    }
    // A frame of another size than the output is refused too.
    TFrameBitmap wrong(c.OutWidth + 1, 10, 32);
    EXPECT_EQ(grabber.Grab(&wrong), nullptr);
  }
}

}  // namespace
}  // namespace qv
