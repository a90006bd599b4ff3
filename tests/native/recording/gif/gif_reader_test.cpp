// Reading GIF files: what our writer wrote comes back whole; the format's oddities are read as
// the reading rules say; broken and hostile files fail cleanly with the module's texts.
#include "recording/gif/gif_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <tuple>

#include "recording/gif/gif_image.h"
#include "tests/native/recording/gif/gif_reader_test_support.h"

namespace qv {
namespace {

using test::Bytes;
using test::Concat;
using test::Descriptor;
using test::Header;
using test::Text;

using Strings = std::vector<std::string>;

Bytes RandomPixels(size_t N, int Colors, std::mt19937& Rng, bool Smooth) {
  Bytes P(N);
  uint8_t Run = 0;
  for (size_t i = 0; i < N; ++i) {
    if (!Smooth || Rng() % 40 == 0) Run = static_cast<uint8_t>(Rng() % Colors);
    P[i] = Run;
  }
  return P;
}

Bytes PixelsOf(const TGIFSubImage& Frame) {
  return Frame.Data() ? Bytes(Frame.Data(), Frame.Data() + Frame.DataSize()) : Bytes{};
}

// Every extension kind (one of a label no class knows), frames with local and global tables,
// interlace, transparency, an offset frame and a trailing frame of extensions only.
void BuildRichImage(TGIFImage& Image, std::mt19937& Rng) {
  const std::vector<TGIFColor> Global = test::Ramp(64);
  Image.GlobalColorMap().ImportColorMap(Global.data(), 64);
  Image.SetBackgroundColorIndex(3);
  Image.SetAspectRatio(49);

  // Local tables no larger than the global one: the screen descriptor gives the global table
  // the largest size of all tables.
  TGIFSubImage* First = test::AddFrame(Image, 37, 23, 60, RandomPixels(37 * 23, 60, Rng, false));
  auto GCE = std::make_unique<TGIFGraphicControlExtension>(First);
  GCE->SetDelay(7);
  GCE->SetDisposal(dmBackground);
  GCE->SetUserInput(true);
  First->Extensions().Add(std::move(GCE));
  auto Loop = std::make_unique<TGIFAppExtNSLoop>(First);
  Loop->SetLoops(3);
  Loop->SetBufferSize(0x01020304);
  First->Extensions().Add(std::move(Loop));

  TGIFSubImage* Second =
      test::AddFrame(Image, 19, 13, 0, RandomPixels(19 * 13, 64, Rng, true), 11, 5);
  Second->SetInterlaced(true);
  auto Transparent = std::make_unique<TGIFGraphicControlExtension>(Second);
  Transparent->SetTransparent(true);
  Transparent->SetTransparentColorIndex(9);
  Transparent->SetDisposal(dmPrevious);
  Second->Extensions().Add(std::move(Transparent));
  auto Comment = std::make_unique<TGIFCommentExtension>(Second);
  Comment->Text() = {"first line", std::string(255, 'x'), "after a full block"};
  Second->Extensions().Add(std::move(Comment));

  TGIFSubImage* Third = test::AddFrame(Image, 40, 30, 2, RandomPixels(40 * 30, 2, Rng, false));
  auto PlainText = std::make_unique<TGIFTextExtension>(Third);
  PlainText->SetLeft(1);
  PlainText->SetTop(2);
  PlainText->SetGridWidth(300);
  PlainText->SetGridHeight(4);
  PlainText->SetCharWidth(8);
  PlainText->SetCharHeight(16);
  PlainText->SetForegroundColorIndex(1);
  PlainText->SetText({"hello"});
  Third->Extensions().Add(std::move(PlainText));
  auto App = std::make_unique<TGIFUnknownAppExtension>(Third);
  App->SetIdentifier("QVTESTAP");
  App->SetAuthentication("1.0");
  for (uint8_t Size : {1, 255, 17}) {
    auto Block = std::make_unique<TGIFBlock>(Size);
    for (int i = 0; i < Size; ++i) Block->Data()[i] = static_cast<uint8_t>(Size + i);
    App->Blocks().push_back(std::move(Block));
  }
  Third->Extensions().Add(std::move(App));
  auto Named = std::make_unique<TGIFUnknownExtension>(Third, 0xCE);
  Named->Blocks().push_back(std::make_unique<TGIFBlock>(3));
  std::memcpy(Named->Blocks()[0]->Data(), "abc", 3);
  Third->Extensions().Add(std::move(Named));

  auto Trailing = std::make_unique<TGIFSubImage>(&Image);
  auto Note = std::make_unique<TGIFCommentExtension>(Trailing.get());
  Note->Text() = {"the end"};
  Trailing->Extensions().Add(std::move(Note));
  Image.Add(std::move(Trailing));
}

class GIFReaderTest : public ::testing::Test {
 protected:
  test::Loaded Load(const Bytes& File) { return test::Load(Image, File); }
  TGIFImage Image;
};

TEST_F(GIFReaderTest, WhatWeWriteComesBackWhole) {
  std::mt19937 Rng(11);
  TGIFImage Source;
  BuildRichImage(Source, Rng);
  const Bytes File = test::SaveBytes(Source);

  const test::Loaded L = Load(File);
  ASSERT_EQ(L.Error, "");
  EXPECT_TRUE(L.Warnings.empty());
  EXPECT_EQ(L.EndPosition, static_cast<int64_t>(File.size()));
  EXPECT_EQ(Image.Width(), Source.Width());
  EXPECT_EQ(Image.Height(), Source.Height());
  EXPECT_EQ(Image.GlobalColorMap().Count(), 64);
  EXPECT_EQ(Image.BackgroundColorIndex(), 3);
  EXPECT_EQ(Image.AspectRatio(), 49);
  ASSERT_EQ(Image.Images().Count(), 4);
  for (int i = 0; i < 4; ++i) {
    const TGIFSubImage& A = *Source.Images().GetImage(i);
    const TGIFSubImage& B = *Image.Images().GetImage(i);
    EXPECT_EQ(B.BoundsRect(), A.BoundsRect()) << i;
    EXPECT_EQ(B.Interlaced(), A.Interlaced()) << i;
    // Tables come back padded to their power of two.
    const int Colors = A.ColorMap().Count();
    EXPECT_EQ(B.ColorMap().Count(), Colors ? 1 << BitsForColors(Colors) : 0) << i;
    EXPECT_EQ(PixelsOf(B), PixelsOf(A)) << i;
    EXPECT_EQ(B.Extensions().Count(), A.Extensions().Count()) << i;
    EXPECT_EQ(B.Transparent(), A.Transparent()) << i;
  }
  const TGIFSubImage& First = *Image.Images().GetImage(0);
  ASSERT_NE(First.GraphicControlExtension(), nullptr);
  EXPECT_EQ(First.GraphicControlExtension()->Delay(), 7);
  EXPECT_EQ(First.GraphicControlExtension()->Disposal(), dmBackground);
  EXPECT_TRUE(First.GraphicControlExtension()->UserInput());
  const auto* Loop = dynamic_cast<const TGIFAppExtNSLoop*>(First.Extensions().GetExtension(1));
  ASSERT_NE(Loop, nullptr);
  EXPECT_EQ(Loop->Loops(), 3);
  EXPECT_EQ(Loop->BufferSize(), 0x01020304u);

  const TGIFSubImage& Second = *Image.Images().GetImage(1);
  EXPECT_EQ(Second.GraphicControlExtension()->TransparentColorIndex(), 9);
  EXPECT_EQ(Second.GraphicControlExtension()->Disposal(), dmPrevious);
  const auto* Comment =
      dynamic_cast<const TGIFCommentExtension*>(Second.Extensions().GetExtension(1));
  ASSERT_NE(Comment, nullptr);
  EXPECT_EQ(Comment->Text(), (Strings{"first line", std::string(255, 'x'), "after a full block"}));

  const TGIFSubImage& Third = *Image.Images().GetImage(2);
  const auto* PlainText =
      dynamic_cast<const TGIFTextExtension*>(Third.Extensions().GetExtension(0));
  ASSERT_NE(PlainText, nullptr);
  EXPECT_EQ(PlainText->GridWidth(), 300);
  EXPECT_EQ(PlainText->CharHeight(), 16);
  EXPECT_EQ(PlainText->ForegroundColorIndex(), 1);
  EXPECT_EQ(PlainText->Text(), Strings{"hello"});
  auto* App = dynamic_cast<TGIFUnknownAppExtension*>(Third.Extensions().GetExtension(1));
  ASSERT_NE(App, nullptr);
  EXPECT_EQ(App->Identifier(), "QVTESTAP");
  EXPECT_EQ(App->Authentication(), "1.0");
  ASSERT_EQ(App->Blocks().size(), 3u);
  EXPECT_EQ(App->Blocks()[1]->Size(), 255);
  EXPECT_EQ(App->Blocks()[2]->Data()[16], 17 + 16);
  auto* Named = dynamic_cast<TGIFUnknownExtension*>(Third.Extensions().GetExtension(2));
  ASSERT_NE(Named, nullptr);
  EXPECT_EQ(Named->ExtensionType(), 0xCE);
  ASSERT_EQ(Named->Blocks().size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Named->Blocks()[0]->Data()), 3), "abc");

  const TGIFSubImage& Trailing = *Image.Images().GetImage(3);
  EXPECT_TRUE(Trailing.Empty());
  EXPECT_EQ(
      dynamic_cast<const TGIFCommentExtension*>(Trailing.Extensions().GetExtension(0))->Text(),
      Strings{"the end"});

  // And what was read writes the same file again.
  EXPECT_EQ(test::SaveBytes(Image), File);
}

TEST_F(GIFReaderTest, EveryCodeSizeAndBothEncodersAcrossTableResets) {
  std::mt19937 Rng(12);
  for (TGIFCompression Compression : {gcLZW, gcRLE}) {
    for (int Colors : {2, 3, 4, 5, 8, 9, 16, 17, 32, 33, 64, 65, 128, 129, 255, 256}) {
      for (bool Smooth : {false, true}) {
        TGIFImage Source;
        Source.SetCompression(Compression);
        const int W = Colors > 100 ? 320 : 97, H = Colors > 100 ? 200 : 61;
        const Bytes P = RandomPixels(static_cast<size_t>(W) * H, Colors, Rng, Smooth);
        test::AddFrame(Source, W, H, Colors, P);
        ASSERT_EQ(Load(test::SaveBytes(Source)).Error, "");
        ASSERT_EQ(Image.Images().Count(), 1);
        EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), P)
            << Colors << " colours, smooth " << Smooth << ", RLE " << (Compression == gcRLE);
      }
    }
  }
}

TEST_F(GIFReaderTest, InterlacedFramesOfEveryHeight) {
  std::mt19937 Rng(13);
  TGIFImage Source;
  const std::vector<TGIFColor> Map = test::Ramp(16);
  Source.GlobalColorMap().ImportColorMap(Map.data(), 16);
  for (int Height = 1; Height <= 19; ++Height) {
    test::AddFrame(Source, 3, Height, 0, RandomPixels(3 * Height, 16, Rng, false))
        ->SetInterlaced(true);
  }
  ASSERT_EQ(Load(test::SaveBytes(Source)).Error, "");
  ASSERT_EQ(Image.Images().Count(), 19);
  for (int i = 0; i < 19; ++i) {
    EXPECT_TRUE(Image.Images().GetImage(i)->Interlaced());
    EXPECT_EQ(PixelsOf(*Image.Images().GetImage(i)), PixelsOf(*Source.Images().GetImage(i)))
        << "height " << i + 1;
  }
}

TEST_F(GIFReaderTest, ManyFrames) {
  std::mt19937 Rng(14);
  TGIFImage Source;
  for (int f = 0; f < 300; ++f) {
    TGIFSubImage* Frame = test::AddFrame(Source, 8 + f % 5, 6, 7,
                                         RandomPixels((8 + f % 5) * 6, 7, Rng, f % 2), f % 3);
    auto GCE = std::make_unique<TGIFGraphicControlExtension>(Frame);
    GCE->SetDelay(static_cast<uint16_t>(f));
    Frame->Extensions().Add(std::move(GCE));
  }
  const Bytes File = test::SaveBytes(Source);
  ASSERT_EQ(Load(File).Error, "");
  ASSERT_EQ(Image.Images().Count(), 300);
  for (int f = 0; f < 300; ++f) {
    EXPECT_EQ(Image.Images().GetImage(f)->GraphicControlExtension()->Delay(), f);
    EXPECT_EQ(PixelsOf(*Image.Images().GetImage(f)), PixelsOf(*Source.Images().GetImage(f)));
  }
  MemoryByteStream Stream(File);
  EXPECT_EQ(GIFFrameCount(Stream), 300);
}

TEST_F(GIFReaderTest, AHeaderAloneIsAnEmptyImageOfItsSize) {
  const test::Loaded L = Load(Concat({Header(100, 80), {0x3B}}));
  EXPECT_EQ(L.Error, "");
  EXPECT_TRUE(L.Warnings.empty());
  EXPECT_TRUE(Image.Empty());
  EXPECT_EQ(Image.Width(), 100);
  EXPECT_EQ(Image.Height(), 80);
}

TEST_F(GIFReaderTest, TheSignatureMayFollowFourOtherBytes_AnyCase) {
  const Bytes H = Header(2, 1);
  const Bytes Screen(H.begin() + 6, H.end());
  EXPECT_EQ(Load(Concat({Text("gif87a"), Screen, {0x3B}})).Error, "");
  EXPECT_EQ(Image.Width(), 2);
  EXPECT_EQ(Load(Concat({Text("abcdGIF89a"), Screen, {0x3B}})).Error, "");
  EXPECT_EQ(Image.Width(), 2);
  EXPECT_EQ(Load(Concat({Text("abcdeGIF89a"), Screen, {0x3B}})).Error, "Invalid GIF signature");
}

TEST_F(GIFReaderTest, BlocksBetweenFrames) {
  const Bytes Frame = Concat({Descriptor(0, 0, 2, 1, 1), test::LiteralData(2, {1, 0})});
  // Zero bytes between frames are skipped; a file without a trailer is read without a word.
  Bytes File = Concat({Header(2, 1), Frame, {0, 0, 0}, Frame});
  test::Loaded L = Load(File);
  EXPECT_EQ(L.Error, "");
  EXPECT_TRUE(L.Warnings.empty());
  EXPECT_EQ(Image.Images().Count(), 2);

  // A byte that begins no block ends the frames; the trailer check then reads it.
  L = Load(Concat({Header(2, 1), Frame, {0x77}, Frame, {0x3B}}));
  EXPECT_EQ(L.Error, "");
  EXPECT_EQ(L.Warnings, (Strings{"Unknown GIF block type", "Invalid Image trailer"}));
  EXPECT_EQ(Image.Images().Count(), 1);

  // A comment after the last frame is a frame of its own, without an image.
  L = Load(Concat({Header(2, 1), Frame, test::Comment("bye"), {0x3B}}));
  EXPECT_EQ(L.Error, "");
  ASSERT_EQ(Image.Images().Count(), 2);
  EXPECT_TRUE(Image.Images().GetImage(1)->Empty());
  EXPECT_EQ(Image.Images().GetImage(1)->Extensions().Count(), 1);
}

TEST_F(GIFReaderTest, AnExtensionOfALabelNoClassKnowsIsPassedOverAndKept) {
  // gifsicle names a frame in an extension of label $CE; any other label is read the same way.
  const Bytes Frame = Concat({Descriptor(0, 0, 2, 1, 1), test::LiteralData(2, {1, 0})});
  const Bytes Name = Concat({{0x21, 0xCE, 5}, Text("intro"), {3}, Text("abc"), {0}});
  const Bytes File = Concat({Header(2, 1), Name, Frame, {0x21, 0x99, 0}, {0x3B}});
  const test::Loaded L = Load(File);
  ASSERT_EQ(L.Error, "");
  EXPECT_TRUE(L.Warnings.empty());
  ASSERT_EQ(Image.Images().Count(), 2);
  const TGIFSubImage& First = *Image.Images().GetImage(0);
  EXPECT_EQ(PixelsOf(First), (Bytes{1, 0}));
  auto* Ext = dynamic_cast<TGIFUnknownExtension*>(First.Extensions().GetExtension(0));
  ASSERT_NE(Ext, nullptr);
  EXPECT_EQ(Ext->ExtensionType(), 0xCE);
  ASSERT_EQ(Ext->Blocks().size(), 2u);
  EXPECT_EQ(Ext->Blocks()[0]->Size(), 5);
  EXPECT_EQ(Ext->Blocks()[1]->Data()[2], 'c');
  // One after the last image stands in a frame of its own, as a comment would.
  EXPECT_TRUE(Image.Images().GetImage(1)->Empty());
  EXPECT_EQ(Image.Images().GetImage(1)->Extensions().GetExtension(0)->ExtensionType(), 0x99);
  int Count = 0;
  EXPECT_EQ(test::FrameCountError(File, Count), "");
  EXPECT_EQ(Count, 2);
  // Written back byte for byte.
  const Bytes Saved = test::SaveBytes(Image);
  EXPECT_NE(std::search(Saved.begin(), Saved.end(), Name.begin(), Name.end()), Saved.end());
}

TEST_F(GIFReaderTest, AGraphicControlExtensionIsReadAsFarAsItsBlockSizeSays) {
  // Packed $05: disposal 1, transparent.
  const Bytes Frame = Concat({Descriptor(0, 0, 2, 1, 2), test::LiteralData(2, {1, 0})});
  const struct {
    const char* Name;
    Bytes Extension;
    int Delay;
    int Transparent;  // -1: none
  } Cases[] = {
      {"size 4", {0x21, 0xF9, 4, 0x05, 7, 0, 3, 0}, 7, 3},
      // No transparent index: the flag alone says nothing.
      {"size 3", {0x21, 0xF9, 3, 0x05, 7, 0, 0}, 7, -1},
      {"size 5", {0x21, 0xF9, 5, 0x05, 7, 0, 3, 0xEE, 0}, 7, 3},
      {"size 0", {0x21, 0xF9, 0}, 0, -1},
      {"a sub-block after the fields", {0x21, 0xF9, 4, 0x05, 7, 0, 3, 2, 0xAA, 0xBB, 0}, 7, 3},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const test::Loaded L = Load(Concat({Header(2, 1), C.Extension, Frame, {0x3B}}));
    ASSERT_EQ(L.Error, "");
    EXPECT_TRUE(L.Warnings.empty());
    ASSERT_EQ(Image.Images().Count(), 1);
    const TGIFSubImage& F = *Image.Images().GetImage(0);
    EXPECT_EQ(PixelsOf(F), (Bytes{1, 0}));
    ASSERT_NE(F.GraphicControlExtension(), nullptr);
    EXPECT_EQ(F.GraphicControlExtension()->Delay(), C.Delay);
    EXPECT_EQ(F.Transparent() ? F.GraphicControlExtension()->TransparentColorIndex() : -1,
              C.Transparent);
    // Written back as the standard block, it reads the same.
    ASSERT_EQ(Load(test::SaveBytes(Image)).Error, "");
    EXPECT_EQ(Image.Images().GetImage(0)->GraphicControlExtension()->Delay(), C.Delay);
    EXPECT_EQ(Image.Images().GetImage(0)->Transparent(), C.Transparent >= 0);
  }
}

TEST_F(GIFReaderTest, AnEndCodeRightAfterAClearCodeEndsThePixelData) {
  // The rest of the frame keeps its fill (the transparent index 2), the next frame is intact,
  // and the image can be written again.
  const Bytes Second = Concat({Descriptor(0, 0, 2, 1, 2), test::LiteralData(2, {3, 3})});
  const struct {
    const char* Name;
    std::vector<int> Codes;
    Bytes Pixels;
  } Cases[] = {
      {"as the very first code", {5, 1, 2}, {2, 2, 2, 2}},
      {"after the first clear", {4, 5, 1, 2}, {2, 2, 2, 2}},
      {"after clears in a row", {4, 4, 4, 5, 1}, {2, 2, 2, 2}},
      {"after a later clear", {4, 1, 3, 4, 5, 1, 1}, {1, 3, 2, 2}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const Bytes File = Concat({Header(4, 1),
                               test::GCE(1, 0, 2),
                               Descriptor(0, 0, 4, 1, 2),
                               test::CodeData(2, C.Codes),
                               Second,
                               {0x3B}});
    const test::Loaded L = Load(File);
    ASSERT_EQ(L.Error, "");
    EXPECT_TRUE(L.Warnings.empty());
    ASSERT_EQ(Image.Images().Count(), 2);
    EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), C.Pixels);
    EXPECT_EQ(PixelsOf(*Image.Images().GetImage(1)), (Bytes{3, 3}));
    EXPECT_NO_THROW(test::SaveBytes(Image));
  }
}

TEST_F(GIFReaderTest, AFrameWhoseDataEndsEarlyKeepsItsFill) {
  // Four pixels of twelve in exactly 16 bits, then the terminator: the rest is 0, or the
  // transparent index.
  const Bytes Data = test::CodeData(2, {4, 1, 2, 3, 1});
  const Bytes Plain = Concat({Header(4, 3), Descriptor(0, 0, 4, 3, 2), Data, {0x3B}});
  test::Loaded L = Load(Plain);
  EXPECT_EQ(L.Error, "");
  EXPECT_EQ(L.Warnings, Strings{"Decoder bit buffer under-run"});
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{1, 2, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0}));

  const Bytes Transparent =
      Concat({Header(4, 3), test::GCE(1, 0, 3), Descriptor(0, 0, 4, 3, 2), Data, {0x3B}});
  L = Load(Transparent);
  EXPECT_EQ(L.Error, "");
  EXPECT_TRUE(Image.Images().GetImage(0)->Transparent());
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{1, 2, 3, 1, 3, 3, 3, 3, 3, 3, 3, 3}));

  // Bits left over, but too few for a code (6 for 9): no warning.
  L = Load(Concat({Header(4, 3), Descriptor(0, 0, 4, 3), test::CodeData(8, {256, 7}), {0x3B}}));
  EXPECT_TRUE(L.Warnings.empty());
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Image data missing altogether.
  L = Load(Concat({Header(4, 3), test::GCE(1, 0, 2), Descriptor(0, 0, 4, 3, 2)}));
  EXPECT_EQ(L.Error, "");
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), Bytes(12, 2));
}

TEST_F(GIFReaderTest, InterlacedRowsOfAFrameOfHeightThreeComeInOrder_0_2_1) {
  // Rows as they come: row 0 (1 1), row 2 (3 3), row 1 (2 2).
  const Bytes File = Concat(
      {Header(2, 3), Descriptor(0, 0, 2, 3, 2, true), test::LiteralData(2, {1, 1, 3, 3, 2, 2})});
  ASSERT_EQ(Load(File).Error, "");
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{1, 1, 2, 2, 3, 3}));
}

TEST_F(GIFReaderTest, AMinimumCodeSizeAbove8IsTakenAs8) {
  Bytes Data = test::CodeData(8, {256, 7, 200, 257});
  for (int Size : {9, 12, 255}) {
    Data[0] = static_cast<uint8_t>(Size);
    ASSERT_EQ(Load(Concat({Header(2, 1, 8), Descriptor(0, 0, 2, 1), Data, {0x3B}})).Error, "");
    EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{7, 200})) << Size;
  }
}

TEST_F(GIFReaderTest, AZeroSizedFrameTakesTheScreenSize) {
  const Bytes File =
      Concat({Header(100, 80), Descriptor(0, 0, 0, 0, 1), test::CodeData(2, {4, 5})});
  const test::Loaded L = Load(File);
  EXPECT_EQ(L.Error, "");
  EXPECT_EQ(L.Warnings, Strings{"Image exceeds Logical Screen size"});
  EXPECT_EQ(Image.Images().GetImage(0)->BoundsRect(), (TGIFRect{0, 0, 100, 80}));

  // On a screen of no size the frame stays without pixels.
  EXPECT_EQ(
      Load(Concat({Header(0, 0), Descriptor(0, 0, 0, 5, 1), test::CodeData(2, {4, 5})})).Error, "");
  EXPECT_TRUE(Image.Images().GetImage(0)->Empty());
}

TEST_F(GIFReaderTest, TheScreenGrowsToHoldFramesOutsideIt) {
  const Bytes File =
      Concat({Header(4, 4), Descriptor(3, 2, 2, 3, 1), test::LiteralData(2, {1, 1, 1, 1, 1, 1})});
  const test::Loaded L = Load(File);
  EXPECT_EQ(L.Error, "");
  EXPECT_TRUE(L.Warnings.empty());
  EXPECT_EQ(Image.Width(), 5);
  EXPECT_EQ(Image.Height(), 5);
}

TEST_F(GIFReaderTest, ApplicationExtensions) {
  const Bytes Frame = Concat({Descriptor(0, 0, 1, 1, 1), test::LiteralData(2, {1})});
  // Block size 10: an unknown application extension whose blocks are read from the right place.
  Bytes File = Concat(
      {Header(1, 1), {0x21, 0xFF, 10}, Text("ABCDEFGH12"), {2, 7, 8, 1, 9, 0}, Frame, {0x3B}});
  ASSERT_EQ(Load(File).Error, "");
  auto* App = dynamic_cast<TGIFUnknownAppExtension*>(
      Image.Images().GetImage(0)->Extensions().GetExtension(0));
  ASSERT_NE(App, nullptr);
  ASSERT_EQ(App->Blocks().size(), 2u);
  EXPECT_EQ(App->Blocks()[0]->Size(), 2);
  EXPECT_EQ(App->Blocks()[0]->Data()[1], 8);
  EXPECT_EQ(App->Blocks()[1]->Data()[0], 9);

  // ANIMEXTS1.0 is a loop extension too; other sub-blocks in it are passed over.
  File = Concat({Header(1, 1),
                 {0x21, 0xFF, 11},
                 Text("ANIMEXTS1.0"),
                 {2, 7, 9, 4, 1, 5, 0, 0xEE, 0},
                 Frame,
                 {0x3B}});
  ASSERT_EQ(Load(File).Error, "");
  auto* Loop =
      dynamic_cast<TGIFAppExtNSLoop*>(Image.Images().GetImage(0)->Extensions().GetExtension(0));
  ASSERT_NE(Loop, nullptr);
  EXPECT_EQ(Loop->Loops(), 5);

  // A block size above 11: the extra bytes are passed over, the data kept.
  File = Concat({Header(1, 1),
                 {0x21, 0xFF, 13},
                 Text("NETSCAPE2.0"),
                 {0xAA, 0xBB},
                 {1, 42, 0},
                 Frame,
                 {0x3B}});
  ASSERT_EQ(Load(File).Error, "");
  App = dynamic_cast<TGIFUnknownAppExtension*>(
      Image.Images().GetImage(0)->Extensions().GetExtension(0));
  ASSERT_NE(App, nullptr);
  EXPECT_EQ(App->Identifier(), "NETSCAPE");
  ASSERT_EQ(App->Blocks().size(), 1u);
  EXPECT_EQ(App->Blocks()[0]->Data()[0], 42);
}

TEST_F(GIFReaderTest, AnOddByteInAFramesExtensionsIsReadAsItsDescriptor) {
  // After the control extension comes $2D instead of $2C: warned, then read as the separator.
  const Bytes D = Descriptor(0, 0, 1, 1, 1);
  const Bytes File = Concat({Header(1, 1),
                             test::GCE(0, 5, 0),
                             {0x2D},
                             Bytes(D.begin() + 1, D.end()),
                             test::LiteralData(2, {1}),
                             {0x3B}});
  const test::Loaded L = Load(File);
  EXPECT_EQ(L.Error, "");
  EXPECT_EQ(L.Warnings, Strings{"Invalid extension introducer"});
  ASSERT_EQ(Image.Images().Count(), 1);
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), Bytes{1});
  // Written back, it is an image again.
  EXPECT_EQ(Image.Images().GetImage(0)->ImageDescriptor().Separator, 0x2C);
}

TEST_F(GIFReaderTest, RestorePreviousOnTheFirstFrameIsKept) {
  const Bytes File = Concat({Header(1, 1),
                             test::GCE(3 << 2, 0, 0),
                             Descriptor(0, 0, 1, 1, 1),
                             test::LiteralData(2, {1}),
                             {0x3B}});
  ASSERT_EQ(Load(File).Error, "");
  EXPECT_EQ(Image.Images().GetImage(0)->GraphicControlExtension()->Disposal(), dmPrevious);
}

TEST_F(GIFReaderTest, IndexesBeyondTheTableAndNoTableAtAllAreRead) {
  // Pixels are indexes as the data gives them; drawing checks them against the table.
  Bytes File =
      Concat({Header(3, 1), Descriptor(0, 0, 3, 1, 1), test::LiteralData(3, {7, 1, 6}), {0x3B}});
  ASSERT_EQ(Load(File).Error, "");
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{7, 1, 6}));
  File = Concat({Header(3, 1), Descriptor(0, 0, 3, 1), test::LiteralData(3, {7, 1, 6}), {0x3B}});
  ASSERT_EQ(Load(File).Error, "");
  EXPECT_EQ(Image.Images().GetImage(0)->ActiveColorMap().Count(), 0);
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{7, 1, 6}));
}

struct BrokenCase {
  const char* Name;
  Bytes File;
  std::string Error;  // empty: loads
  Strings Warnings;
};

std::vector<BrokenCase> BrokenCases() {
  const Bytes H = Header(4, 4, 2);
  const Bytes D = Descriptor(0, 0, 2, 2);
  const Bytes Data = test::LiteralData(2, {1, 2, 3, 0});
  const Bytes Frame = Concat({D, Data});
  const Bytes Short(H.begin(), H.begin() + 13 + 6);
  const Bytes WithTable = Descriptor(0, 0, 2, 2, 3);
  const Bytes Loop = test::Loop(1);
  return {
      {"empty file", {}, "Premature end of data", {}},
      {"short signature", Text("GIF89"), "Premature end of data", {}},
      {"short screen descriptor", Text("GIF89a\x04"), "Premature end of data", {}},
      {"short global table", Short, "Premature end of data", {}},
      {"not a GIF", Text("\x89PNG\r\n\x1a\n...."), "Invalid GIF signature", {}},
      {"extension of an unknown label cut in a sub-block",
       Concat({H, {0x21, 0x99, 5, 'a', 'b'}}),
       "Premature end of data",
       {}},
      {"ends after the introducer", Concat({H, {0x21}}), "Unknown extension type", {}},
      {"ends after the application label", Concat({H, {0x21, 0xFF}}), "Unknown extension type", {}},
      {"ends in a 10-byte identifier",
       Concat({H, {0x21, 0xFF, 10}, Text("ABC")}),
       "Unknown extension type",
       {}},
      {"ends after the identifier",
       Concat({H, {0x21, 0xFF, 11}, Text("NETSCAPE2.0")}),
       "Unknown extension type",
       {}},
      {"application block size 5",
       Concat({H, {0x21, 0xFF, 5}, Text("ABCDE"), {0}, Frame}),
       "Unsupported Application Extension block size",
       {}},
      {"loop sub-block of 2 bytes",
       Concat({H, {0x21, 0xFF, 11}, Text("NETSCAPE2.0"), {2, 1, 0, 0}, Frame}),
       "Invalid GIF data",
       {}},
      {"buffer sub-block of 4 bytes",
       Concat({H, {0x21, 0xFF, 11}, Text("NETSCAPE2.0"), {4, 2, 0, 0, 0, 0}, Frame}),
       "Invalid GIF data",
       {}},
      {"loop extension cut in its count",
       Concat({H, {0x21, 0xFF, 11}, Text("NETSCAPE2.0"), {3, 1, 5}}),
       "Premature end of data",
       {}},
      {"loop extension without terminator",
       Concat({H, Bytes(Loop.begin(), Loop.end() - 1)}),
       "Premature end of data",
       {}},
      {"unknown application block cut",
       Concat({H, {0x21, 0xFF, 11}, Text("XMP DataXMP"), {9, 1, 2}}),
       "Premature end of data",
       {}},
      {"short graphic control extension",
       Concat({H, {0x21, 0xF9, 4, 0}}),
       "",
       {"Premature end of data"}},
      {"short plain text record", Concat({H, {0x21, 0x01, 12, 0, 0}}), "Premature end of data", {}},
      {"comment cut in a sub-block",
       Concat({H, {0x21, 0xFE, 5, 'a', 'b'}}),
       "Premature end of data",
       {}},
      {"short image descriptor",
       Concat({H, Bytes(D.begin(), D.begin() + 6)}),
       "Premature end of data",
       {}},
      {"short local table",
       Concat({H, Bytes(WithTable.begin(), WithTable.end() - 5)}),
       "Premature end of data",
       {}},
      {"data sub-block longer than the file",
       Concat({H, D, {2, 200, 0x8C, 0x2D}}),
       "",
       {"Premature end of data"}},
      {"frame of 65535 x 65535",
       Concat({H, Descriptor(0, 0, 65535, 65535), Data}),
       "Invalid image dimensions",
       {}},
      {"frame past the 16-bit screen",
       Concat({H, Descriptor(65000, 0, 600, 1), Data}),
       "Invalid image dimensions",
       {}},
      {"frame far larger than its data",
       Concat({H, Descriptor(0, 0, 4000, 4000), Data, {0x3B}}),
       "Invalid image dimensions",
       {}},
      {"zero frame on a screen reaching 65535",
       Concat({Header(65535, 1, 2), Descriptor(1, 0, 0, 0), Data}),
       "Invalid image dimensions",
       {"Image exceeds Logical Screen size"}},
      {"circular table entry",
       // 10 lies beyond the table, and is then defined from itself.
       Concat({H, Descriptor(0, 0, 4, 4), test::CodeData(2, {4, 1, 1, 1, 10, 10, 10, 10, 5})}),
       "Circular decoder table entry",
       {}},
  };
}

TEST_F(GIFReaderTest, BrokenFilesFailCleanlyWithTheirReason) {
  for (const BrokenCase& C : BrokenCases()) {
    SCOPED_TRACE(C.Name);
    const test::Loaded L = Load(C.File);
    EXPECT_EQ(L.Error, C.Error);
    EXPECT_EQ(L.Warnings, C.Warnings);
    // A failed load leaves the stream where it began.
    if (!C.Error.empty()) {
      EXPECT_EQ(L.EndPosition, 0);
    }
  }
}

TEST_F(GIFReaderTest, AFailedLoadKeepsTheFramesReadWhole) {
  const Bytes Frame = Concat({Descriptor(0, 0, 2, 1, 1), test::LiteralData(2, {1, 0})});
  const Bytes File = Concat({Header(2, 1), Frame, Frame, {0x21, 0xFE, 5, 'a'}});
  MemoryByteStream Stream(Concat({Text("junk"), File}));
  Stream.SetPosition(4);
  EXPECT_THROW(Image.LoadFromStream(Stream), GIFException);
  EXPECT_EQ(Stream.Position(), 4);
  EXPECT_EQ(Image.Images().Count(), 2);
  // Loading again starts over, at the same place.
  EXPECT_THROW(Image.LoadFromStream(Stream), GIFException);
  EXPECT_EQ(Image.Images().Count(), 2);
}

// Every prefix of a file with all kinds of blocks: a load either works or fails with a reason,
// and the frame count agrees with it.
TEST_F(GIFReaderTest, TruncatedAtEveryOffset) {
  std::mt19937 Rng(15);
  TGIFImage Source;
  BuildRichImage(Source, Rng);
  const Bytes File = test::SaveBytes(Source);
  const std::set<std::string> Reasons = {"Premature end of data", "Unknown extension type",
                                         "Invalid image dimensions"};
  int Failed = 0;
  for (size_t Size = 0; Size <= File.size(); ++Size) {
    const Bytes Prefix(File.begin(), File.begin() + Size);
    const test::Loaded L = Load(Prefix);
    if (!L.Error.empty()) {
      ++Failed;
      EXPECT_TRUE(Reasons.count(L.Error)) << Size << ": " << L.Error;
      EXPECT_EQ(L.EndPosition, 0);
    }
    int Count = -1;
    EXPECT_EQ(test::FrameCountError(Prefix, Count), L.Error) << Size;
    if (L.Error.empty()) {
      EXPECT_EQ(Count, Image.Images().Count()) << Size;
    }
  }
  EXPECT_GT(Failed, 0);
}

TEST_F(GIFReaderTest, DataAfterTheEndCodeAndAfterTheLastPixelIsPassedOver) {
  const Bytes Second = Concat({Descriptor(0, 0, 2, 1, 1), test::LiteralData(2, {3, 3})});
  // End code, then more sub-blocks.
  Bytes Data = Concat(
      {{2}, test::SubBlocks(Concat({test::PackCodes(2, {4, 1, 2, 5}), Bytes(300, 0xAB)}), 100)});
  EXPECT_EQ(Load(Concat({Header(2, 1), Descriptor(0, 0, 2, 1, 1), Data, Second, {0x3B}})).Error,
            "");
  ASSERT_EQ(Image.Images().Count(), 2);
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{1, 2}));
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(1)), (Bytes{3, 3}));

  // More codes than pixels, and no end code: the rest of the data is passed over.
  Data = Concat({{2}, test::SubBlocks(test::PackCodes(2, std::vector<int>(600, 1)), 50)});
  EXPECT_EQ(Load(Concat({Header(2, 1), Descriptor(0, 0, 2, 1, 1), Data, Second, {0x3B}})).Error,
            "");
  ASSERT_EQ(Image.Images().Count(), 2);
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(1)), (Bytes{3, 3}));

  // An end code before the last pixel: the data ends there, and the next frame is intact.
  Data = test::CodeData(2, {4, 1, 5, 1, 1, 1});
  EXPECT_EQ(Load(Concat({Header(2, 1), Descriptor(0, 0, 2, 1, 1), Data, Second, {0x3B}})).Error,
            "");
  ASSERT_EQ(Image.Images().Count(), 2);
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{1, 0}));
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(1)), (Bytes{3, 3}));
}

TEST_F(GIFReaderTest, OneByteSubBlocksDecodeAsLongOnes) {
  std::mt19937 Rng(16);
  TGIFImage Source;
  const Bytes P = RandomPixels(150 * 40, 256, Rng, true);
  test::AddFrame(Source, 150, 40, 256, P);
  const Bytes File = test::SaveBytes(Source);
  const test::ImageData D = test::ReadImageData(File, test::FirstImageDataOffset(File));
  const Bytes Rebuilt =
      Concat({Bytes(File.begin(), File.begin() + test::FirstImageDataOffset(File)),
              {static_cast<uint8_t>(D.MinCodeSize)},
              test::SubBlocks(D.Packed, 1),
              {0x3B}});
  const test::Loaded L = Load(Rebuilt);
  EXPECT_EQ(L.Error, "");
  EXPECT_TRUE(L.Warnings.empty());
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), P);
}

TEST_F(GIFReaderTest, WhatOneLoadMayAllocateIsBounded) {
  // Frames of 1000 x 1000 whose data is a clear and an end code: each would be 1 MB.
  const Bytes Frame = Concat({Descriptor(0, 0, 1000, 1000), test::CodeData(2, {4, 5})});
  Bytes File = Header(1000, 1000, 2);
  for (int i = 0; i < 5; ++i) File = Concat({File, Frame});
  // Enough bytes after the frames that the data could have held their pixels.
  File = Concat({File, {0x3B}, Bytes(1000 * 1000 / 4096, 0)});
  Image.Images().MaxLoadBytes = 3 * (1000 * 1000 + TGIFImageList::FrameLoadCharge);
  EXPECT_EQ(Load(File).Error, "Out of memory");
  EXPECT_EQ(Image.Images().Count(), 3);
  Image.Images().MaxLoadBytes = TGIFImageList::DefaultMaxLoadBytes;
  EXPECT_EQ(Load(File).Error, "");
  EXPECT_EQ(Image.Images().Count(), 5);

  // The frame count decodes nothing, so it is bounded only by the frames themselves.
  int Count = 0;
  EXPECT_EQ(test::FrameCountError(File, Count), "");
  EXPECT_EQ(Count, 5);

  // Frames of no size still cost their objects: millions of them do not fit.
  Bytes Tiny = Header(1, 1, 1);
  const Bytes Empty = Concat({Descriptor(0, 0, 1, 1), {2, 0}});
  for (int i = 0; i < 20000; ++i) Tiny.insert(Tiny.end(), Empty.begin(), Empty.end());
  Image.Images().MaxLoadBytes = 1000 * (TGIFImageList::FrameLoadCharge + 1);
  EXPECT_EQ(Load(Tiny).Error, "Out of memory");
  EXPECT_EQ(Image.Images().Count(), 1000);
}

TEST_F(GIFReaderTest, TheFrameCountDoesNotDecode) {
  // The LZW data of the second frame is broken: loading fails, counting does not look.
  const Bytes Good = Concat({Descriptor(0, 0, 2, 2), test::LiteralData(2, {1, 2, 3, 0})});
  const Bytes Broken =
      Concat({Descriptor(0, 0, 4, 4), test::CodeData(2, {4, 1, 1, 1, 10, 10, 10, 10, 5})});
  const Bytes File = Concat({Header(2, 2, 2), Good, Broken, Good, test::Comment("x"), {0x3B}});
  EXPECT_EQ(Load(File).Error, "Circular decoder table entry");
  int Count = 0;
  EXPECT_EQ(test::FrameCountError(File, Count), "");
  EXPECT_EQ(Count, 4);
}

TEST_F(GIFReaderTest, ProgressAndWarningSenders) {
  std::vector<std::tuple<TGIFPersistent*, TProgressStage, int, bool, std::string>> Events;
  Image.OnProgress = [&](TGIFPersistent* Sender, TProgressStage Stage, int Percent, bool Redraw,
                         const TGIFRect&, const std::string& Msg) {
    Events.emplace_back(Sender, Stage, Percent, Redraw, Msg);
  };
  const Bytes Frame = Concat({Descriptor(0, 0, 2, 1, 1), test::LiteralData(2, {1, 0})});
  const Bytes File = Concat({Header(2, 1), Frame, Frame, {0x3B}});
  MemoryByteStream Stream(File);
  Image.LoadFromStream(Stream);
  ASSERT_EQ(Events.size(), 4u);
  EXPECT_EQ(Events[0], std::make_tuple(static_cast<TGIFPersistent*>(&Image), psStarting, 0, false,
                                       std::string("Loading...")));
  EXPECT_EQ(std::get<0>(Events[1]), &Image.Images());
  EXPECT_EQ(std::get<1>(Events[2]), psRunning);
  EXPECT_EQ(std::get<2>(Events[2]), 98);  // the trailer is still to come
  EXPECT_EQ(Events[3], std::make_tuple(static_cast<TGIFPersistent*>(&Image), psEnding, 100, true,
                                       std::string("Loading...")));

  Events.clear();
  std::vector<TGIFPersistent*> Senders;
  Image.OnWarning = [&](TGIFPersistent* Sender, TGIFSeverity Severity, const std::string&) {
    EXPECT_EQ(Severity, gsWarning);
    Senders.push_back(Sender);
  };
  MemoryByteStream Odd(Concat({Header(2, 1), {0x21, 0xF9, 4}}));
  Image.LoadFromStream(Odd);
  ASSERT_EQ(Senders.size(), 1u);
  EXPECT_EQ(Senders[0], Image.Images().GetImage(0)->Extensions().GetExtension(0));
  EXPECT_EQ(std::get<2>(Events.back()), 100);

  MemoryByteStream Bad(Text("nope, not this"));
  EXPECT_THROW(Image.LoadFromStream(Bad), GIFException);
  EXPECT_EQ(Events.back(), std::make_tuple(static_cast<TGIFPersistent*>(&Image), psEnding, 0, true,
                                           std::string("Loading...")));
}

TEST_F(GIFReaderTest, FramesAreRenderedOnLoadWhenAsked) {
  const Bytes File =
      Concat({Header(2, 1), Descriptor(0, 0, 2, 1, 1), test::LiteralData(2, {1, 0}), {0x3B}});
  ASSERT_EQ(Load(File).Error, "");
  EXPECT_FALSE(Image.Images().GetImage(0)->HasBitmap());
  RenderFramesOnLoad = true;
  const std::string Error = Load(File).Error;
  RenderFramesOnLoad = false;
  ASSERT_EQ(Error, "");
  EXPECT_TRUE(Image.Images().GetImage(0)->HasBitmap());
}

TEST_F(GIFReaderTest, LoadFromFileAndCountFromFile) {
  std::mt19937 Rng(17);
  TGIFImage Source;
  BuildRichImage(Source, Rng);
  const std::string Name =
      (std::filesystem::temp_directory_path() / "qv_gif_reader_test.gif").string();
  Source.SaveToFile(Name);
  Image.LoadFromFile(Name);
  EXPECT_EQ(Image.Images().Count(), 4);
  EXPECT_EQ(GIFFrameCount(Name), 4);
  std::filesystem::remove(Name);
  EXPECT_THROW(Image.LoadFromFile(Name), ByteStreamError);
  EXPECT_THROW(GIFFrameCount(Name), ByteStreamError);
}

}  // namespace
}  // namespace qv
