// The bytes of saved GIF files.
#include <gtest/gtest.h>

#include "recording/gif/gif_image.h"
#include "tests/native/recording/gif/gif_test_support.h"

namespace qv {
namespace {

using test::Bytes;
using test::Concat;
using test::Text;

// Entry i is the grey (i, i, i), so a table that is misplaced by even a few bytes differs from the
// expected file.
Bytes RampTable(int entries) {
  Bytes t;
  for (int i = 0; i < entries; ++i) t.insert(t.end(), 3, static_cast<uint8_t>(i));
  return t;
}

// The frame takes ownership, and the returned pointer is good for as long as the frame keeps the
// extension. Extensions are saved in the order they were added, ahead of their frame's image
// descriptor.
TGIFGraphicControlExtension* AddDelay(TGIFSubImage* frame, uint16_t delay) {
  auto gce = std::make_unique<TGIFGraphicControlExtension>(frame);
  gce->SetDelay(delay);
  TGIFGraphicControlExtension* raw = gce.get();
  frame->Extensions().Add(std::move(gce));
  return raw;
}

TGIFAppExtNSLoop* AddLoop(TGIFSubImage* frame, uint16_t loops) {
  auto loop = std::make_unique<TGIFAppExtNSLoop>(frame);
  loop->SetLoops(loops);
  TGIFAppExtNSLoop* raw = loop.get();
  frame->Extensions().Add(std::move(loop));
  return raw;
}

TEST(GIFFileFormat, ARecorderGIF) {
  // What the recorder writes: frames with 256-colour local tables, a delay each, and the
  // loop extension after the first frame's control extension.
  TGIFImage image;
  TGIFSubImage* first = test::AddFrame(image, 2, 2, 256, Bytes{0, 1, 2, 3});
  AddDelay(first, 10);
  AddLoop(first, 0);
  TGIFSubImage* second = test::AddFrame(image, 2, 2, 256, Bytes{0, 1, 2, 3});
  AddDelay(second, 20);

  // Codes 256 (clear), 0, 1, 2, 3, 257 (end) at 9 bits.
  const Bytes data = {0x08, 0x07, 0x00, 0x01, 0x04, 0x10, 0x30, 0x20, 0x20, 0x00};
  // Position 0,0 and size 2 x 2 are stored low byte first. The last byte, 0x87, is the local table
  // flag 0x80 with size field 7, which stands for 2^(7+1) = 256 entries.
  const Bytes descriptor = {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0x87};
  // In the data, six codes of 9 bits are 54 bits and fill the seven bytes that its second value
  // announces. The screen's 0x77 lacks the 0x80 flag, so no global table follows it and the first
  // extension starts at byte 13.
  const Bytes expected = Concat({
      Text("GIF89a"),
      {2, 0, 2, 0, 0x77, 0, 0},
      {0x21, 0xF9, 4, 0, 10, 0, 0, 0},
      {0x21, 0xFF, 0x0B},
      Text("NETSCAPE2.0"),
      {3, 1, 0, 0, 0},
      descriptor,
      RampTable(256),
      data,
      {0x21, 0xF9, 4, 0, 20, 0, 0, 0},
      descriptor,
      RampTable(256),
      data,
      {0x3B},
  });
  EXPECT_EQ(test::SaveBytes(image), expected);
}

TEST(GIFFileFormat, VersionComesFromTheFrames) {
  TGIFImage image;
  TGIFSubImage* frame = test::AddFrame(image, 1, 1, 2, Bytes{0});
  // A sorted global table or an aspect ratio makes the header 89a, but not the file.
  image.GlobalColorMap().Add(0);
  // The header's own version and the version written to the file are separate answers: the first
  // reacts to these settings, the second does not.
  image.GlobalColorMap().SetOptimized(true);
  image.SetAspectRatio(49);
  EXPECT_EQ(image.Header().Version(), gv89a);
  const Bytes plain = test::SaveBytes(image);
  EXPECT_EQ(Text("GIF87a"), Bytes(plain.begin(), plain.begin() + 6));

  frame->ColorMap().SetOptimized(true);
  EXPECT_EQ(image.Version(), gv89a);
  frame->ColorMap().SetOptimized(false);
  // A control extension needs 89a by being there, even with a delay of 0.
  AddDelay(frame, 0);
  const Bytes file = test::SaveBytes(image);
  EXPECT_EQ(Text("GIF89a"), Bytes(file.begin(), file.begin() + 6));
}

TEST(GIFFileFormat, AnImageWithoutFramesCannotBeSaved) {
  TGIFImage image;
  TMemoryByteStream out;
  try {
    image.SaveToStream(out);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Unsupported GIF version");
  }
  // The failure comes before the first byte is written, so the stream is left as it was.
  EXPECT_TRUE(out.Bytes().empty());
}

TEST(GIFFileFormat, TableSizesAndPackedFieldsFollowTheColourCount) {
  // Five colours show the pattern. They need 3 bits, so 8 entries are written, the size field is 2
  // and the frame byte is 0x82; the screen byte holds 2 twice, as resolution and as table size.
  // The code size is also 3, but it does not fall below 2, which is why two colours get 2 rather
  // than 1.
  struct Case {
    int Colors;
    uint8_t FramePacked;
    int TableEntries;
    int CodeSize;
    uint8_t ScreenPacked;
  };
  const Case cases[] = {{2, 0x80, 2, 2, 0x00},
                        {3, 0x81, 4, 2, 0x11},
                        {5, 0x82, 8, 3, 0x22},
                        {100, 0x86, 128, 7, 0x66},
                        {256, 0x87, 256, 8, 0x77}};
  for (const Case& c : cases) {
    TGIFImage image;
    test::AddFrame(image, 3, 1, c.Colors, Bytes{0, 1, 1});
    const Bytes file = test::SaveBytes(image);
    EXPECT_EQ(file[10], c.ScreenPacked) << c.Colors;
    // The signature and screen descriptor take 13 bytes, and with no global table the 10-byte
    // image descriptor comes next, its packed byte last.
    EXPECT_EQ(file[13 + 9], c.FramePacked) << c.Colors;
    // For five colours this is 13 + 10 + 24 = 47, the code size byte just behind the table.
    const size_t data = 13 + 10 + 3 * c.TableEntries;
    EXPECT_EQ(file[data], c.CodeSize) << c.Colors;
    // The padding is black.
    if (c.Colors < c.TableEntries) {
      EXPECT_EQ(file[data - 1], 0);
    }
    EXPECT_EQ(file.back(), 0x3B);
  }
}

TEST(GIFFileFormat, FramesWithoutLocalTablesUseTheGlobalOne_AndKeepTheirInterlaceBit) {
  TGIFImage image;
  const std::vector<TGIFColor> map = test::Ramp(16);
  image.GlobalColorMap().ImportColorMap(map.data(), 16);
  TGIFSubImage* plain = test::AddFrame(image, 4, 3, 0, Bytes(12, 5));
  plain->SetInterlaced(true);
  plain->ImageDescriptor().PackedFields |= 0x18;  // reserved bits survive
  TGIFSubImage* own = test::AddFrame(image, 4, 3, 4, Bytes(12, 1));
  own->SetInterlaced(true);

  const Bytes file = test::SaveBytes(image);
  // 0xB3 is 0x80 for the table, 3 in the resolution bits and 3 as size field, giving 2^(3+1) = 16
  // entries in 48 bytes.
  EXPECT_EQ(file[10], 0xB3);  // global table follows, 4 bits
  EXPECT_EQ(Bytes(file.begin() + 13, file.begin() + 13 + 48), RampTable(16));
  // 0x58 is the interlace bit 0x40 together with the reserved bits 0x18 set above. The local table
  // flag is absent.
  EXPECT_EQ(file[13 + 48 + 9], 0x58);
  EXPECT_EQ(file[13 + 48 + 10], 4);  // code size of the image's bits per pixel
  EXPECT_TRUE(plain->Interlaced());
  // The flag set above reads false once the image has been saved, so saving is not free of effects
  // on the frame.
  EXPECT_FALSE(own->Interlaced());  // a frame with its own table is written non-interlaced
}

TEST(GIFFileFormat, AGlobalTableSmallerThanAFrameTableIsSizedAsWritten) {
  TGIFImage image;
  const std::vector<TGIFColor> map = test::Ramp(4);
  image.GlobalColorMap().ImportColorMap(map.data(), 4);
  test::AddFrame(image, 2, 1, 256, Bytes{0, 255});

  const Bytes file = test::SaveBytes(image);
  // The size field 1 gives 2^(1+1) = 4 entries. Had it followed the 8-bit frame, a reader would
  // take 768 bytes for the table and swallow the frame, which the reload below would reveal.
  EXPECT_EQ(file[10], 0xF1);       // resolution from the 8-bit frame, table of 4 entries
  EXPECT_EQ(file[13 + 12], 0x2C);  // the frame follows the 12 bytes of the table

  TGIFImage loaded;
  TMemoryByteStream stream(file);
  loaded.LoadFromStream(stream);
  ASSERT_EQ(loaded.Images().Count(), 1);
  EXPECT_EQ(loaded.GlobalColorMap().Count(), 4);
  EXPECT_EQ(loaded.Images().GetImage(0)->ColorMap().Count(), 256);
}

TEST(GIFFileFormat, NoColoursAnywhere) {
  TGIFImage image;
  test::AddFrame(image, 2, 1, 0, Bytes{0, 0});
  const Bytes file = test::SaveBytes(image);
  // Without any table the screen byte still states 8 bits, while the frame's packed byte is 0 and
  // the code size is the minimum of 2.
  EXPECT_EQ(file[10], 0x77);
  EXPECT_EQ(file[13 + 9], 0x00);
  EXPECT_EQ(file[13 + 10], 2);
}

TEST(GIFFileFormat, Extensions) {
  struct Case {
    const char* Name;
    std::function<void(TGIFSubImage*)> Add;
    Bytes Expected;
  };
  const Case cases[] = {
      {"loop, no buffer size: 19 bytes", [](TGIFSubImage* f) { AddLoop(f, 3); },
       Concat({{0x21, 0xFF, 0x0B}, Text("NETSCAPE2.0"), {3, 1, 3, 0, 0}})},
      {"loop with a buffer size",
       [](TGIFSubImage* f) { AddLoop(f, 0x0102)->SetBufferSize(0x0A0B0C0D); },
       Concat({{0x21, 0xFF, 0x0B},
               Text("NETSCAPE2.0"),
               {3, 1, 2, 1, 5, 2, 0x0D, 0x0C, 0x0B, 0x0A, 0}})},
      {"control: disposal, user input, transparency",
       [](TGIFSubImage* f) {
         // The packed byte 0x0F is disposal 3 shifted left by two (0x0C), user input (2) and
         // transparency (1). The delay 0x1234 is stored as 0x34, 0x12.
         TGIFGraphicControlExtension* g = AddDelay(f, 0x1234);
         g->SetDisposal(dmPrevious);
         g->SetUserInput(true);
         g->SetTransparent(true);
         g->SetTransparentColorIndex(1);
       },
       {0x21, 0xF9, 4, 0x0F, 0x34, 0x12, 1, 0}},
      {"comment",
       [](TGIFSubImage* f) {
         auto c = std::make_unique<TGIFCommentExtension>(f);
         // The empty line is left out of the file, because a sub-block of length 0 would end the
         // extension before "there".
         c->Text() = {"Hi", "", "there"};
         f->Extensions().Add(std::move(c));
       },
       Concat({{0x21, 0xFE, 2}, Text("Hi"), {5}, Text("there"), {0}})},
      {"plain text",
       [](TGIFSubImage* f) {
         // The fields fill a fixed block of 12 bytes, with positions and grid size as two bytes
         // each, low byte first, and the character size and colours as one byte each. The text
         // follows in sub-blocks of its own.
         auto t = std::make_unique<TGIFTextExtension>(f);
         t->SetLeft(1);
         t->SetTop(2);
         t->SetGridWidth(0x0304);
         t->SetGridHeight(5);
         t->SetCharWidth(6);
         t->SetCharHeight(7);
         t->SetForegroundColorIndex(1);
         t->SetBackgroundColorIndex(0);
         t->SetText({"ab"});
         f->Extensions().Add(std::move(t));
       },
       Concat({{0x21, 0x01, 12, 1, 0, 2, 0, 4, 3, 5, 0, 6, 7, 1, 0, 2}, Text("ab"), {0}})},
      {"unknown application",
       [](TGIFSubImage* f) {
         auto a = std::make_unique<TGIFUnknownAppExtension>(f);
         // Eight characters of identifier and three of authentication make up the 11 bytes
         // announced by 0x0B.
         a->SetIdentifier("XMP Data");
         a->SetAuthentication("XMP");
         a->Blocks().push_back(std::make_unique<TGIFBlock>(2));
         a->Blocks().back()->Data()[0] = 0xAA;
         a->Blocks().back()->Data()[1] = 0xBB;
         f->Extensions().Add(std::move(a));
       },
       Concat({{0x21, 0xFF, 0x0B}, Text("XMP DataXMP"), {2, 0xAA, 0xBB, 0}})},
  };
  for (const Case& c : cases) {
    TGIFImage one;
    TGIFSubImage* f = test::AddFrame(one, 1, 1, 2, Bytes{0});
    c.Add(f);
    const Bytes file = test::SaveBytes(one);
    // The comparison covers just the expected length, so the check for 0x2C after it is what
    // catches surplus bytes: the image descriptor has to follow at once.
    const Bytes written(file.begin() + 13, file.begin() + 13 + c.Expected.size());
    EXPECT_EQ(written, c.Expected) << c.Name;
    EXPECT_EQ(file[13 + c.Expected.size()], 0x2C) << c.Name;
  }
}

TEST(GIFFileFormat, AFrameWithoutPixelsWritesOnlyItsExtensions) {
  TGIFImage image;
  test::AddFrame(image, 1, 1, 2, Bytes{1});
  // This frame gets no bounds and no pixels, so neither a descriptor nor image data is written for
  // it. Its comment still goes out, followed directly by the trailer.
  auto trailing = std::make_unique<TGIFSubImage>(&image);
  auto comment = std::make_unique<TGIFCommentExtension>(trailing.get());
  comment->Text() = {"end"};
  trailing->Extensions().Add(std::move(comment));
  image.Add(std::move(trailing));

  const Bytes file = test::SaveBytes(image);
  const Bytes tail(file.end() - 8, file.end());
  EXPECT_EQ(tail, Concat({{0x21, 0xFE, 3}, Text("end"), {0, 0x3B}}));
}

TEST(GIFFileFormat, Exactly255BytesOfImageDataAreOneFullSubBlock) {
  // Find a frame whose codes pack into exactly 255 bytes.
  for (int w = 50; w < 1000; ++w) {
    TGIFImage image;
    Bytes pixels(w);
    // 251 is prime and does not divide 7919, so no value repeats within 251 pixels and LZW finds
    // nothing to join. A clear code, 224 pixels and an end code at 9 bits make 2034 bits, which
    // round up to 255 bytes.
    for (int i = 0; i < w; ++i) pixels[i] = static_cast<uint8_t>((i * 7919) % 251);
    test::AddFrame(image, w, 1, 256, pixels);
    const Bytes file = test::SaveBytes(image);
    const test::ImageData d = test::ReadImageData(file, test::FirstImageDataOffset(file));
    // Other widths are passed over; a block filled to the brim is the edge where a stray empty or
    // second sub-block could appear.
    if (d.Packed.size() != 255) continue;
    EXPECT_EQ(d.BlockSizes, std::vector<int>{255});
    EXPECT_EQ(d.End + 1, file.size());  // the terminator came right after, then the trailer
    return;
  }
  FAIL() << "no frame packs into 255 bytes";
}

TEST(GIFFileFormat, CompressionChoosesTheEncoder) {
  TGIFImage image;
  Bytes pixels(5000, 2);
  // Long runs with a break every 97 pixels suit both encoders, yet their code streams differ.
  for (size_t i = 0; i < pixels.size(); i += 97) pixels[i] = 1;
  test::AddFrame(image, 100, 50, 4, pixels);
  const Bytes lzw = test::SaveBytes(image);
  // The setting is read at save time, so the same image can be written both ways without touching
  // its pixels.
  image.SetCompression(gcRLE);
  const Bytes rle = test::SaveBytes(image);
  EXPECT_NE(lzw, rle);
  for (const Bytes* file : {&lzw, &rle}) {
    const test::ImageData d = test::ReadImageData(*file, test::FirstImageDataOffset(*file));
    EXPECT_EQ(test::DecodeCodes(d.Packed, d.MinCodeSize).Pixels, pixels);
  }
}

TEST(GIFFileFormat, APixelOutsideTheTableFailsTheSave) {
  TGIFImage image;
  // Two colours allow the indexes 0 and 1, so the second pixel has no colour.
  test::AddFrame(image, 2, 1, 2, Bytes{0, 2});
  TMemoryByteStream out;
  try {
    image.SaveToStream(out);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color not in color table");
  }
  // The error arises after output has begun, unlike the save without frames. The stream holds a
  // partial file that lacks its trailer, and the caller has to discard it.
  EXPECT_NE(out.Bytes().back(), 0x3B);
}

}  // namespace
}  // namespace qv
