// The image model: defaults, frames and bounds, extensions, progress and warnings, copies.
#include "recording/gif/gif_image.h"

#include <gtest/gtest.h>

#include "tests/native/recording/gif/gif_test_support.h"
#include "tests/support/error_of.h"

namespace qv {
namespace {

using test::Bytes;

class GIFImageTest : public ::testing::Test {
 protected:
  GIFImageTest() {
    Image.OnWarning = [this](TGIFPersistent* Sender, TGIFSeverity, const std::string& Message) {
      Warnings.emplace_back(Sender, Message);
    };
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> M;
    for (const auto& W : Warnings) M.push_back(W.second);
    return M;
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
  test::AddFrame(Image, 100, 50, 2, {});
  EXPECT_EQ(Image.Width(), 100);
  EXPECT_EQ(Image.Height(), 50);
  EXPECT_TRUE(Warnings.empty());

  TGIFSubImage* Wider = test::AddFrame(Image, 120, 50, 2, {});
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Image width too small for contained frames",
                                                  "Image exceeds Logical Screen size"}));
  EXPECT_EQ(Warnings[0].first, Wider);
  EXPECT_EQ(Image.Width(), 120);
  EXPECT_EQ(ErrorOf([&] { Image.SetWidth(90); }), "Image width too small for contained frames");
  EXPECT_EQ(ErrorOf([&] { Image.SetHeight(49); }), "Image height too small for contained frames");
  EXPECT_EQ(Image.Width(), 120);
}

TEST_F(GIFImageTest, ANewSizeGivesAFreshZeroedPixelArray) {
  TGIFSubImage* Frame = test::AddFrame(Image, 4, 2, 2, Bytes(8, 1));
  Frame->SetLeft(3);  // position only: the pixels stay
  EXPECT_EQ(Frame->Data()[7], 1);
  Frame->SetWidth(5);
  EXPECT_EQ(Frame->DataSize(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Frame->Data()[i], 0);
  EXPECT_EQ(Image.Width(), 8);  // 3 + 5
}

TEST_F(GIFImageTest, BoundsRectWrittenBackIsUnchanged) {
  TGIFSubImage* Frame = test::AddFrame(Image, 100, 50, 2, {}, 10, 20);
  const TGIFRect R = Frame->BoundsRect();
  EXPECT_EQ(R, (TGIFRect{10, 20, 110, 70}));
  Frame->SetBoundsRect(R);
  EXPECT_EQ(Frame->BoundsRect(), R);
  EXPECT_EQ(Frame->Width(), 100);
  EXPECT_EQ(Frame->ClientRect(), (TGIFRect{0, 0, 100, 50}));
  Frame->SetBoundsRect(TGIFRect{1, 2, 4, 6});
  EXPECT_EQ(Frame->Width(), 3);
  EXPECT_EQ(Frame->Height(), 4);
}

TEST_F(GIFImageTest, BoundsOutsideWhatTheFileCanHoldAreRefused) {
  TGIFSubImage* Frame = test::AddFrame(Image, 10, 10, 2, {});
  const TGIFRect Before = Frame->BoundsRect();
  const TGIFRect Refused[] = {
      {65000, 0, 65536, 1},  // right edge past 65535: the screen could not hold it
      {0, 65535, 1, 65536}, {-1, 0, 5, 5}, {5, 5, 4, 4},  // negative size
      {0, 0, 16385, 16384},                               // more pixels than any frame may have
  };
  for (const TGIFRect& R : Refused) {
    EXPECT_EQ(ErrorOf([&] { Frame->SetBoundsRect(R); }), "Invalid image dimensions");
    EXPECT_EQ(Frame->BoundsRect(), Before);
  }
  Frame->SetBoundsRect(TGIFRect{65534, 0, 65535, 1});
  EXPECT_EQ(Image.Width(), 65535);
}

TEST_F(GIFImageTest, DescriptorsFromOutsideAreBoundedToo) {
  TGIFSubImage* Frame = test::AddFrame(Image, 10, 10, 2, {});
  Frame->ImageDescriptor().Width = 65535;
  Frame->ImageDescriptor().Height = 65535;
  EXPECT_EQ(ErrorOf([&] { Frame->AllocateData(); }), "Invalid image dimensions");
  EXPECT_EQ(Frame->Data(), nullptr);
  Frame->ImageDescriptor().Height = 1;
  Frame->ImageDescriptor().Left = 2;
  EXPECT_EQ(ErrorOf([&] { Image.FitScreenToFrames(); }), "Invalid image dimensions");
  Frame->ImageDescriptor().Left = 0;
  Image.FitScreenToFrames();
  EXPECT_EQ(Image.Width(), 65535);
  EXPECT_TRUE(Warnings.empty());
}

TEST_F(GIFImageTest, PixelAccessIsChecked) {
  TGIFSubImage* Frame = test::AddFrame(Image, 3, 2, 2, Bytes{0, 1, 0, 1, 1, 1});
  EXPECT_EQ(Frame->Pixels(1, 0), 1);
  Frame->SetPixels(2, 1, 0);
  EXPECT_EQ(Frame->Scanline(1)[2], 0);
  EXPECT_EQ(ErrorOf([&] { Frame->Pixels(3, 0); }), "Invalid pixel coordinates");
  EXPECT_EQ(ErrorOf([&] { Frame->Scanline(-1); }), "Invalid pixel coordinates");
  EXPECT_EQ(ErrorOf([&] { Frame->SetPixels(0, 0, 2); }), "Invalid color index");

  TGIFSubImage Thin(&Image);
  Thin.ImageDescriptor().Height = 3;
  EXPECT_EQ(ErrorOf([&] { Thin.Scanline(0); }), "Image is empty");
}

TEST_F(GIFImageTest, ClearKeepsThePosition) {
  TGIFSubImage* Frame = test::AddFrame(Image, 3, 2, 2, Bytes(6, 1), 4, 5);
  Frame->Extensions().Add(std::make_unique<TGIFCommentExtension>(Frame));
  Frame->Clear();
  EXPECT_TRUE(Frame->Empty());
  EXPECT_EQ(Frame->Extensions().Count(), 0);
  EXPECT_EQ(Frame->ColorMap().Count(), 0);
  EXPECT_EQ(Frame->Left(), 4);
  EXPECT_EQ(Frame->Top(), 5);
  EXPECT_EQ(Frame->Version(), gv87a);
}

TEST_F(GIFImageTest, TheGraphicControlExtensionCarriesTheFramesTransparency) {
  TGIFSubImage* Frame = test::AddFrame(Image, 2, 1, 2, Bytes{0, 1});
  auto First = std::make_unique<TGIFGraphicControlExtension>(Frame);
  auto Second = std::make_unique<TGIFGraphicControlExtension>(Frame);
  EXPECT_EQ(Frame->GraphicControlExtension(), First.get());
  First->SetTransparent(true);
  EXPECT_TRUE(Frame->Transparent());
  EXPECT_TRUE(Image.IsTransparent());

  First->SetTransparentColorIndex(5);  // beyond the 2-colour map
  EXPECT_EQ(First->TransparentColorIndex(), 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Invalid color index"});
  First->SetTransparentColor(0x00FF00);  // not in the map: added
  EXPECT_EQ(First->TransparentColorIndex(), 2);
  EXPECT_EQ(Frame->ColorMap().Count(), 3);
  EXPECT_EQ(First->TransparentColor(), 0x00FF00u);

  Frame->Extensions().Add(std::move(First));
  Frame->Extensions().Add(std::move(Second));
  EXPECT_EQ(Frame->Version(), gv89a);
  Frame->Extensions().Delete(0);
  EXPECT_FALSE(Frame->Transparent());
  EXPECT_EQ(Frame->GraphicControlExtension(), nullptr);
}

TEST_F(GIFImageTest, ApplicationIdentifiersArePaddedWithBlanks) {
  TGIFSubImage* Frame = test::AddFrame(Image, 1, 1, 2, {});
  TGIFAppExtNSLoop Loop(Frame);
  EXPECT_EQ(Loop.Identifier(), "NETSCAPE");
  EXPECT_EQ(Loop.Authentication(), "2.0");
  Loop.SetIdentifier("ABC");
  EXPECT_EQ(Loop.Identifier(), "ABC     ");
  EXPECT_EQ(Loop.Authentication(), "2.0");
  Loop.SetAuthentication("TOOLONG");
  EXPECT_EQ(Loop.Authentication(), "TOO");
}

TEST_F(GIFImageTest, BackgroundIndexIsCheckedAgainstTheGlobalMap) {
  Image.SetBackgroundColorIndex(9);  // an empty map accepts anything
  EXPECT_EQ(Image.BackgroundColorIndex(), 9);
  Image.SetBackgroundColor(0x123456);
  EXPECT_EQ(Image.BackgroundColorIndex(), 0);
  EXPECT_EQ(Image.BackgroundColor(), 0x123456u);
  Image.SetBackgroundColorIndex(1);
  EXPECT_EQ(Image.BackgroundColorIndex(), 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Invalid color index"});
  EXPECT_EQ(Warnings[0].first, &Image.Header());
}

TEST_F(GIFImageTest, OnlyFramesMadeForThisImageAreAdded) {
  TGIFImage Other;
  EXPECT_EQ(ErrorOf([&] { Image.Add(std::make_unique<TGIFSubImage>(&Other)); }),
            "Object type not supported for operation");
  int Changes = 0;
  Image.OnChange = [&](TGIFPersistent* Sender) {
    EXPECT_EQ(Sender, &Image);
    ++Changes;
  };
  EXPECT_EQ(Image.Add(std::make_unique<TGIFSubImage>(&Image)), 0);
  EXPECT_EQ(Changes, 1);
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
  std::vector<ProgressEvent> Events;
  Image.OnProgress = [&](TGIFPersistent* Sender, TProgressStage Stage, int Percent, bool Redraw,
                         const TGIFRect& R, const std::string& Msg) {
    EXPECT_EQ(R, TGIFRect{});
    Events.push_back({Sender, Stage, Percent, Redraw, Msg});
  };
  for (int i = 0; i < 3; ++i) test::AddFrame(Image, 1, 1, 2, Bytes{0});
  test::SaveBytes(Image);
  TGIFPersistent* List = &Image.Images();
  const std::vector<ProgressEvent> Expected = {{&Image, psStarting, 0, false, "Saving..."},
                                               {List, psRunning, 33, false, "Saving..."},
                                               {List, psRunning, 67, false, "Saving..."},
                                               {List, psRunning, 100, false, "Saving..."},
                                               {&Image, psEnding, 100, true, "Saving..."}};
  EXPECT_EQ(Events, Expected);

  Events.clear();
  Image.Images().GetImage(1)->Data()[0] = 7;
  EXPECT_THROW(test::SaveBytes(Image), GIFException);
  ASSERT_EQ(Events.size(), 3u);
  EXPECT_EQ(Events.back(), (ProgressEvent{&Image, psEnding, 0, true, "Saving..."}));
}

TEST_F(GIFImageTest, AssignCopiesTheImage_ThenLeavesItsOwnHandlersUnset) {
  TGIFImage Source;
  const std::vector<TGIFColor> Map = test::Ramp(4);
  Source.GlobalColorMap().ImportColorMap(Map.data(), 4);
  Source.SetAspectRatio(7);
  Source.SetColorReduction(rmQuantize);
  Source.SetForceFrame(1);
  TGIFSubImage* A = test::AddFrame(Source, 3, 1, 2, Bytes{0, 1, 1});
  auto GCE = std::make_unique<TGIFGraphicControlExtension>(A);
  GCE->SetTransparent(true);
  GCE->SetDelay(12);
  A->Extensions().Add(std::move(GCE));
  test::AddFrame(Source, 2, 2, 0, Bytes{3, 2, 1, 0}, 5, 0);
  std::vector<std::string> SourceProgress;
  Source.OnProgress = [&](TGIFPersistent*, TProgressStage, int Percent, bool, const TGIFRect&,
                          const std::string& Msg) {
    SourceProgress.push_back(Msg + std::to_string(Percent));
  };

  Image.SetCompression(gcRLE);  // kept by the copy
  Image.Assign(&Source);
  EXPECT_EQ(SourceProgress, (std::vector<std::string>{"Copying...0", "Copying...50",
                                                      "Copying...100", "Copying...100"}));
  EXPECT_FALSE(Image.OnProgress);
  EXPECT_FALSE(Image.OnWarning);
  EXPECT_EQ(Image.Compression(), gcRLE);
  EXPECT_EQ(Image.ColorReduction(), rmQuantize);
  EXPECT_EQ(Image.ForceFrame(), 1);
  ASSERT_EQ(Image.Images().Count(), 2);
  EXPECT_EQ(Image.Width(), 7);
  TGIFSubImage* Copy = Image.Images().GetImage(0);
  EXPECT_NE(Copy, A);
  EXPECT_TRUE(Copy->Transparent());
  ASSERT_NE(Copy->GraphicControlExtension(), nullptr);
  EXPECT_EQ(Copy->GraphicControlExtension()->SubImage(), Copy);
  EXPECT_EQ(Copy->GraphicControlExtension()->Delay(), 12);

  Image.SetCompression(gcLZW);
  Source.OnProgress = nullptr;
  EXPECT_EQ(test::SaveBytes(Image), test::SaveBytes(Source));
  Image.Assign(nullptr);
  EXPECT_TRUE(Image.Empty());
}

TEST(ExtensionRegistries, MapLabelsAndIdentifiersToClasses) {
  EXPECT_EQ(ExtensionList().FindExt(0xF9), &TGIFGraphicControlExtension::Class);
  EXPECT_EQ(ExtensionList().FindExt(0xFF), &TGIFApplicationExtension::Class);
  EXPECT_EQ(ExtensionList().FindExt(0x02), nullptr);
  EXPECT_EQ(AppExtensionList().FindExt(MakeApplicationRec("NETSCAPE2.0")),
            &TGIFAppExtNSLoop::Class);
  EXPECT_EQ(AppExtensionList().FindExt(MakeApplicationRec("ANIMEXTS1.0")),
            &TGIFAppExtNSLoop::Class);
  EXPECT_EQ(AppExtensionList().FindExt(MakeApplicationRec("NETSCAPE2.1")), nullptr);

  TExtensionList Own;
  Own.Add(0xFF, TGIFApplicationExtension::Class);
  Own.Add(0xFF, TGIFAppExtNSLoop::Class);
  Own.Add(0xFE, TGIFCommentExtension::Class);
  EXPECT_EQ(Own.FindExt(0xFF), &TGIFAppExtNSLoop::Class);  // the last added wins
  Own.Remove(TGIFApplicationExtension::Class);             // and its descendants
  EXPECT_EQ(Own.FindExt(0xFF), nullptr);
  EXPECT_EQ(Own.FindExt(0xFE), &TGIFCommentExtension::Class);

  TGIFImage Image;
  TGIFSubImage Frame(&Image);
  std::unique_ptr<TGIFExtension> Made = TGIFUnknownAppExtension::Class.Create(&Frame);
  EXPECT_EQ(&Made->ClassType(), &TGIFUnknownAppExtension::Class);
  EXPECT_EQ(Made->SubImage(), &Frame);
}

}  // namespace
}  // namespace qv
