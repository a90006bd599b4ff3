// Picture in picture as the component's users would have it: a grabber draws another
// grabber's picture into its frames (as it is, stretched, alpha-blended), also in a
// recording; the chain to the master grabber, a grabber that goes, and the item's errors.
#include "recording/engine/grabber_overlay.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "recording/engine/gif_frame_encoder.h"
#include "recording/engine/screen_recorder.h"
#include "tests/native/recording/engine/engine_test_support.h"
#include "tests/native/recording/engine/pipeline_test_support.h"
#include "tests/support/error_of.h"
#include "tests/support/fake_clock_gen.h"

namespace qv {
namespace {

using test::ErrorOf;
using test::TFakeScreenGrabber;

constexpr uint32_t kScreen = 0xFF102030, kInner = 0xFFC08040;

// The fake screen's lowest bit follows the position; colours are compared without it.
uint32_t PixelAt(const TFrameBitmap& frame, int x, int y) {
  return reinterpret_cast<const uint32_t*>(frame.ScanLine(y))[x] & 0xFFFFFFFEu;
}

bool NearColor(uint32_t actual, uint32_t expected, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

uint32_t Blend(uint32_t over, uint32_t under, int alpha) {
  uint32_t result = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int o = (over >> shift) & 0xFF, u = (under >> shift) & 0xFF;
    result |= uint32_t((o * alpha + u * (255 - alpha)) / 255) << shift;
  }
  return result;
}

// A frame grabber of 40 x 30 and the grabber whose 10 x 5 picture goes into it.
struct TPictureInPicture {
  TPictureInPicture() {
    Frame.ClientArea().SetBounds(0, 0, 40, 30);
    Frame.OutputSize().SetSize(40, 30);
    Frame.Color = kScreen;
    Inner.ClientArea().SetBounds(300, 200, 10, 5);
    Inner.OutputSize().SetSize(10, 5);
    Inner.Color = kInner;
    Frame.Overlay().SetEnabled(true);
  }
  TGrabberOverlayItem& AddItem(int left, int top, int width, int height) {
    TGrabberOverlayItem& item = Frame.Overlay().Overlays().AddOverlay();
    item.SetLeft(left);
    item.SetTop(top);
    item.SetWidth(width);
    item.SetHeight(height);
    item.SetGrabber(&Inner);
    return item;
  }

  TFakeScreenGrabber Frame, Inner;
};

TEST(TGrabberOverlay, AnItemDrawsAnotherGrabbersPictureIntoTheFrame) {
  struct TCase {
    const char* Name;
    bool Stretch, AlphaBlend;
    TRect Covered;  // where the inner picture lands
  } cases[] = {
      {"as it is", false, false, {5, 4, 15, 9}},
      {"stretched", true, false, {5, 4, 25, 14}},
      {"alpha-blended", false, true, {5, 4, 25, 14}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPictureInPicture pip;
    TGrabberOverlayItem& item = pip.AddItem(5, 4, 20, 10);
    item.Stretch = c.Stretch;
    item.AlphaBlend = c.AlphaBlend;
    item.Alpha = 96;
    EXPECT_EQ(item.ParentGrabber(), &pip.Frame);
    TFrameBitmap frame(40, 30, 32);
    ASSERT_EQ(pip.Frame.Grab(&frame), &frame);
    EXPECT_TRUE(pip.Inner.LastGrabError().empty()) << pip.Inner.LastGrabError();
    const uint32_t inside = c.AlphaBlend ? Blend(kInner, kScreen, 96) : kInner;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool in = x >= c.Covered.Left && x < c.Covered.Right && y >= c.Covered.Top &&
                        y < c.Covered.Bottom;
        ASSERT_TRUE(NearColor(PixelAt(frame, x, y), in ? inside : kScreen, 2))
            << std::hex << PixelAt(frame, x, y) << " at " << std::dec << x << "," << y;
      }
    // Switched off, the frame is the screen alone.
    pip.Frame.Overlay().SetEnabled(false);
    TFrameBitmap plain(40, 30, 32);
    ASSERT_EQ(pip.Frame.Grab(&plain), &plain);
    EXPECT_EQ(PixelAt(plain, 10, 6), kScreen & 0xFFFFFFFEu);
  }
}

// Through a recorder: the frames it adds hold the item, also after the output size changed
// (the item is told through the master grabber), and every grabber of a chain of items
// finds the recorder's grabber as its master.
TEST(TGrabberOverlay, ARecordingsFramesHoldTheItemsAtAnyDepth) {
  test::TDeadlockGuard guard;
  TPictureInPicture pip;
  TGrabberOverlayItem& item = pip.AddItem(2, 2, 20, 10);
  item.Stretch = true;
  TFakeScreenGrabber deeper;
  deeper.ClientArea().SetBounds(0, 0, 4, 4);
  deeper.OutputSize().SetSize(4, 4);
  deeper.Color = 0xFF00FF00;
  pip.Inner.Overlay().SetEnabled(true);
  TGrabberOverlayItem& deep = pip.Inner.Overlay().Overlays().AddOverlay();
  deep.SetLeft(30);
  deep.SetTop(20);
  deep.SetGrabber(&deeper);

  test::TFakeClocks clocks;
  TGIFEncoder encoder;
  encoder.SetEncoderStartTime(estSignal);  // the frames stay until they are looked at
  TOptimizer optimizer;
  optimizer.SetEncoder(&encoder);
  TScreenRecorder recorder;
  recorder.ClockFactory = [&clocks] { return clocks.Make(); };
  recorder.SetGrabber(&pip.Frame);
  recorder.SetOptimizer(&optimizer);
  recorder.SetFramePerSecond(20);
  recorder.UseFPSCalculation = false;
  recorder.FrameOutputParameters().SaveKind = fskToMemory;
  EXPECT_EQ(pip.Frame.GetMasterGrabber(), &pip.Frame);
  EXPECT_EQ(pip.Inner.GetMasterGrabber(), &pip.Frame);
  EXPECT_EQ(deeper.GetMasterGrabber(), &pip.Frame);
  EXPECT_EQ(item.GetMasterGrabber(), &pip.Frame);

  recorder.CaptureScreenInfinite();
  const auto tick = [&clocks] { ASSERT_TRUE(clocks.Find(20) && clocks.Find(20)->Tick()); };
  const uint32_t screens[] = {kScreen, 0xFF403020};  // no frame is a repeat, none dropped
  for (uint32_t screen : screens) {
    pip.Frame.Color = screen;
    tick();
  }
  std::vector<PFrameStream>& frames = recorder.Frames().LockList();
  ASSERT_EQ(frames.size(), 2u);
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_TRUE(frames[i]->FrameBitmap);
    const TFrameBitmap& bitmap = *frames[i]->FrameBitmap;
    EXPECT_EQ(PixelAt(bitmap, 1, 1), screens[i] & 0xFFFFFFFEu);
    EXPECT_EQ(PixelAt(bitmap, 10, 6), kInner & 0xFFFFFFFEu);
    EXPECT_EQ(PixelAt(bitmap, 21, 11), kInner & 0xFFFFFFFEu);
    EXPECT_EQ(PixelAt(bitmap, 22, 12), screens[i] & 0xFFFFFFFEu);
    // The deeper grabber's picture, at its place in the frame.
    EXPECT_EQ(PixelAt(bitmap, 31, 21), 0xFF00FF00u & 0xFFFFFFFEu);
  }
  recorder.Frames().UnLockList();
  recorder.StopCapture();
  EXPECT_EQ(optimizer.DroppedFramesCount(), 0);
  recorder.SetGrabber(nullptr);
  EXPECT_EQ(pip.Frame.GetMasterGrabber(), nullptr);
  EXPECT_EQ(deeper.GetMasterGrabber(), nullptr);
}

TEST(TGrabberOverlay, AGrabberThatGoesLeavesItsItemsWithoutAGrabber) {
  TPictureInPicture pip;
  auto gone = std::make_unique<TFakeScreenGrabber>();
  gone->ClientArea().SetBounds(0, 0, 8, 8);
  gone->OutputSize().SetSize(8, 8);
  TGrabberOverlayItem& first = pip.AddItem(1, 1, 8, 8);
  TGrabberOverlayItem& second = pip.Frame.Overlay().Overlays().AddOverlay();
  first.SetGrabber(gone.get());
  second.SetGrabber(gone.get());
  EXPECT_EQ(gone->SimpleRelationObject(), &second);
  gone.reset();
  EXPECT_EQ(first.Grabber(), nullptr);
  EXPECT_EQ(second.Grabber(), nullptr);
  TFrameBitmap frame(40, 30, 32);
  EXPECT_EQ(pip.Frame.Grab(&frame), &frame);
  // And an item that goes leaves its grabber unbound.
  first.SetGrabber(&pip.Inner);
  EXPECT_EQ(pip.Inner.SimpleRelationObject(), &first);
  pip.Frame.Overlay().Overlays().Delete(0);
  EXPECT_EQ(pip.Inner.SimpleRelationObject(), nullptr);
  EXPECT_EQ(pip.Frame.Overlay().Overlays().Count(), 1);
}

TEST(TGrabberOverlay, TheItemsErrors) {
  struct TAlien : TObject {};
  struct TStranger : ISimpleRelationObject {
    std::string RelationClassName() const override { return "TStranger"; }
  };
  TPictureInPicture pip;
  TGrabberOverlays& items = pip.Frame.Overlay().Overlays();
  TGrabberOverlayItem& item = items.AddOverlay();
  EXPECT_EQ(ErrorOf([&] { item.SetGrabber(&pip.Frame); }),
            "Seçilen Grabber nesnesi owner Grabber olamaz!");
  EXPECT_EQ(item.Grabber(), nullptr);
  EXPECT_EQ(ErrorOf([&] { items.Add(std::make_unique<TAlien>()); }),
            "Item is not Owner: TCustomGrabber");
  EXPECT_EQ(items.Count(), 1);
  EXPECT_EQ(ErrorOf([&] { item.Assign(TAlien{}); }), "Source is not TGrabberOverlayItem");
  EXPECT_EQ(ErrorOf([&] { item.UpdateResizer(); }), "FGrabber not assigned");
  item.SetGrabber(&pip.Inner);  // the frame grabber belongs to no recorder yet
  EXPECT_EQ(ErrorOf([&] { item.UpdateResizer(); }), "Assertion failure");
  TStranger stranger;
  pip.Frame.SetSimpleRelationObject(&stranger);
  EXPECT_EQ(ErrorOf([&] { (void)pip.Inner.GetMasterGrabber(); }),
            "TStranger is not supported IQueryMasterGrabber interface");
  pip.Frame.SetSimpleRelationObject(nullptr);
  // Outside the frame it cannot be placed.
  item.SetLeft(50);
  item.SetWidth(10);
  item.SetHeight(10);
  item.Stretch = true;
  EXPECT_EQ(ErrorOf([&] { item.PrepareResizer({40, 30}); }), "IPPI cannot initialization");
  TFrameBitmap frame(40, 30, 32);
  EXPECT_EQ(pip.Frame.Grab(&frame), &frame) << "an item that fails leaves the frame";
  EXPECT_EQ(pip.Inner.LastGrabError(), "IPPI cannot initialization");
  // Items that draw each other in a ring end the ring instead of the program.
  item.SetLeft(0);
  TGrabberOverlayItem& back = pip.Inner.Overlay().Overlays().AddOverlay();
  back.SetWidth(4);
  back.SetHeight(4);
  back.SetGrabber(&pip.Frame);
  pip.Inner.Overlay().SetEnabled(true);
  EXPECT_EQ(pip.Frame.Grab(&frame), &frame);
  EXPECT_EQ(pip.Frame.LastGrabError(), "Overlay items draw each other");
  back.SetGrabber(nullptr);
  // Assign copies the place, the stretch and the grabber.
  TGrabberOverlayItem& copy = items.AddOverlay();
  copy.Assign(item);
  EXPECT_EQ(copy.AsRect(), item.AsRect());
  EXPECT_TRUE(copy.Stretch);
  EXPECT_EQ(copy.Grabber(), &pip.Inner);
  EXPECT_EQ(copy.FilterType(), fNearest);
}

}  // namespace
}  // namespace qv
