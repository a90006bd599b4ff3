// The image model: defaults, frames and bounds, extensions, progress and warnings, copies.
#include "recording/gif/gif_image.h"

#include <gtest/gtest.h>

#include "tests/native/recording/gif/gif_test_support.h"
#include "tests/support/error_of.h"

namespace qv {
namespace {

using test::Bytes;

// Fixture whose image records each warning it raises, so a test can check both the text and which
// object sent it. The list is not emptied between steps, so it holds all warnings since the test
// began.
class GIFImageTest : public ::testing::Test {
 protected:
  GIFImageTest() {
    Image.OnWarning = [this](TGIFPersistent* sender, TGIFSeverity, const std::string& message) {
      Warnings.emplace_back(sender, message);
    };
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (const auto& w : Warnings) m.push_back(w.second);
    return m;
  }

  TGIFImage Image;
  std::vector<std::pair<TGIFPersistent*, std::string>> Warnings;
};

const auto ErrorOf = &test::ErrorOf<GIFException>;

TEST_F(GIFImageTest, Defaults) {
  EXPECT_TRUE(Image.Empty());
  EXPECT_EQ(Image.Version(), gvUnknown);
  EXPECT_EQ(Image.Width(), 0);
  EXPECT_EQ(Image.Height(), 0);
  EXPECT_EQ(Image.DrawOptions(), (TGIFDrawOptions{goAsync, goTransparent, goAnimate, goLoop,
                                                  goClearOnLoop, goDither, goAutoDither}));
  EXPECT_EQ(Image.ForceFrame(), -1);
  EXPECT_EQ(Image.ColorReduction(), rmNetscape);
  EXPECT_EQ(Image.ReductionBits(), 8);
  EXPECT_EQ(Image.DitherMode(), dmNearest);
  EXPECT_EQ(Image.Compression(), gcLZW);
  EXPECT_EQ(Image.AnimationSpeed(), 100);
  EXPECT_TRUE(Image.Animate());
  EXPECT_EQ(Image.DrawBackgroundColor(), 0x1FFFFFFFu);  // clNone
  EXPECT_FALSE(Image.IsTransparent());
}

// Two policies for a value out of range: the speed is clamped to 0..1000 without an error, while
// the reduction bits throw and keep their old value.
TEST_F(GIFImageTest, SettersKeepTheirRanges) {
  Image.SetAnimationSpeed(5000);
  EXPECT_EQ(Image.AnimationSpeed(), 1000);
  Image.SetAnimationSpeed(-3);
  EXPECT_EQ(Image.AnimationSpeed(), 0);
  EXPECT_EQ(ErrorOf([&] { Image.SetReductionBits(2); }), "Invalid Bits Per Pixel value");
  EXPECT_EQ(Image.ReductionBits(), 8);
  Image.SetReductionBits(3);
  EXPECT_EQ(Image.ReductionBits(), 3);
  Image.SetAnimate(false);
  EXPECT_FALSE(Image.DrawOptions().Contains(goAnimate));
  Image.SetAnimate(true);
  EXPECT_TRUE(Image.Animate());
}

TEST_F(GIFImageTest, TheScreenGrowsWithItsFrames_WarningOnlyWhenItHadASize) {
  // The screen is still 0 x 0, so it takes the first frame's size silently.
  test::AddFrame(Image, 100, 50, 2, {});
  EXPECT_EQ(Image.Width(), 100);
  EXPECT_EQ(Image.Height(), 50);
  EXPECT_TRUE(Warnings.empty());

  // Now the screen has a width of 100, so a frame of 120 draws two warnings, sent by the frame,
  // yet the screen still grows to 120.
  TGIFSubImage* wider = test::AddFrame(Image, 120, 50, 2, {});
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Image width too small for contained frames",
                                                  "Image exceeds Logical Screen size"}));
  EXPECT_EQ(Warnings[0].first, wider);
  EXPECT_EQ(Image.Width(), 120);
  // Asking for a screen smaller than its frames is an error, not a warning, and the size stays: 90
  // is below 120 and 49 below 50.
  EXPECT_EQ(ErrorOf([&] { Image.SetWidth(90); }), "Image width too small for contained frames");
  EXPECT_EQ(ErrorOf([&] { Image.SetHeight(49); }), "Image height too small for contained frames");
  EXPECT_EQ(Image.Width(), 120);
}

TEST_F(GIFImageTest, ANewSizeGivesAFreshZeroedPixelArray) {
  TGIFSubImage* frame = test::AddFrame(Image, 4, 2, 2, Bytes(8, 1));
  frame->SetLeft(3);  // position only: the pixels stay
  EXPECT_EQ(frame->Data()[7], 1);
  frame->SetWidth(5);
  EXPECT_EQ(frame->DataSize(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(frame->Data()[i], 0);
  EXPECT_EQ(Image.Width(), 8);  // 3 + 5
}

TEST_F(GIFImageTest, BoundsRectWrittenBackIsUnchanged) {
  TGIFSubImage* frame = test::AddFrame(Image, 100, 50, 2, {}, 10, 20);
  // Right and Bottom are exclusive: 10 + 100 = 110 and 20 + 50 = 70. Were they the last pixel
  // instead, writing the rectangle back could change the size by one.
  const TGIFRect r = frame->BoundsRect();
  EXPECT_EQ(r, (TGIFRect{10, 20, 110, 70}));
  frame->SetBoundsRect(r);
  EXPECT_EQ(frame->BoundsRect(), r);
  EXPECT_EQ(frame->Width(), 100);
  EXPECT_EQ(frame->ClientRect(), (TGIFRect{0, 0, 100, 50}));
  frame->SetBoundsRect(TGIFRect{1, 2, 4, 6});
  EXPECT_EQ(frame->Width(), 3);
  EXPECT_EQ(frame->Height(), 4);
}

TEST_F(GIFImageTest, BoundsOutsideWhatTheFileCanHoldAreRefused) {
  TGIFSubImage* frame = test::AddFrame(Image, 10, 10, 2, {});
  const TGIFRect before = frame->BoundsRect();
  // The last entry is refused for its area alone: both sides fit in 16 bits, but 16385 x 16384 is
  // 268451840 pixels.
  const TGIFRect refused[] = {
      {65000, 0, 65536, 1},  // right edge past 65535: the screen could not hold it
      {0, 65535, 1, 65536}, {-1, 0, 5, 5}, {5, 5, 4, 4},  // negative size
      {0, 0, 16385, 16384},                               // more pixels than any frame may have
  };
  for (const TGIFRect& r : refused) {
    EXPECT_EQ(ErrorOf([&] { frame->SetBoundsRect(r); }), "Invalid image dimensions");
    EXPECT_EQ(frame->BoundsRect(), before);
  }
  frame->SetBoundsRect(TGIFRect{65534, 0, 65535, 1});
  EXPECT_EQ(Image.Width(), 65535);
}

TEST_F(GIFImageTest, DescriptorsFromOutsideAreBoundedToo) {
  TGIFSubImage* frame = test::AddFrame(Image, 10, 10, 2, {});
  // Writing to the descriptor bypasses the checks of SetBoundsRect, so AllocateData has to check
  // the size itself; 65535 x 65535 would be over four thousand million pixels.
  frame->ImageDescriptor().Width = 65535;
  frame->ImageDescriptor().Height = 65535;
  EXPECT_EQ(ErrorOf([&] { frame->AllocateData(); }), "Invalid image dimensions");
  EXPECT_EQ(frame->Data(), nullptr);
  // The size is now allowed, but the right edge is 2 + 65535 = 65537, past what the screen can
  // hold. FitScreenToFrames checks positions as well as sizes.
  frame->ImageDescriptor().Height = 1;
  frame->ImageDescriptor().Left = 2;
  EXPECT_EQ(ErrorOf([&] { Image.FitScreenToFrames(); }), "Invalid image dimensions");
  frame->ImageDescriptor().Left = 0;
  Image.FitScreenToFrames();
  EXPECT_EQ(Image.Width(), 65535);
  EXPECT_TRUE(Warnings.empty());
}

TEST_F(GIFImageTest, PixelAccessIsChecked) {
  TGIFSubImage* frame = test::AddFrame(Image, 3, 2, 2, Bytes{0, 1, 0, 1, 1, 1});
  EXPECT_EQ(frame->Pixels(1, 0), 1);
  frame->SetPixels(2, 1, 0);
  EXPECT_EQ(frame->Scanline(1)[2], 0);
  EXPECT_EQ(ErrorOf([&] { frame->Pixels(3, 0); }), "Invalid pixel coordinates");
  EXPECT_EQ(ErrorOf([&] { frame->Scanline(-1); }), "Invalid pixel coordinates");
  EXPECT_EQ(ErrorOf([&] { frame->SetPixels(0, 0, 2); }), "Invalid color index");

  // Row 0 is inside the height of 3, but with no width there are no pixels to point at, so the
  // error differs from the one for a bad coordinate.
  TGIFSubImage thin(&Image);
  thin.ImageDescriptor().Height = 3;
  EXPECT_EQ(ErrorOf([&] { thin.Scanline(0); }), "Image is empty");
}

TEST_F(GIFImageTest, ClearKeepsThePosition) {
  TGIFSubImage* frame = test::AddFrame(Image, 3, 2, 2, Bytes(6, 1), 4, 5);
  frame->Extensions().Add(std::make_unique<TGIFCommentExtension>(frame));
  // Pixels, extensions and colour map go, while Left and Top stay. With the comment extension gone
  // nothing needs 89a any more, so the version reads 87a.
  frame->Clear();
  EXPECT_TRUE(frame->Empty());
  EXPECT_EQ(frame->Extensions().Count(), 0);
  EXPECT_EQ(frame->ColorMap().Count(), 0);
  EXPECT_EQ(frame->Left(), 4);
  EXPECT_EQ(frame->Top(), 5);
  EXPECT_EQ(frame->Version(), gv87a);
}

TEST_F(GIFImageTest, TheGraphicControlExtensionCarriesTheFramesTransparency) {
  TGIFSubImage* frame = test::AddFrame(Image, 2, 1, 2, Bytes{0, 1});
  // An extension registers with its frame when it is constructed, before it is in the list. The
  // first one registered is the one the frame reports; the second does not replace it.
  auto first = std::make_unique<TGIFGraphicControlExtension>(frame);
  auto second = std::make_unique<TGIFGraphicControlExtension>(frame);
  EXPECT_EQ(frame->GraphicControlExtension(), first.get());
  first->SetTransparent(true);
  EXPECT_TRUE(frame->Transparent());
  EXPECT_TRUE(Image.IsTransparent());

  first->SetTransparentColorIndex(5);  // beyond the 2-colour map
  EXPECT_EQ(first->TransparentColorIndex(), 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Invalid color index"});
  first->SetTransparentColor(0x00FF00);  // not in the map: added
  EXPECT_EQ(first->TransparentColorIndex(), 2);
  EXPECT_EQ(frame->ColorMap().Count(), 3);
  EXPECT_EQ(first->TransparentColor(), 0x00FF00u);

  frame->Extensions().Add(std::move(first));
  frame->Extensions().Add(std::move(second));
  EXPECT_EQ(frame->Version(), gv89a);
  // Deleting the registered extension unregisters it. The second is still in the list but does not
  // move up, so the frame has no graphic control and is no longer transparent.
  frame->Extensions().Delete(0);
  EXPECT_FALSE(frame->Transparent());
  EXPECT_EQ(frame->GraphicControlExtension(), nullptr);
}

TEST_F(GIFImageTest, ApplicationIdentifiersArePaddedWithBlanks) {
  TGIFSubImage* frame = test::AddFrame(Image, 1, 1, 2, {});
  TGIFAppExtNSLoop loop(frame);
  EXPECT_EQ(loop.Identifier(), "NETSCAPE");
  EXPECT_EQ(loop.Authentication(), "2.0");
  // The identifier field is eight characters and the authentication three: ABC gets five blanks,
  // and TOOLONG is cut to TOO. Setting one leaves the other alone.
  loop.SetIdentifier("ABC");
  EXPECT_EQ(loop.Identifier(), "ABC     ");
  EXPECT_EQ(loop.Authentication(), "2.0");
  loop.SetAuthentication("TOOLONG");
  EXPECT_EQ(loop.Authentication(), "TOO");
}

TEST_F(GIFImageTest, BackgroundIndexIsCheckedAgainstTheGlobalMap) {
  Image.SetBackgroundColorIndex(9);  // an empty map accepts anything
  EXPECT_EQ(Image.BackgroundColorIndex(), 9);
  // The map is still empty, so the colour is added as entry 0 and the index moves from 9 to 0.
  Image.SetBackgroundColor(0x123456);
  EXPECT_EQ(Image.BackgroundColorIndex(), 0);
  EXPECT_EQ(Image.BackgroundColor(), 0x123456u);
  // With one colour in the map, 1 is out of range: the index is 0 afterwards, and the warning
  // comes from the header, not the image.
  Image.SetBackgroundColorIndex(1);
  EXPECT_EQ(Image.BackgroundColorIndex(), 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Invalid color index"});
  EXPECT_EQ(Warnings[0].first, &Image.Header());
}

TEST_F(GIFImageTest, OnlyFramesMadeForThisImageAreAdded) {
  TGIFImage other;
  // A frame belongs to the image given to its constructor; Add refuses one made for another image
  // instead of moving it over.
  EXPECT_EQ(ErrorOf([&] { Image.Add(std::make_unique<TGIFSubImage>(&other)); }),
            "Object type not supported for operation");
  int changes = 0;
  Image.OnChange = [&](TGIFPersistent* sender) {
    EXPECT_EQ(sender, &Image);
    ++changes;
  };
  EXPECT_EQ(Image.Add(std::make_unique<TGIFSubImage>(&Image)), 0);
  EXPECT_EQ(changes, 1);
}

struct ProgressEvent {
  TGIFPersistent* Sender;
  TProgressStage Stage;
  int Percent;
  bool Redraw;
  std::string Msg;
  friend bool operator==(const ProgressEvent&, const ProgressEvent&) = default;
};

TEST_F(GIFImageTest, SavingReportsProgressPerFrame) {
  std::vector<ProgressEvent> events;
  Image.OnProgress = [&](TGIFPersistent* sender, TProgressStage stage, int percent, bool redraw,
                         const TGIFRect& r, const std::string& msg) {
    EXPECT_EQ(r, TGIFRect{});
    events.push_back({sender, stage, percent, redraw, msg});
  };
  for (int i = 0; i < 3; ++i) test::AddFrame(Image, 1, 1, 2, Bytes{0});
  test::SaveBytes(Image);
  // The image reports the start and the end, its frame list each step between. The percentages are
  // rounded: 1/3 gives 33, 2/3 gives 67.
  TGIFPersistent* list = &Image.Images();
  const std::vector<ProgressEvent> expected = {{&Image, psStarting, 0, false, "Saving..."},
                                               {list, psRunning, 33, false, "Saving..."},
                                               {list, psRunning, 67, false, "Saving..."},
                                               {list, psRunning, 100, false, "Saving..."},
                                               {&Image, psEnding, 100, true, "Saving..."}};
  EXPECT_EQ(events, expected);

  events.clear();
  // Index 7 is outside the two-colour map, so frame 1 cannot be encoded. The end is still reported
  // when the save throws, but at 0 percent instead of 100, with one step before it.
  Image.Images().GetImage(1)->Data()[0] = 7;
  EXPECT_THROW(test::SaveBytes(Image), GIFException);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events.back(), (ProgressEvent{&Image, psEnding, 0, true, "Saving..."}));
}

// Frames compressed on helper threads ahead of the writing: the serial bytes, also what a
// frame that cannot be encoded leaves in the stream, and interlaced frames written plain.
TEST_F(GIFImageTest, ASaveOnSeveralThreadsWritesTheSerialBytes) {
  const int frames = 9, w = 400, h = 320;
  // 9 x 400 x 320 = 1152000 pixels. Below the threshold the helper threads would not be tested,
  // and the comparison would prove nothing.
  ASSERT_GT(int64_t{frames} * w * h, TGIFImageList::ParallelSavePixels);
  for (int i = 0; i < frames; ++i) {
    Bytes pixels(static_cast<size_t>(w) * h);
    // The factor i + 3 gives each frame its own pattern, so frames written in the wrong order
    // would change the bytes. The remainder keeps the indices at 0..199, inside the 200 colours.
    for (size_t p = 0; p < pixels.size(); ++p)
      pixels[p] = static_cast<uint8_t>((p * (i + 3) / 7 + p / w) % 200);
    test::AddFrame(Image, w, h, 200, pixels);
  }
  // Returns the bytes written together with the error text, so a failed save can be compared by
  // what it left in the stream.
  const auto save = [&](int concurrency) {
    Image.Images().Concurrency = concurrency;
    Image.Images().GetImage(2)->SetInterlaced(true);
    TMemoryByteStream stream;
    std::string error;
    try {
      Image.SaveToStream(stream);
    } catch (const GIFException& e) {
      error = e.what();
    }
    return std::make_pair(stream.TakeBytes(), error);
  };
  const auto serial = save(1);
  EXPECT_EQ(serial.second, "");
  EXPECT_TRUE(save(4) == serial);
  Image.Images().GetImage(6)->Data()[w * 100 + 5] = 250;  // beyond the frame's 200 colours
  const auto failed = save(1);
  EXPECT_NE(failed.second, "");
  // Frames after the bad one may be compressed already when it fails, but none of their bytes may
  // reach the stream.
  EXPECT_TRUE(save(3) == failed);
}

TEST_F(GIFImageTest, BitmapShowsTheFirstFrame_KeptUntilAFrameIsAddedOrTheSizeChanges) {
  EXPECT_EQ(Image.Bitmap(), nullptr);
  const std::vector<TGIFColor> map = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}};
  Image.GlobalColorMap().ImportColorMap(map.data(), 3);
  // No map of its own (0 colours), so its indices refer to the global map. It starts at (1, 1), so
  // bitmap pixel (1, 1) shows index 0 and (2, 1) index 1.
  TGIFSubImage* first = test::AddFrame(Image, 2, 1, 0, Bytes{0, 1}, 1, 1);
  Image.SetWidth(4);
  Image.SetHeight(2);
  const auto rgb = [](uint32_t p) {
    return TGIFColor{static_cast<uint8_t>(PixelRed(p)), static_cast<uint8_t>(PixelGreen(p)),
                     static_cast<uint8_t>(PixelBlue(p))};
  };
  const TPixelSurface* bitmap = Image.Bitmap();
  ASSERT_NE(bitmap, nullptr);
  ASSERT_EQ(bitmap->Width(), 4);
  ASSERT_EQ(bitmap->Height(), 2);
  EXPECT_EQ(rgb(bitmap->At(1, 1)), map[0]);
  EXPECT_EQ(rgb(bitmap->At(2, 1)), map[1]);
  EXPECT_EQ(rgb(bitmap->At(0, 0)), (TGIFColor{255, 255, 255}));  // no frame there

  first->Data()[0] = 2;  // made once: the kept picture stays
  EXPECT_EQ(Image.Bitmap(), bitmap);
  EXPECT_EQ(rgb(Image.Bitmap()->At(1, 1)), map[0]);
  test::AddFrame(Image, 1, 1, 0, Bytes{1});
  EXPECT_FALSE(Image.HasBitmap());
  // The bitmap is made again here and picks up the earlier edit, index 2 in the first frame. The
  // added frame covers (0, 0) alone.
  EXPECT_EQ(rgb(Image.Bitmap()->At(1, 1)), map[2]);
  Image.SetWidth(5);
  EXPECT_FALSE(Image.HasBitmap());
  EXPECT_EQ(Image.Bitmap()->Width(), 5);
  Image.SetHeight(3);
  EXPECT_FALSE(Image.HasBitmap());
  EXPECT_EQ(Image.Bitmap()->Height(), 3);
  Image.Clear();
  EXPECT_EQ(Image.Bitmap(), nullptr);
}

TEST_F(GIFImageTest, AssignCopiesTheImage_ThenLeavesItsOwnHandlersUnset) {
  TGIFImage source;
  const std::vector<TGIFColor> map = test::Ramp(4);
  source.GlobalColorMap().ImportColorMap(map.data(), 4);
  source.SetAspectRatio(7);
  source.SetColorReduction(rmQuantize);
  source.SetForceFrame(1);
  source.SetThreadPriority(tpLowest);
  TGIFSubImage* a = test::AddFrame(source, 3, 1, 2, Bytes{0, 1, 1});
  auto gce = std::make_unique<TGIFGraphicControlExtension>(a);
  gce->SetTransparent(true);
  gce->SetDelay(12);
  a->Extensions().Add(std::move(gce));
  test::AddFrame(source, 2, 2, 0, Bytes{3, 2, 1, 0}, 5, 0);
  std::vector<std::string> sourceProgress;
  source.OnProgress = [&](TGIFPersistent*, TProgressStage, int percent, bool, const TGIFRect&,
                          const std::string& msg) {
    sourceProgress.push_back(msg + std::to_string(percent));
  };

  Image.SetCompression(gcRLE);  // kept by the copy
  Image.Assign(&source);
  // The copy reports through the source's handler: the start at 0, then 50 and 100 for the two
  // frames, then the end at 100.
  EXPECT_EQ(sourceProgress, (std::vector<std::string>{"Copying...0", "Copying...50",
                                                      "Copying...100", "Copying...100"}));
  EXPECT_FALSE(Image.OnProgress);
  EXPECT_FALSE(Image.OnWarning);
  EXPECT_EQ(Image.Compression(), gcRLE);
  EXPECT_EQ(Image.ColorReduction(), rmQuantize);
  EXPECT_EQ(Image.ForceFrame(), 1);
  EXPECT_EQ(Image.ThreadPriority(), tpLowest);  // the painters it makes run as the source's
  ASSERT_EQ(Image.Images().Count(), 2);
  EXPECT_EQ(Image.Width(), 7);
  TGIFSubImage* copy = Image.Images().GetImage(0);
  EXPECT_NE(copy, a);
  EXPECT_TRUE(copy->Transparent());
  ASSERT_NE(copy->GraphicControlExtension(), nullptr);
  // The copied extension must point to the copied frame. Still tied to the source's frame, it
  // would dangle once the source is gone.
  EXPECT_EQ(copy->GraphicControlExtension()->SubImage(), copy);
  EXPECT_EQ(copy->GraphicControlExtension()->Delay(), 12);

  Image.SetCompression(gcLZW);
  source.OnProgress = nullptr;
  EXPECT_EQ(test::SaveBytes(Image), test::SaveBytes(source));
  Image.Assign(nullptr);
  EXPECT_TRUE(Image.Empty());
}

TEST(ExtensionRegistries, MapLabelsAndIdentifiersToClasses) {
  EXPECT_EQ(ExtensionList().FindExt(0xF9), &TGIFGraphicControlExtension::Class);
  EXPECT_EQ(ExtensionList().FindExt(0xFF), &TGIFApplicationExtension::Class);
  EXPECT_EQ(ExtensionList().FindExt(0x02), nullptr);
  EXPECT_EQ(AppExtensionList().FindExt(MakeApplicationRec("NETSCAPE2.0")),
            &TGIFAppExtNSLoop::Class);
  // Two identifiers lead to the one loop class, and the match takes in the authentication: 2.1 in
  // place of 2.0 finds nothing.
  EXPECT_EQ(AppExtensionList().FindExt(MakeApplicationRec("ANIMEXTS1.0")),
            &TGIFAppExtNSLoop::Class);
  EXPECT_EQ(AppExtensionList().FindExt(MakeApplicationRec("NETSCAPE2.1")), nullptr);

  TExtensionList own;
  own.Add(0xFF, TGIFApplicationExtension::Class);
  own.Add(0xFF, TGIFAppExtNSLoop::Class);
  own.Add(0xFE, TGIFCommentExtension::Class);
  EXPECT_EQ(own.FindExt(0xFF), &TGIFAppExtNSLoop::Class);  // the last added wins
  own.Remove(TGIFApplicationExtension::Class);             // and its descendants
  // Both entries for 0xFF are gone; the older one does not come back after the newer is removed.
  EXPECT_EQ(own.FindExt(0xFF), nullptr);
  EXPECT_EQ(own.FindExt(0xFE), &TGIFCommentExtension::Class);

  TGIFImage image;
  TGIFSubImage frame(&image);
  // The class object works as a factory, so code that has looked up a class in a registry can make
  // an extension bound to its frame.
  std::unique_ptr<TGIFExtension> made = TGIFUnknownAppExtension::Class.Create(&frame);
  EXPECT_EQ(&made->ClassType(), &TGIFUnknownAppExtension::Class);
  EXPECT_EQ(made->SubImage(), &frame);
}

}  // namespace
}  // namespace qv
