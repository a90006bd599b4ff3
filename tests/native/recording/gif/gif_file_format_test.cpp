// The bytes of saved GIF files.
#include <gtest/gtest.h>

#include "recording/gif/gif_image.h"
#include "tests/native/recording/gif/gif_test_support.h"

namespace qv {
namespace {

using test::Bytes;
using test::Concat;
using test::Text;

Bytes RampTable(int Entries) {
  Bytes T;
  for (int i = 0; i < Entries; ++i) T.insert(T.end(), 3, static_cast<std::uint8_t>(i));
  return T;
}

TGIFGraphicControlExtension* AddDelay(TGIFSubImage* Frame, std::uint16_t Delay) {
  auto GCE = std::make_unique<TGIFGraphicControlExtension>(Frame);
  GCE->SetDelay(Delay);
  TGIFGraphicControlExtension* Raw = GCE.get();
  Frame->Extensions().Add(std::move(GCE));
  return Raw;
}

TGIFAppExtNSLoop* AddLoop(TGIFSubImage* Frame, std::uint16_t Loops) {
  auto Loop = std::make_unique<TGIFAppExtNSLoop>(Frame);
  Loop->SetLoops(Loops);
  TGIFAppExtNSLoop* Raw = Loop.get();
  Frame->Extensions().Add(std::move(Loop));
  return Raw;
}

TEST(GIFFileFormat, ARecorderGIF) {
  // What the recorder writes: frames with 256-colour local tables, a delay each, and the
  // loop extension after the first frame's control extension.
  TGIFImage Image;
  TGIFSubImage* First = test::AddFrame(Image, 2, 2, 256, Bytes{0, 1, 2, 3});
  AddDelay(First, 10);
  AddLoop(First, 0);
  TGIFSubImage* Second = test::AddFrame(Image, 2, 2, 256, Bytes{0, 1, 2, 3});
  AddDelay(Second, 20);

  // Codes 256 (clear), 0, 1, 2, 3, 257 (end) at 9 bits.
  const Bytes Data = {0x08, 0x07, 0x00, 0x01, 0x04, 0x10, 0x30, 0x20, 0x20, 0x00};
  const Bytes Descriptor = {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0x87};
  const Bytes Expected = Concat({
      Text("GIF89a"),
      {2, 0, 2, 0, 0x77, 0, 0},
      {0x21, 0xF9, 4, 0, 10, 0, 0, 0},
      {0x21, 0xFF, 0x0B},
      Text("NETSCAPE2.0"),
      {3, 1, 0, 0, 0},
      Descriptor,
      RampTable(256),
      Data,
      {0x21, 0xF9, 4, 0, 20, 0, 0, 0},
      Descriptor,
      RampTable(256),
      Data,
      {0x3B},
  });
  EXPECT_EQ(test::SaveBytes(Image), Expected);
}

TEST(GIFFileFormat, VersionComesFromTheFrames) {
  TGIFImage Image;
  TGIFSubImage* Frame = test::AddFrame(Image, 1, 1, 2, Bytes{0});
  // A sorted global table or an aspect ratio makes the header 89a, but not the file.
  Image.GlobalColorMap().Add(0);
  Image.GlobalColorMap().SetOptimized(true);
  Image.SetAspectRatio(49);
  EXPECT_EQ(Image.Header().Version(), gv89a);
  const Bytes Plain = test::SaveBytes(Image);
  EXPECT_EQ(Text("GIF87a"), Bytes(Plain.begin(), Plain.begin() + 6));

  Frame->ColorMap().SetOptimized(true);
  EXPECT_EQ(Image.Version(), gv89a);
  Frame->ColorMap().SetOptimized(false);
  AddDelay(Frame, 0);
  const Bytes File = test::SaveBytes(Image);
  EXPECT_EQ(Text("GIF89a"), Bytes(File.begin(), File.begin() + 6));
}

TEST(GIFFileFormat, AnImageWithoutFramesCannotBeSaved) {
  TGIFImage Image;
  MemoryByteStream Out;
  try {
    Image.SaveToStream(Out);
    FAIL();
  } catch (const GIFException& E) {
    EXPECT_STREQ(E.what(), "Unsupported GIF version");
  }
  EXPECT_TRUE(Out.Bytes().empty());
}

TEST(GIFFileFormat, TableSizesAndPackedFieldsFollowTheColourCount) {
  struct Case {
    int Colors;
    std::uint8_t FramePacked;
    int TableEntries;
    int CodeSize;
    std::uint8_t ScreenPacked;
  };
  const Case Cases[] = {{2, 0x80, 2, 2, 0x00},
                        {3, 0x81, 4, 2, 0x11},
                        {5, 0x82, 8, 3, 0x22},
                        {100, 0x86, 128, 7, 0x66},
                        {256, 0x87, 256, 8, 0x77}};
  for (const Case& C : Cases) {
    TGIFImage Image;
    test::AddFrame(Image, 3, 1, C.Colors, Bytes{0, 1, 1});
    const Bytes File = test::SaveBytes(Image);
    EXPECT_EQ(File[10], C.ScreenPacked) << C.Colors;
    EXPECT_EQ(File[13 + 9], C.FramePacked) << C.Colors;
    const std::size_t Data = 13 + 10 + 3 * C.TableEntries;
    EXPECT_EQ(File[Data], C.CodeSize) << C.Colors;
    // The padding is black.
    if (C.Colors < C.TableEntries) {
      EXPECT_EQ(File[Data - 1], 0);
    }
    EXPECT_EQ(File.back(), 0x3B);
  }
}

TEST(GIFFileFormat, FramesWithoutLocalTablesUseTheGlobalOne_AndKeepTheirInterlaceBit) {
  TGIFImage Image;
  const std::vector<TGIFColor> Map = test::Ramp(16);
  Image.GlobalColorMap().ImportColorMap(Map.data(), 16);
  TGIFSubImage* Plain = test::AddFrame(Image, 4, 3, 0, Bytes(12, 5));
  Plain->SetInterlaced(true);
  Plain->ImageDescriptor().PackedFields |= 0x18;  // reserved bits survive
  TGIFSubImage* Own = test::AddFrame(Image, 4, 3, 4, Bytes(12, 1));
  Own->SetInterlaced(true);

  const Bytes File = test::SaveBytes(Image);
  EXPECT_EQ(File[10], 0xB3);  // global table follows, 4 bits
  EXPECT_EQ(Bytes(File.begin() + 13, File.begin() + 13 + 48), RampTable(16));
  EXPECT_EQ(File[13 + 48 + 9], 0x58);
  EXPECT_EQ(File[13 + 48 + 10], 4);  // code size of the image's bits per pixel
  EXPECT_TRUE(Plain->Interlaced());
  EXPECT_FALSE(Own->Interlaced());  // a frame with its own table is written non-interlaced
}

TEST(GIFFileFormat, AGlobalTableSmallerThanAFrameTableIsSizedAsWritten) {
  TGIFImage Image;
  const std::vector<TGIFColor> Map = test::Ramp(4);
  Image.GlobalColorMap().ImportColorMap(Map.data(), 4);
  test::AddFrame(Image, 2, 1, 256, Bytes{0, 255});

  const Bytes File = test::SaveBytes(Image);
  EXPECT_EQ(File[10], 0xF1);       // resolution from the 8-bit frame, table of 4 entries
  EXPECT_EQ(File[13 + 12], 0x2C);  // the frame follows the 12 bytes of the table

  TGIFImage Loaded;
  MemoryByteStream Stream(File);
  Loaded.LoadFromStream(Stream);
  ASSERT_EQ(Loaded.Images().Count(), 1);
  EXPECT_EQ(Loaded.GlobalColorMap().Count(), 4);
  EXPECT_EQ(Loaded.Images().GetImage(0)->ColorMap().Count(), 256);
}

TEST(GIFFileFormat, NoColoursAnywhere) {
  TGIFImage Image;
  test::AddFrame(Image, 2, 1, 0, Bytes{0, 0});
  const Bytes File = test::SaveBytes(Image);
  EXPECT_EQ(File[10], 0x77);
  EXPECT_EQ(File[13 + 9], 0x00);
  EXPECT_EQ(File[13 + 10], 2);
}

TEST(GIFFileFormat, Extensions) {
  struct Case {
    const char* Name;
    std::function<void(TGIFSubImage*)> Add;
    Bytes Expected;
  };
  const Case Cases[] = {
      {"loop, no buffer size: 19 bytes", [](TGIFSubImage* F) { AddLoop(F, 3); },
       Concat({{0x21, 0xFF, 0x0B}, Text("NETSCAPE2.0"), {3, 1, 3, 0, 0}})},
      {"loop with a buffer size",
       [](TGIFSubImage* F) { AddLoop(F, 0x0102)->SetBufferSize(0x0A0B0C0D); },
       Concat({{0x21, 0xFF, 0x0B},
               Text("NETSCAPE2.0"),
               {3, 1, 2, 1, 5, 2, 0x0D, 0x0C, 0x0B, 0x0A, 0}})},
      {"control: disposal, user input, transparency",
       [](TGIFSubImage* F) {
         TGIFGraphicControlExtension* G = AddDelay(F, 0x1234);
         G->SetDisposal(dmPrevious);
         G->SetUserInput(true);
         G->SetTransparent(true);
         G->SetTransparentColorIndex(1);
       },
       {0x21, 0xF9, 4, 0x0F, 0x34, 0x12, 1, 0}},
      {"comment",
       [](TGIFSubImage* F) {
         auto C = std::make_unique<TGIFCommentExtension>(F);
         C->Text() = {"Hi", "", "there"};
         F->Extensions().Add(std::move(C));
       },
       Concat({{0x21, 0xFE, 2}, Text("Hi"), {5}, Text("there"), {0}})},
      {"plain text",
       [](TGIFSubImage* F) {
         auto T = std::make_unique<TGIFTextExtension>(F);
         T->SetLeft(1);
         T->SetTop(2);
         T->SetGridWidth(0x0304);
         T->SetGridHeight(5);
         T->SetCharWidth(6);
         T->SetCharHeight(7);
         T->SetForegroundColorIndex(1);
         T->SetBackgroundColorIndex(0);
         T->SetText({"ab"});
         F->Extensions().Add(std::move(T));
       },
       Concat({{0x21, 0x01, 12, 1, 0, 2, 0, 4, 3, 5, 0, 6, 7, 1, 0, 2}, Text("ab"), {0}})},
      {"unknown application",
       [](TGIFSubImage* F) {
         auto A = std::make_unique<TGIFUnknownAppExtension>(F);
         A->SetIdentifier("XMP Data");
         A->SetAuthentication("XMP");
         A->Blocks().push_back(std::make_unique<TGIFBlock>(2));
         A->Blocks().back()->Data()[0] = 0xAA;
         A->Blocks().back()->Data()[1] = 0xBB;
         F->Extensions().Add(std::move(A));
       },
       Concat({{0x21, 0xFF, 0x0B}, Text("XMP DataXMP"), {2, 0xAA, 0xBB, 0}})},
  };
  for (const Case& C : Cases) {
    TGIFImage One;
    TGIFSubImage* F = test::AddFrame(One, 1, 1, 2, Bytes{0});
    C.Add(F);
    const Bytes File = test::SaveBytes(One);
    const Bytes Written(File.begin() + 13, File.begin() + 13 + C.Expected.size());
    EXPECT_EQ(Written, C.Expected) << C.Name;
    EXPECT_EQ(File[13 + C.Expected.size()], 0x2C) << C.Name;
  }
}

TEST(GIFFileFormat, AFrameWithoutPixelsWritesOnlyItsExtensions) {
  TGIFImage Image;
  test::AddFrame(Image, 1, 1, 2, Bytes{1});
  auto Trailing = std::make_unique<TGIFSubImage>(&Image);
  auto Comment = std::make_unique<TGIFCommentExtension>(Trailing.get());
  Comment->Text() = {"end"};
  Trailing->Extensions().Add(std::move(Comment));
  Image.Add(std::move(Trailing));

  const Bytes File = test::SaveBytes(Image);
  const Bytes Tail(File.end() - 8, File.end());
  EXPECT_EQ(Tail, Concat({{0x21, 0xFE, 3}, Text("end"), {0, 0x3B}}));
}

TEST(GIFFileFormat, Exactly255BytesOfImageDataAreOneFullSubBlock) {
  // Find a frame whose codes pack into exactly 255 bytes.
  for (int W = 50; W < 1000; ++W) {
    TGIFImage Image;
    Bytes Pixels(W);
    for (int i = 0; i < W; ++i) Pixels[i] = static_cast<std::uint8_t>((i * 7919) % 251);
    test::AddFrame(Image, W, 1, 256, Pixels);
    const Bytes File = test::SaveBytes(Image);
    const test::ImageData D = test::ReadImageData(File, test::FirstImageDataOffset(File));
    if (D.Packed.size() != 255) continue;
    EXPECT_EQ(D.BlockSizes, std::vector<int>{255});
    EXPECT_EQ(D.End + 1, File.size());  // the terminator came right after, then the trailer
    return;
  }
  FAIL() << "no frame packs into 255 bytes";
}

TEST(GIFFileFormat, CompressionChoosesTheEncoder) {
  TGIFImage Image;
  Bytes Pixels(5000, 2);
  for (std::size_t i = 0; i < Pixels.size(); i += 97) Pixels[i] = 1;
  test::AddFrame(Image, 100, 50, 4, Pixels);
  const Bytes LZW = test::SaveBytes(Image);
  Image.SetCompression(gcRLE);
  const Bytes RLE = test::SaveBytes(Image);
  EXPECT_NE(LZW, RLE);
  for (const Bytes* File : {&LZW, &RLE}) {
    const test::ImageData D = test::ReadImageData(*File, test::FirstImageDataOffset(*File));
    EXPECT_EQ(test::DecodeCodes(D.Packed, D.MinCodeSize).Pixels, Pixels);
  }
}

TEST(GIFFileFormat, APixelOutsideTheTableFailsTheSave) {
  TGIFImage Image;
  test::AddFrame(Image, 2, 1, 2, Bytes{0, 2});
  MemoryByteStream Out;
  try {
    Image.SaveToStream(Out);
    FAIL();
  } catch (const GIFException& E) {
    EXPECT_STREQ(E.what(), "Color not in color table");
  }
  EXPECT_NE(Out.Bytes().back(), 0x3B);
}

}  // namespace
}  // namespace qv
