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
#include "tests/support/test_paths.h"

namespace qv {
namespace {

using test::Bytes;
using test::Concat;
using test::Descriptor;
using test::Header;
using test::RandomPixels;
using test::Text;

using Strings = std::vector<std::string>;

// A frame without image data gives an empty vector instead of a range built from a null pointer,
// so frames with and without pixels can be compared with the same EXPECT_EQ.
Bytes PixelsOf(const TGIFSubImage& frame) {
  return frame.Data() ? Bytes(frame.Data(), frame.Data() + frame.DataSize()) : Bytes{};
}

// Every extension kind (one of a label no class knows), frames with local and global tables,
// interlace, transparency, an offset frame and a trailing frame of extensions only.
void BuildRichImage(TGIFImage& image, std::mt19937& rng) {
  // 64 colours need 6 bits, so the 60-colour and 2-colour local tables below both stay within the
  // global size. That lets the reload expect a global count of exactly 64.
  const std::vector<TGIFColor> global = test::Ramp(64);
  image.GlobalColorMap().ImportColorMap(global.data(), 64);
  image.SetBackgroundColorIndex(3);
  image.SetAspectRatio(49);

  // Local tables no larger than the global one: the screen descriptor gives the global table
  // the largest size of all tables.
  TGIFSubImage* first = test::AddFrame(image, 37, 23, 60, RandomPixels(37 * 23, 60, rng, false));
  // Each extension is built with the frame it will belong to and then moved into that frame's
  // list. The order of the Add calls matters: the reload test fetches extensions by index, this
  // one as 0 and the loop extension as 1.
  auto gce = std::make_unique<TGIFGraphicControlExtension>(first);
  gce->SetDelay(7);
  gce->SetDisposal(dmBackground);
  gce->SetUserInput(true);
  first->Extensions().Add(std::move(gce));
  auto loop = std::make_unique<TGIFAppExtNSLoop>(first);
  loop->SetLoops(3);
  // Four different bytes, so a reader or writer that swaps or drops one of them gives another
  // number.
  loop->SetBufferSize(0x01020304);
  first->Extensions().Add(std::move(loop));

  // A colour count of 0 gives the frame no local table, so its indexes, drawn from 64 values,
  // refer to the global one. The frame lies at 11, 5 and ends at 30, 18, inside the first frame's
  // 37 x 23.
  TGIFSubImage* second =
      test::AddFrame(image, 19, 13, 0, RandomPixels(19 * 13, 64, rng, true), 11, 5);
  second->SetInterlaced(true);
  auto transparent = std::make_unique<TGIFGraphicControlExtension>(second);
  transparent->SetTransparent(true);
  transparent->SetTransparentColorIndex(9);
  transparent->SetDisposal(dmPrevious);
  second->Extensions().Add(std::move(transparent));
  auto comment = std::make_unique<TGIFCommentExtension>(second);
  // 255 bytes is the longest a sub-block can be. The text after it must come back as a line of its
  // own and not joined to the full block before it.
  comment->Text() = {"first line", std::string(255, 'x'), "after a full block"};
  second->Extensions().Add(std::move(comment));

  TGIFSubImage* third = test::AddFrame(image, 40, 30, 2, RandomPixels(40 * 30, 2, rng, false));
  auto plainText = std::make_unique<TGIFTextExtension>(third);
  plainText->SetLeft(1);
  plainText->SetTop(2);
  // 300 does not fit in one byte, so the grid width shows that both bytes of the 16-bit field are
  // written and read.
  plainText->SetGridWidth(300);
  plainText->SetGridHeight(4);
  plainText->SetCharWidth(8);
  plainText->SetCharHeight(16);
  plainText->SetForegroundColorIndex(1);
  plainText->SetText({"hello"});
  third->Extensions().Add(std::move(plainText));
  auto app = std::make_unique<TGIFUnknownAppExtension>(third);
  app->SetIdentifier("QVTESTAP");
  app->SetAuthentication("1.0");
  // The shortest and the longest possible sub-block and one in between. Byte i holds size + i cut
  // to 8 bits, so the 255-byte block runs 255, 0, 1 and so on, and the last byte of the 17-byte
  // block is 17 + 16 = 33, which the reload test checks.
  for (uint8_t size : {1, 255, 17}) {
    auto block = std::make_unique<TGIFBlock>(size);
    for (int i = 0; i < size; ++i) block->Data()[i] = static_cast<uint8_t>(size + i);
    app->Blocks().push_back(std::move(block));
  }
  third->Extensions().Add(std::move(app));
  // The label is passed to the constructor, since the class itself stands for no fixed one; the
  // reader must hand the same label back through ExtensionType().
  auto named = std::make_unique<TGIFUnknownExtension>(third, 0xCE);
  named->Blocks().push_back(std::make_unique<TGIFBlock>(3));
  std::memcpy(named->Blocks()[0]->Data(), "abc", 3);
  third->Extensions().Add(std::move(named));

  // This frame gets a comment and no pixels. It counts as an image in the list, which is why the
  // tests that use this picture expect four frames and not three.
  auto trailing = std::make_unique<TGIFSubImage>(&image);
  auto note = std::make_unique<TGIFCommentExtension>(trailing.get());
  note->Text() = {"the end"};
  trailing->Extensions().Add(std::move(note));
  image.Add(std::move(trailing));
}

// Each test gets a fresh Image, but several loads within one test share it. A load replaces the
// frames of the one before, while settings such as MaxLoadBytes stay, so tests that change a
// setting put it back before relying on the usual one.
class GIFReaderTest : public ::testing::Test {
 protected:
  // Errors come back as text, empty when the load worked, together with the warnings and the final
  // stream position. Tests compare these instead of catching exceptions themselves.
  test::Loaded Load(const Bytes& file) { return test::Load(Image, file); }
  TGIFImage Image;
};

// The whole path is checked in a ring: build, save, load, compare with the source, save again. The
// comparison of parts shows where a difference lies, and the last comparison of bytes covers
// whatever the single checks do not name.
TEST_F(GIFReaderTest, WhatWeWriteComesBackWhole) {
  std::mt19937 rng(11);
  TGIFImage source;
  BuildRichImage(source, rng);
  const Bytes file = test::SaveBytes(source);

  const test::Loaded l = Load(file);
  ASSERT_EQ(l.Error, "");
  EXPECT_TRUE(l.Warnings.empty());
  // The reader must stop exactly behind the trailer, having neither left bytes unread nor run past
  // them.
  EXPECT_EQ(l.EndPosition, static_cast<int64_t>(file.size()));
  EXPECT_EQ(Image.Width(), source.Width());
  EXPECT_EQ(Image.Height(), source.Height());
  EXPECT_EQ(Image.GlobalColorMap().Count(), 64);
  EXPECT_EQ(Image.BackgroundColorIndex(), 3);
  EXPECT_EQ(Image.AspectRatio(), 49);
  // ASSERT and not EXPECT, because the loop and the references below index all four frames and
  // would reach past the list if fewer had been read.
  ASSERT_EQ(Image.Images().Count(), 4);
  for (int i = 0; i < 4; ++i) {
    const TGIFSubImage& a = *source.Images().GetImage(i);
    const TGIFSubImage& b = *Image.Images().GetImage(i);
    EXPECT_EQ(b.BoundsRect(), a.BoundsRect()) << i;
    EXPECT_EQ(b.Interlaced(), a.Interlaced()) << i;
    // Tables come back padded to their power of two.
    const int colors = a.ColorMap().Count();
    // The first frame's 60 colours come back as 1 << 6 = 64 and the third frame's 2 as 1 << 1 = 2.
    // A frame without a local table must still have none, so 0 is kept apart from the shift.
    EXPECT_EQ(b.ColorMap().Count(), colors ? 1 << BitsForColors(colors) : 0) << i;
    EXPECT_EQ(PixelsOf(b), PixelsOf(a)) << i;
    EXPECT_EQ(b.Extensions().Count(), a.Extensions().Count()) << i;
    EXPECT_EQ(b.Transparent(), a.Transparent()) << i;
  }
  const TGIFSubImage& first = *Image.Images().GetImage(0);
  ASSERT_NE(first.GraphicControlExtension(), nullptr);
  EXPECT_EQ(first.GraphicControlExtension()->Delay(), 7);
  EXPECT_EQ(first.GraphicControlExtension()->Disposal(), dmBackground);
  EXPECT_TRUE(first.GraphicControlExtension()->UserInput());
  // The cast doubles as a check of the class: had the reader kept the loop extension as an unknown
  // application extension, the pointer would be null and the test would stop here.
  const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(first.Extensions().GetExtension(1));
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->Loops(), 3);
  EXPECT_EQ(loop->BufferSize(), 0x01020304u);

  const TGIFSubImage& second = *Image.Images().GetImage(1);
  EXPECT_EQ(second.GraphicControlExtension()->TransparentColorIndex(), 9);
  EXPECT_EQ(second.GraphicControlExtension()->Disposal(), dmPrevious);
  const auto* comment =
      dynamic_cast<const TGIFCommentExtension*>(second.Extensions().GetExtension(1));
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->Text(), (Strings{"first line", std::string(255, 'x'), "after a full block"}));

  const TGIFSubImage& third = *Image.Images().GetImage(2);
  const auto* plainText =
      dynamic_cast<const TGIFTextExtension*>(third.Extensions().GetExtension(0));
  ASSERT_NE(plainText, nullptr);
  EXPECT_EQ(plainText->GridWidth(), 300);
  EXPECT_EQ(plainText->CharHeight(), 16);
  EXPECT_EQ(plainText->ForegroundColorIndex(), 1);
  EXPECT_EQ(plainText->Text(), Strings{"hello"});
  auto* app = dynamic_cast<TGIFUnknownAppExtension*>(third.Extensions().GetExtension(1));
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->Identifier(), "QVTESTAP");
  EXPECT_EQ(app->Authentication(), "1.0");
  ASSERT_EQ(app->Blocks().size(), 3u);
  EXPECT_EQ(app->Blocks()[1]->Size(), 255);
  // The last byte of the last block: it is right only if the lengths of all blocks before it were
  // followed exactly.
  EXPECT_EQ(app->Blocks()[2]->Data()[16], 17 + 16);
  auto* named = dynamic_cast<TGIFUnknownExtension*>(third.Extensions().GetExtension(2));
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->ExtensionType(), 0xCE);
  ASSERT_EQ(named->Blocks().size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(named->Blocks()[0]->Data()), 3), "abc");

  const TGIFSubImage& trailing = *Image.Images().GetImage(3);
  EXPECT_TRUE(trailing.Empty());
  EXPECT_EQ(
      dynamic_cast<const TGIFCommentExtension*>(trailing.Extensions().GetExtension(0))->Text(),
      Strings{"the end"});

  // And what was read writes the same file again.
  EXPECT_EQ(test::SaveBytes(Image), file);
}

// Pixels go through the writer and back for both encoders, so a mismatch may come from either
// side; the message names the colour count, the kind of pixels and the encoder that failed.
TEST_F(GIFReaderTest, EveryCodeSizeAndBothEncodersAcrossTableResets) {
  std::mt19937 rng(12);
  for (TGIFCompression compression : {gcLZW, gcRLE}) {
    // The counts lie on both sides of the powers of two, where the number of bits per pixel
    // changes: 16 colours need 4 bits, 17 need 5. 2 and 256 are the two ends of the range.
    for (int colors : {2, 3, 4, 5, 8, 9, 16, 17, 32, 33, 64, 65, 128, 129, 255, 256}) {
      for (bool smooth : {false, true}) {
        TGIFImage source;
        source.SetCompression(compression);
        // Up to 65 colours a frame has 97 x 61 = 5917 pixels; from 128 on it has 320 x 200 =
        // 64000, many times the 4096 codes an LZW table of a GIF can hold, so large alphabets also
        // run through full tables.
        const int w = colors > 100 ? 320 : 97, h = colors > 100 ? 200 : 61;
        const Bytes p = RandomPixels(static_cast<size_t>(w) * h, colors, rng, smooth);
        test::AddFrame(source, w, h, colors, p);
        ASSERT_EQ(Load(test::SaveBytes(source)).Error, "");
        ASSERT_EQ(Image.Images().Count(), 1);
        EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), p)
            << colors << " colours, smooth " << smooth << ", RLE " << (compression == gcRLE);
      }
    }
  }
}

// Interlaced rows come in four passes: from row 0 in steps of 8, from 4 in steps of 8, from 2 in
// steps of 4, from 1 in steps of 2. Small heights leave passes empty: height 1 has only the first,
// height 2 only the first and last. Up to 19, the first pass reaches a third row, 16.
TEST_F(GIFReaderTest, InterlacedFramesOfEveryHeight) {
  std::mt19937 rng(13);
  TGIFImage source;
  const std::vector<TGIFColor> map = test::Ramp(16);
  source.GlobalColorMap().ImportColorMap(map.data(), 16);
  for (int height = 1; height <= 19; ++height) {
    // Each height is one frame of the same file, so a frame that reads too much or too little data
    // also spoils those after it. Frame i has height i + 1.
    test::AddFrame(source, 3, height, 0, RandomPixels(3 * height, 16, rng, false))
        ->SetInterlaced(true);
  }
  ASSERT_EQ(Load(test::SaveBytes(source)).Error, "");
  ASSERT_EQ(Image.Images().Count(), 19);
  for (int i = 0; i < 19; ++i) {
    EXPECT_TRUE(Image.Images().GetImage(i)->Interlaced());
    EXPECT_EQ(PixelsOf(*Image.Images().GetImage(i)), PixelsOf(*source.Images().GetImage(i)))
        << "height " << i + 1;
  }
}

// 300 is more than a byte can count, and the delay stores the frame number, so a frame lost,
// doubled or moved is seen at once.
TEST_F(GIFReaderTest, ManyFrames) {
  std::mt19937 rng(14);
  TGIFImage source;
  for (int f = 0; f < 300; ++f) {
    // Width, left edge and kind of pixels change with periods 5, 3 and 2, so neighbouring frames
    // differ and a combination repeats only after 30 frames. Pixels left over from the frame
    // before would not match.
    TGIFSubImage* frame = test::AddFrame(source, 8 + f % 5, 6, 7,
                                         RandomPixels((8 + f % 5) * 6, 7, rng, f % 2), f % 3);
    auto gce = std::make_unique<TGIFGraphicControlExtension>(frame);
    gce->SetDelay(static_cast<uint16_t>(f));
    frame->Extensions().Add(std::move(gce));
  }
  const Bytes file = test::SaveBytes(source);
  ASSERT_EQ(Load(file).Error, "");
  ASSERT_EQ(Image.Images().Count(), 300);
  for (int f = 0; f < 300; ++f) {
    EXPECT_EQ(Image.Images().GetImage(f)->GraphicControlExtension()->Delay(), f);
    EXPECT_EQ(PixelsOf(*Image.Images().GetImage(f)), PixelsOf(*source.Images().GetImage(f)));
  }
  // Counting reads a new stream from its start and must agree with the full load.
  TMemoryByteStream stream(file);
  EXPECT_EQ(GIFFrameCount(stream), 300);
}

// No frames is not an error: the size comes from the screen descriptor alone, and the trailer
// directly behind it ends the file without a warning.
TEST_F(GIFReaderTest, AHeaderAloneIsAnEmptyImageOfItsSize) {
  const test::Loaded l = Load(Concat({Header(100, 80), {0x3B}}));
  EXPECT_EQ(l.Error, "");
  EXPECT_TRUE(l.Warnings.empty());
  EXPECT_TRUE(Image.Empty());
  EXPECT_EQ(Image.Width(), 100);
  EXPECT_EQ(Image.Height(), 80);
}

TEST_F(GIFReaderTest, TheSignatureMayFollowFourOtherBytes_AnyCase) {
  const Bytes h = Header(2, 1);
  // The signature takes the first six bytes; the rest is the screen descriptor, which each case
  // below puts behind a signature of its own. The width of 2 then shows that the descriptor was
  // read from right behind the signature, wherever that was found.
  const Bytes screen(h.begin() + 6, h.end());
  EXPECT_EQ(Load(Concat({Text("gif87a"), screen, {0x3B}})).Error, "");
  EXPECT_EQ(Image.Width(), 2);
  EXPECT_EQ(Load(Concat({Text("abcdGIF89a"), screen, {0x3B}})).Error, "");
  EXPECT_EQ(Image.Width(), 2);
  // Five bytes in front are one too many, although the signature itself is intact.
  EXPECT_EQ(Load(Concat({Text("abcdeGIF89a"), screen, {0x3B}})).Error, "Invalid GIF signature");
}

TEST_F(GIFReaderTest, BlocksBetweenFrames) {
  const Bytes frame = Concat({Descriptor(0, 0, 2, 1, 1), test::LiteralData(2, {1, 0})});
  // Zero bytes between frames are skipped; a file without a trailer is read without a word.
  Bytes file = Concat({Header(2, 1), frame, {0, 0, 0}, frame});
  test::Loaded l = Load(file);
  EXPECT_EQ(l.Error, "");
  EXPECT_TRUE(l.Warnings.empty());
  EXPECT_EQ(Image.Images().Count(), 2);

  // A byte that begins no block ends the frames; the trailer check then reads it.
  l = Load(Concat({Header(2, 1), frame, {0x77}, frame, {0x3B}}));
  EXPECT_EQ(l.Error, "");
  EXPECT_EQ(l.Warnings, (Strings{"Unknown GIF block type", "Invalid Image trailer"}));
  EXPECT_EQ(Image.Images().Count(), 1);

  // A comment after the last frame is a frame of its own, without an image.
  l = Load(Concat({Header(2, 1), frame, test::Comment("bye"), {0x3B}}));
  EXPECT_EQ(l.Error, "");
  ASSERT_EQ(Image.Images().Count(), 2);
  // Being empty is what tells this frame from a real one: it holds the comment and no pixels.
  EXPECT_TRUE(Image.Images().GetImage(1)->Empty());
  EXPECT_EQ(Image.Images().GetImage(1)->Extensions().Count(), 1);
}

TEST_F(GIFReaderTest, AnExtensionOfALabelNoClassKnowsIsPassedOverAndKept) {
  // gifsicle names a frame in an extension of label $CE; any other label is read the same way.
  const Bytes frame = Concat({Descriptor(0, 0, 2, 1, 1), test::LiteralData(2, {1, 0})});
  // Label $CE with two sub-blocks, of 5 and 3 bytes, and the zero that ends them. Both blocks have
  // to be kept apart, since their lengths are part of what is written back.
  const Bytes name = Concat({{0x21, 0xCE, 5}, Text("intro"), {3}, Text("abc"), {0}});
  // The second unknown extension has no sub-blocks at all, only the terminator, and stands behind
  // the last image.
  const Bytes file = Concat({Header(2, 1), name, frame, {0x21, 0x99, 0}, {0x3B}});
  const test::Loaded l = Load(file);
  ASSERT_EQ(l.Error, "");
  EXPECT_TRUE(l.Warnings.empty());
  ASSERT_EQ(Image.Images().Count(), 2);
  const TGIFSubImage& first = *Image.Images().GetImage(0);
  EXPECT_EQ(PixelsOf(first), (Bytes{1, 0}));
  auto* ext = dynamic_cast<TGIFUnknownExtension*>(first.Extensions().GetExtension(0));
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(ext->ExtensionType(), 0xCE);
  ASSERT_EQ(ext->Blocks().size(), 2u);
  EXPECT_EQ(ext->Blocks()[0]->Size(), 5);
  EXPECT_EQ(ext->Blocks()[1]->Data()[2], 'c');
  // One after the last image stands in a frame of its own, as a comment would.
  EXPECT_TRUE(Image.Images().GetImage(1)->Empty());
  EXPECT_EQ(Image.Images().GetImage(1)->Extensions().GetExtension(0)->ExtensionType(), 0x99);
  int count = 0;
  // The helper gives the error text, empty on success, and puts the count into its second
  // argument. The frame that holds only the $99 extension is counted too, as in the load.
  EXPECT_EQ(test::FrameCountError(file, count), "");
  EXPECT_EQ(count, 2);
  // Written back byte for byte.
  const Bytes saved = test::SaveBytes(Image);
  // Only the bytes of the named extension are searched for in the saved file, so the rest of it
  // may differ from the input.
  EXPECT_NE(std::search(saved.begin(), saved.end(), name.begin(), name.end()), saved.end());
}

TEST_F(GIFReaderTest, AGraphicControlExtensionIsReadAsFarAsItsBlockSizeSays) {
  // Packed $05: disposal 1, transparent.
  const Bytes frame = Concat({Descriptor(0, 0, 2, 1, 2), test::LiteralData(2, {1, 0})});
  // The fields follow the size byte in order: packed byte, delay low and high, transparent index.
  // 7, 0 is therefore a delay of 7. Bytes beyond the four fields are passed over, whether they
  // belong to a longer block or to a second sub-block. With size 0 that byte is also the
  // terminator, and the extension is kept with default values.
  const struct {
    const char* Name;
    Bytes Extension;
    int Delay;
    int Transparent;  // -1: none
  } cases[] = {
      {"size 4", {0x21, 0xF9, 4, 0x05, 7, 0, 3, 0}, 7, 3},
      // No transparent index: the flag alone says nothing.
      {"size 3", {0x21, 0xF9, 3, 0x05, 7, 0, 0}, 7, -1},
      {"size 5", {0x21, 0xF9, 5, 0x05, 7, 0, 3, 0xEE, 0}, 7, 3},
      {"size 0", {0x21, 0xF9, 0}, 0, -1},
      {"a sub-block after the fields", {0x21, 0xF9, 4, 0x05, 7, 0, 3, 2, 0xAA, 0xBB, 0}, 7, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const test::Loaded l = Load(Concat({Header(2, 1), c.Extension, frame, {0x3B}}));
    ASSERT_EQ(l.Error, "");
    EXPECT_TRUE(l.Warnings.empty());
    ASSERT_EQ(Image.Images().Count(), 1);
    const TGIFSubImage& f = *Image.Images().GetImage(0);
    EXPECT_EQ(PixelsOf(f), (Bytes{1, 0}));
    ASSERT_NE(f.GraphicControlExtension(), nullptr);
    EXPECT_EQ(f.GraphicControlExtension()->Delay(), c.Delay);
    // The index counts only when the frame says it is transparent; otherwise -1 stands for none,
    // so that the size 3 case cannot pass by showing some leftover index.
    EXPECT_EQ(f.Transparent() ? f.GraphicControlExtension()->TransparentColorIndex() : -1,
              c.Transparent);
    // Written back as the standard block, it reads the same.
    ASSERT_EQ(Load(test::SaveBytes(Image)).Error, "");
    EXPECT_EQ(Image.Images().GetImage(0)->GraphicControlExtension()->Delay(), c.Delay);
    EXPECT_EQ(Image.Images().GetImage(0)->Transparent(), c.Transparent >= 0);
  }
}

// With a minimum code size of 2 the clear code is 4 and the end code 5. Codes placed after the end
// code must leave no trace in the pixels, and the second frame shows that the reader still found
// the end of the sub-blocks.
TEST_F(GIFReaderTest, AnEndCodeRightAfterAClearCodeEndsThePixelData) {
  // The rest of the frame keeps its fill (the transparent index 2), the next frame is intact,
  // and the image can be written again.
  const Bytes second = Concat({Descriptor(0, 0, 2, 1, 2), test::LiteralData(2, {3, 3})});
  // In the last case pixels 1 and 3 are decoded before the second clear; the end code then closes
  // the data, so two of four pixels keep the fill: 1, 3, 2, 2.
  const struct {
    const char* Name;
    std::vector<int> Codes;
    Bytes Pixels;
  } cases[] = {
      {"as the very first code", {5, 1, 2}, {2, 2, 2, 2}},
      {"after the first clear", {4, 5, 1, 2}, {2, 2, 2, 2}},
      {"after clears in a row", {4, 4, 4, 5, 1}, {2, 2, 2, 2}},
      {"after a later clear", {4, 1, 3, 4, 5, 1, 1}, {1, 3, 2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Bytes file = Concat({Header(4, 1),
                               test::GCE(1, 0, 2),
                               Descriptor(0, 0, 4, 1, 2),
                               test::CodeData(2, c.Codes),
                               second,
                               {0x3B}});
    const test::Loaded l = Load(file);
    ASSERT_EQ(l.Error, "");
    EXPECT_TRUE(l.Warnings.empty());
    ASSERT_EQ(Image.Images().Count(), 2);
    EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), c.Pixels);
    EXPECT_EQ(PixelsOf(*Image.Images().GetImage(1)), (Bytes{3, 3}));
    EXPECT_NO_THROW(test::SaveBytes(Image));
  }
}

TEST_F(GIFReaderTest, AFrameWhoseDataEndsEarlyKeepsItsFill) {
  // Four pixels of twelve in exactly 16 bits, then the terminator: the rest is 0, or the
  // transparent index.
  const Bytes data = test::CodeData(2, {4, 1, 2, 3, 1});
  const Bytes plain = Concat({Header(4, 3), Descriptor(0, 0, 4, 3, 2), data, {0x3B}});
  test::Loaded l = Load(plain);
  EXPECT_EQ(l.Error, "");
  EXPECT_EQ(l.Warnings, Strings{"Decoder bit buffer under-run"});
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{1, 2, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0}));

  const Bytes transparent =
      Concat({Header(4, 3), test::GCE(1, 0, 3), Descriptor(0, 0, 4, 3, 2), data, {0x3B}});
  l = Load(transparent);
  EXPECT_EQ(l.Error, "");
  EXPECT_TRUE(Image.Images().GetImage(0)->Transparent());
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{1, 2, 3, 1, 3, 3, 3, 3, 3, 3, 3, 3}));

  // Bits left over, but too few for a code (6 for 9): no warning.
  l = Load(Concat({Header(4, 3), Descriptor(0, 0, 4, 3), test::CodeData(8, {256, 7}), {0x3B}}));
  EXPECT_TRUE(l.Warnings.empty());
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Image data missing altogether.
  l = Load(Concat({Header(4, 3), test::GCE(1, 0, 2), Descriptor(0, 0, 4, 3, 2)}));
  EXPECT_EQ(l.Error, "");
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), Bytes(12, 2));
}

// With three rows the second pass, which begins at row 4, has nothing to give, so the third pass
// follows the first directly. Distinct values per row make a wrong order visible.
TEST_F(GIFReaderTest, InterlacedRowsOfAFrameOfHeightThreeComeInOrder_0_2_1) {
  // Rows as they come: row 0 (1 1), row 2 (3 3), row 1 (2 2).
  const Bytes file = Concat(
      {Header(2, 3), Descriptor(0, 0, 2, 3, 2, true), test::LiteralData(2, {1, 1, 3, 3, 2, 2})});
  ASSERT_EQ(Load(file).Error, "");
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{1, 1, 2, 2, 3, 3}));
}

TEST_F(GIFReaderTest, AMinimumCodeSizeAbove8IsTakenAs8) {
  // The codes are packed for a minimum size of 8: clear 256, pixels 7 and 200, end 257. Only the
  // first byte, which states the size, is then overwritten, so the pixels come out right only if
  // the reader falls back to 8.
  Bytes data = test::CodeData(8, {256, 7, 200, 257});
  for (int size : {9, 12, 255}) {
    data[0] = static_cast<uint8_t>(size);
    ASSERT_EQ(Load(Concat({Header(2, 1, 8), Descriptor(0, 0, 2, 1), data, {0x3B}})).Error, "");
    EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{7, 200})) << size;
  }
}

TEST_F(GIFReaderTest, AZeroSizedFrameTakesTheScreenSize) {
  const Bytes file =
      Concat({Header(100, 80), Descriptor(0, 0, 0, 0, 1), test::CodeData(2, {4, 5})});
  const test::Loaded l = Load(file);
  EXPECT_EQ(l.Error, "");
  // Taking the screen's size is reported as a warning, and the load goes on.
  EXPECT_EQ(l.Warnings, Strings{"Image exceeds Logical Screen size"});
  EXPECT_EQ(Image.Images().GetImage(0)->BoundsRect(), (TGIFRect{0, 0, 100, 80}));

  // On a screen of no size the frame stays without pixels.
  EXPECT_EQ(
      Load(Concat({Header(0, 0), Descriptor(0, 0, 0, 5, 1), test::CodeData(2, {4, 5})})).Error, "");
  EXPECT_TRUE(Image.Images().GetImage(0)->Empty());
}

// The frame ends at 3 + 2 = 5 across and 2 + 3 = 5 down, one more than the 4 x 4 screen in both
// directions. The screen is enlarged to fit and nothing is reported.
TEST_F(GIFReaderTest, TheScreenGrowsToHoldFramesOutsideIt) {
  const Bytes file =
      Concat({Header(4, 4), Descriptor(3, 2, 2, 3, 1), test::LiteralData(2, {1, 1, 1, 1, 1, 1})});
  const test::Loaded l = Load(file);
  EXPECT_EQ(l.Error, "");
  EXPECT_TRUE(l.Warnings.empty());
  EXPECT_EQ(Image.Width(), 5);
  EXPECT_EQ(Image.Height(), 5);
}

TEST_F(GIFReaderTest, ApplicationExtensions) {
  const Bytes frame = Concat({Descriptor(0, 0, 1, 1, 1), test::LiteralData(2, {1})});
  // Block size 10: an unknown application extension whose blocks are read from the right place.
  Bytes file = Concat(
      {Header(1, 1), {0x21, 0xFF, 10}, Text("ABCDEFGH12"), {2, 7, 8, 1, 9, 0}, frame, {0x3B}});
  ASSERT_EQ(Load(file).Error, "");
  auto* app = dynamic_cast<TGIFUnknownAppExtension*>(
      Image.Images().GetImage(0)->Extensions().GetExtension(0));
  ASSERT_NE(app, nullptr);
  ASSERT_EQ(app->Blocks().size(), 2u);
  EXPECT_EQ(app->Blocks()[0]->Size(), 2);
  EXPECT_EQ(app->Blocks()[0]->Data()[1], 8);
  EXPECT_EQ(app->Blocks()[1]->Data()[0], 9);

  // ANIMEXTS1.0 is a loop extension too; other sub-blocks in it are passed over.
  file = Concat({Header(1, 1),
                 {0x21, 0xFF, 11},
                 Text("ANIMEXTS1.0"),
                 {2, 7, 9, 4, 1, 5, 0, 0xEE, 0},
                 frame,
                 {0x3B}});
  ASSERT_EQ(Load(file).Error, "");
  auto* loop =
      dynamic_cast<TGIFAppExtNSLoop*>(Image.Images().GetImage(0)->Extensions().GetExtension(0));
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->Loops(), 5);

  // A block size above 11: the extra bytes are passed over, the data kept.
  file = Concat({Header(1, 1),
                 {0x21, 0xFF, 13},
                 Text("NETSCAPE2.0"),
                 {0xAA, 0xBB},
                 {1, 42, 0},
                 frame,
                 {0x3B}});
  ASSERT_EQ(Load(file).Error, "");
  app = dynamic_cast<TGIFUnknownAppExtension*>(
      Image.Images().GetImage(0)->Extensions().GetExtension(0));
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->Identifier(), "NETSCAPE");
  ASSERT_EQ(app->Blocks().size(), 1u);
  EXPECT_EQ(app->Blocks()[0]->Data()[0], 42);
}

TEST_F(GIFReaderTest, AnOddByteInAFramesExtensionsIsReadAsItsDescriptor) {
  // After the control extension comes $2D instead of $2C: warned, then read as the separator.
  const Bytes d = Descriptor(0, 0, 1, 1, 1);
  // The descriptor goes in without its own first byte, so $2D stands exactly where $2C belongs.
  // All later fields are found only if the odd byte is used up once, as the separator.
  const Bytes file = Concat({Header(1, 1),
                             test::GCE(0, 5, 0),
                             {0x2D},
                             Bytes(d.begin() + 1, d.end()),
                             test::LiteralData(2, {1}),
                             {0x3B}});
  const test::Loaded l = Load(file);
  EXPECT_EQ(l.Error, "");
  EXPECT_EQ(l.Warnings, Strings{"Invalid extension introducer"});
  ASSERT_EQ(Image.Images().Count(), 1);
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), Bytes{1});
  // Written back, it is an image again.
  EXPECT_EQ(Image.Images().GetImage(0)->ImageDescriptor().Separator, 0x2C);
}

TEST_F(GIFReaderTest, RestorePreviousOnTheFirstFrameIsKept) {
  const Bytes file = Concat({Header(1, 1),
                             test::GCE(3 << 2, 0, 0),
                             Descriptor(0, 0, 1, 1, 1),
                             test::LiteralData(2, {1}),
                             {0x3B}});
  ASSERT_EQ(Load(file).Error, "");
  EXPECT_EQ(Image.Images().GetImage(0)->GraphicControlExtension()->Disposal(), dmPrevious);
}

TEST_F(GIFReaderTest, IndexesBeyondTheTableAndNoTableAtAllAreRead) {
  // Pixels are indexes as the data gives them; drawing checks them against the table.
  Bytes file =
      Concat({Header(3, 1), Descriptor(0, 0, 3, 1, 1), test::LiteralData(3, {7, 1, 6}), {0x3B}});
  ASSERT_EQ(Load(file).Error, "");
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{7, 1, 6}));
  // The same pixels with neither a global nor a local table: the active colour map is then empty,
  // and not null.
  file = Concat({Header(3, 1), Descriptor(0, 0, 3, 1), test::LiteralData(3, {7, 1, 6}), {0x3B}});
  ASSERT_EQ(Load(file).Error, "");
  EXPECT_EQ(Image.Images().GetImage(0)->ActiveColorMap().Count(), 0);
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{7, 1, 6}));
}

// One damaged file and what its load must report. Error and Warnings are compared exactly, so an
// unexpected warning fails a case just as a missing one does.
struct BrokenCase {
  const char* Name;
  Bytes File;
  std::string Error;  // empty: loads
  Strings Warnings;
};

std::vector<BrokenCase> BrokenCases() {
  const Bytes h = Header(4, 4, 2);
  const Bytes d = Descriptor(0, 0, 2, 2);
  const Bytes data = test::LiteralData(2, {1, 2, 3, 0});
  const Bytes frame = Concat({d, data});
  // 13 bytes are the signature and the screen descriptor; the 6 after them are two of the table's
  // four colours.
  const Bytes truncated(h.begin(), h.begin() + 13 + 6);
  const Bytes withTable = Descriptor(0, 0, 2, 2, 3);
  const Bytes loop = test::Loop(1);
  // A cut before an extension's kind is settled, within its introducer, label or identifier, gives
  // "Unknown extension type"; a later cut gives "Premature end of data". Two cuts only warn: in a
  // graphic control extension and in pixel data. Sizes are checked with the position: 65000 + 600
  // passes 65535, and so does a zero frame at 1 that takes a width of 65535.
  return {
      {"empty file", {}, "Premature end of data", {}},
      {"short signature", Text("GIF89"), "Premature end of data", {}},
      {"short screen descriptor", Text("GIF89a\x04"), "Premature end of data", {}},
      {"short global table", truncated, "Premature end of data", {}},
      {"not a GIF", Text("\x89PNG\r\n\x1a\n...."), "Invalid GIF signature", {}},
      {"extension of an unknown label cut in a sub-block",
       Concat({h, {0x21, 0x99, 5, 'a', 'b'}}),
       "Premature end of data",
       {}},
      {"ends after the introducer", Concat({h, {0x21}}), "Unknown extension type", {}},
      {"ends after the application label", Concat({h, {0x21, 0xFF}}), "Unknown extension type", {}},
      {"ends in a 10-byte identifier",
       Concat({h, {0x21, 0xFF, 10}, Text("ABC")}),
       "Unknown extension type",
       {}},
      {"ends after the identifier",
       Concat({h, {0x21, 0xFF, 11}, Text("NETSCAPE2.0")}),
       "Unknown extension type",
       {}},
      {"application block size 5",
       Concat({h, {0x21, 0xFF, 5}, Text("ABCDE"), {0}, frame}),
       "Unsupported Application Extension block size",
       {}},
      {"loop sub-block of 2 bytes",
       Concat({h, {0x21, 0xFF, 11}, Text("NETSCAPE2.0"), {2, 1, 0, 0}, frame}),
       "Invalid GIF data",
       {}},
      {"buffer sub-block of 4 bytes",
       Concat({h, {0x21, 0xFF, 11}, Text("NETSCAPE2.0"), {4, 2, 0, 0, 0, 0}, frame}),
       "Invalid GIF data",
       {}},
      {"loop extension cut in its count",
       Concat({h, {0x21, 0xFF, 11}, Text("NETSCAPE2.0"), {3, 1, 5}}),
       "Premature end of data",
       {}},
      {"loop extension without terminator",
       Concat({h, Bytes(loop.begin(), loop.end() - 1)}),
       "Premature end of data",
       {}},
      {"unknown application block cut",
       Concat({h, {0x21, 0xFF, 11}, Text("XMP DataXMP"), {9, 1, 2}}),
       "Premature end of data",
       {}},
      {"short graphic control extension",
       Concat({h, {0x21, 0xF9, 4, 0}}),
       "",
       {"Premature end of data"}},
      {"short plain text record", Concat({h, {0x21, 0x01, 12, 0, 0}}), "Premature end of data", {}},
      {"comment cut in a sub-block",
       Concat({h, {0x21, 0xFE, 5, 'a', 'b'}}),
       "Premature end of data",
       {}},
      {"short image descriptor",
       Concat({h, Bytes(d.begin(), d.begin() + 6)}),
       "Premature end of data",
       {}},
      {"short local table",
       Concat({h, Bytes(withTable.begin(), withTable.end() - 5)}),
       "Premature end of data",
       {}},
      {"data sub-block longer than the file",
       Concat({h, d, {2, 200, 0x8C, 0x2D}}),
       "",
       {"Premature end of data"}},
      {"frame of 65535 x 65535",
       Concat({h, Descriptor(0, 0, 65535, 65535), data}),
       "Invalid image dimensions",
       {}},
      {"frame past the 16-bit screen",
       Concat({h, Descriptor(65000, 0, 600, 1), data}),
       "Invalid image dimensions",
       {}},
      {"frame far larger than its data",
       Concat({h, Descriptor(0, 0, 4000, 4000), data, {0x3B}}),
       "Invalid image dimensions",
       {}},
      {"zero frame on a screen reaching 65535",
       Concat({Header(65535, 1, 2), Descriptor(1, 0, 0, 0), data}),
       "Invalid image dimensions",
       {"Image exceeds Logical Screen size"}},
      {"circular table entry",
       // 10 lies beyond the table, and is then defined from itself.
       Concat({h, Descriptor(0, 0, 4, 4), test::CodeData(2, {4, 1, 1, 1, 10, 10, 10, 10, 5})}),
       "Circular decoder table entry",
       {}},
  };
}

TEST_F(GIFReaderTest, BrokenFilesFailCleanlyWithTheirReason) {
  for (const BrokenCase& c : BrokenCases()) {
    SCOPED_TRACE(c.Name);
    // The cases share one Image and run in order, so each failed load must also leave it fit for
    // the next one.
    const test::Loaded l = Load(c.File);
    EXPECT_EQ(l.Error, c.Error);
    EXPECT_EQ(l.Warnings, c.Warnings);
    // A failed load leaves the stream where it began.
    if (!c.Error.empty()) {
      EXPECT_EQ(l.EndPosition, 0);
    }
  }
}

// The third item is a comment cut after one of its five bytes. The two frames before it stay in
// the list, and no frame is left over for the part that failed.
TEST_F(GIFReaderTest, AFailedLoadKeepsTheFramesReadWhole) {
  const Bytes frame = Concat({Descriptor(0, 0, 2, 1, 1), test::LiteralData(2, {1, 0})});
  const Bytes file = Concat({Header(2, 1), frame, frame, {0x21, 0xFE, 5, 'a'}});
  TMemoryByteStream stream(Concat({Text("junk"), file}));
  // The stream starts behind four foreign bytes, so going back to where the load began means 4 and
  // not 0. A second load from there must again give 2 frames, not 4.
  stream.SetPosition(4);
  EXPECT_THROW(Image.LoadFromStream(stream), GIFException);
  EXPECT_EQ(stream.Position(), 4);
  EXPECT_EQ(Image.Images().Count(), 2);
  // Loading again starts over, at the same place.
  EXPECT_THROW(Image.LoadFromStream(stream), GIFException);
  EXPECT_EQ(Image.Images().Count(), 2);
}

// Every prefix of a file with all kinds of blocks: a load either works or fails with a reason,
// and the frame count agrees with it.
TEST_F(GIFReaderTest, TruncatedAtEveryOffset) {
  std::mt19937 rng(15);
  TGIFImage source;
  BuildRichImage(source, rng);
  const Bytes file = test::SaveBytes(source);
  // A cut file may fail only for these reasons. Another text, such as one about a bad signature or
  // bad codes, would mean that the reader took missing bytes for real ones.
  const std::set<std::string> reasons = {"Premature end of data", "Unknown extension type",
                                         "Invalid image dimensions"};
  int failed = 0;
  // The range includes both the empty file and the complete one.
  for (size_t size = 0; size <= file.size(); ++size) {
    const Bytes prefix(file.begin(), file.begin() + size);
    const test::Loaded l = Load(prefix);
    if (!l.Error.empty()) {
      ++failed;
      EXPECT_TRUE(reasons.count(l.Error)) << size << ": " << l.Error;
      EXPECT_EQ(l.EndPosition, 0);
    }
    // Starts at a value no count can have, so a helper that reported success without setting it
    // would be noticed. Counting must give the same error text as loading, and on success the same
    // number of frames.
    int count = -1;
    EXPECT_EQ(test::FrameCountError(prefix, count), l.Error) << size;
    if (l.Error.empty()) {
      EXPECT_EQ(count, Image.Images().Count()) << size;
    }
  }
  // Guards the test itself: if no prefix failed, the checks in the branch above would never have
  // run.
  EXPECT_GT(failed, 0);
}

// In each part a second frame with pixels 3, 3 follows. It can only be right if the reader, done
// with the first frame, went on to the terminator of its sub-blocks.
TEST_F(GIFReaderTest, DataAfterTheEndCodeAndAfterTheLastPixelIsPassedOver) {
  const Bytes second = Concat({Descriptor(0, 0, 2, 1, 1), test::LiteralData(2, {3, 3})});
  // End code, then more sub-blocks.
  Bytes data = Concat(
      {{2}, test::SubBlocks(Concat({test::PackCodes(2, {4, 1, 2, 5}), Bytes(300, 0xAB)}), 100)});
  EXPECT_EQ(Load(Concat({Header(2, 1), Descriptor(0, 0, 2, 1, 1), data, second, {0x3B}})).Error,
            "");
  ASSERT_EQ(Image.Images().Count(), 2);
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{1, 2}));
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(1)), (Bytes{3, 3}));

  // More codes than pixels, and no end code: the rest of the data is passed over.
  data = Concat({{2}, test::SubBlocks(test::PackCodes(2, std::vector<int>(600, 1)), 50)});
  EXPECT_EQ(Load(Concat({Header(2, 1), Descriptor(0, 0, 2, 1, 1), data, second, {0x3B}})).Error,
            "");
  ASSERT_EQ(Image.Images().Count(), 2);
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(1)), (Bytes{3, 3}));

  // An end code before the last pixel: the data ends there, and the next frame is intact.
  data = test::CodeData(2, {4, 1, 5, 1, 1, 1});
  EXPECT_EQ(Load(Concat({Header(2, 1), Descriptor(0, 0, 2, 1, 1), data, second, {0x3B}})).Error,
            "");
  ASSERT_EQ(Image.Images().Count(), 2);
  // One pixel was decoded before the end code; the other keeps the fill of 0, as the frame has no
  // transparent index.
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), (Bytes{1, 0}));
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(1)), (Bytes{3, 3}));
}

TEST_F(GIFReaderTest, OneByteSubBlocksDecodeAsLongOnes) {
  std::mt19937 rng(16);
  TGIFImage source;
  const Bytes p = RandomPixels(150 * 40, 256, rng, true);
  test::AddFrame(source, 150, 40, 256, p);
  const Bytes file = test::SaveBytes(source);
  // The packed codes are taken out of their sub-blocks and wrapped again one byte at a time. With
  // 256 colours a code has at least 9 bits, so each one spans two sub-blocks or more, and the
  // decoder has to carry its bits across the boundaries.
  const test::ImageData d = test::ReadImageData(file, test::FirstImageDataOffset(file));
  const Bytes rebuilt =
      Concat({Bytes(file.begin(), file.begin() + test::FirstImageDataOffset(file)),
              {static_cast<uint8_t>(d.MinCodeSize)},
              test::SubBlocks(d.Packed, 1),
              {0x3B}});
  const test::Loaded l = Load(rebuilt);
  EXPECT_EQ(l.Error, "");
  EXPECT_TRUE(l.Warnings.empty());
  EXPECT_EQ(PixelsOf(*Image.Images().GetImage(0)), p);
}

// The charge is for what a load keeps in memory, not for the size of the file: here a few bytes
// ask for a million pixels.
TEST_F(GIFReaderTest, WhatOneLoadMayAllocateIsBounded) {
  // Frames of 1000 x 1000 whose data is a clear and an end code: each would be 1 MB.
  const Bytes frame = Concat({Descriptor(0, 0, 1000, 1000), test::CodeData(2, {4, 5})});
  Bytes file = Header(1000, 1000, 2);
  for (int i = 0; i < 5; ++i) file = Concat({file, frame});
  // Enough bytes after the frames that the data could have held their pixels.
  file = Concat({file, {0x3B}, Bytes(1000 * 1000 / 4096, 0)});
  // Room for exactly three frames, each charged its pixels and a fixed amount. Reaching the limit
  // is allowed, so the third still fits; the fourth fails and the first three stay.
  Image.Images().MaxLoadBytes = 3 * (1000 * 1000 + TGIFImageList::FrameLoadCharge);
  EXPECT_EQ(Load(file).Error, "Out of memory");
  EXPECT_EQ(Image.Images().Count(), 3);
  Image.Images().MaxLoadBytes = TGIFImageList::DefaultMaxLoadBytes;
  EXPECT_EQ(Load(file).Error, "");
  EXPECT_EQ(Image.Images().Count(), 5);

  // The frame count decodes nothing, so it is bounded only by the frames themselves.
  int count = 0;
  EXPECT_EQ(test::FrameCountError(file, count), "");
  EXPECT_EQ(count, 5);

  // Frames of no size still cost their objects: millions of them do not fit.
  Bytes tiny = Header(1, 1, 1);
  const Bytes empty = Concat({Descriptor(0, 0, 1, 1), {2, 0}});
  for (int i = 0; i < 20000; ++i) tiny.insert(tiny.end(), empty.begin(), empty.end());
  // A frame here is charged the fixed amount and one byte for its single pixel. Exactly 1000 of
  // the 20000 fit, so the 1001st ends the load.
  Image.Images().MaxLoadBytes = 1000 * (TGIFImageList::FrameLoadCharge + 1);
  EXPECT_EQ(Load(tiny).Error, "Out of memory");
  EXPECT_EQ(Image.Images().Count(), 1000);
}

TEST_F(GIFReaderTest, ExtensionsAndTheirSubBlocksCountTowardsTheLoadLimit) {
  // Files of many small objects: each kept extension and sub-block costs far more memory
  // than its bytes in the file.
  constexpr int n = 2000;
  Bytes comments, blocks, text;
  for (int i = 0; i < n; ++i) comments = Concat({comments, {0x21, 0xFE, 0}});
  Bytes ones;
  for (int i = 0; i < n; ++i) ones = Concat({ones, {1, 'a'}});
  blocks = Concat({{0x21, 0xFF, 11}, Text("XMPDataXMP1"), ones, {0}});
  text = Concat({{0x21, 0xFE}, ones, {0}});
  const Bytes unknownLabel = Concat({{0x21, 0x99}, ones, {0}});
  // What one sub-block is charged: the fixed amount and its single byte of data.
  const int64_t block = TGIFImageList::BlockLoadCharge + 1;
  // The two patterns are many extensions without data, each charged as an extension, and one
  // extension with many sub-blocks, charged once as an extension and then per block.
  const struct {
    const char* Name;
    Bytes Extensions;
    int64_t Cost;  // what the frame's extensions are charged
  } cases[] = {
      {"empty comments", comments, n * TGIFImageList::ExtensionLoadCharge},
      {"application sub-blocks", blocks, TGIFImageList::ExtensionLoadCharge + n * block},
      {"comment lines", text, TGIFImageList::ExtensionLoadCharge + n * block},
      {"sub-blocks of an unknown label", unknownLabel,
       TGIFImageList::ExtensionLoadCharge + n * block},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Bytes file = Concat({Header(1, 1), c.Extensions, {0x3B}});
    // The file has no image, so its extensions stand in one frame that is charged no pixels. The
    // limit is set to the exact sum: it must pass here and fail below when one byte is taken away.
    Image.Images().MaxLoadBytes = TGIFImageList::FrameLoadCharge + c.Cost;
    EXPECT_EQ(Load(file).Error, "");
    EXPECT_EQ(Image.Images().LoadedBytes(), TGIFImageList::FrameLoadCharge + c.Cost);
    Image.Images().MaxLoadBytes -= 1;
    EXPECT_EQ(Load(file).Error, "Out of memory");

    // Counting keeps none of them, so the limit is never reached; the count is the load's.
    Image.Images().MaxLoadBytes = TGIFImageList::FrameLoadCharge;
    Image.Images().SkipImageData = true;
    EXPECT_EQ(Load(file).Error, "");
    Image.Images().SkipImageData = false;
    ASSERT_EQ(Image.Images().Count(), 1);
    EXPECT_EQ(Image.Images().GetImage(0)->Extensions().Count(), 0);
    int count = 0;
    EXPECT_EQ(test::FrameCountError(file, count), "");
    EXPECT_EQ(count, 1);
  }
  Image.Images().MaxLoadBytes = TGIFImageList::DefaultMaxLoadBytes;

  // A frame read on its own is held to the limit alone, however often it is read.
  Image.Images().MaxLoadBytes = 1500;
  // This frame is not added to the image; it takes only the limit from it.
  auto alone = std::make_unique<TGIFSubImage>(&Image);
  const Bytes frameBytes =
      Concat({test::Comment("x"), Descriptor(0, 0, 40, 25), test::CodeData(2, {4, 5})});
  for (int i = 0; i < 3; ++i) {
    TMemoryByteStream stream(frameBytes);
    EXPECT_NO_THROW(alone->LoadFromStream(stream));
  }
  Image.Images().MaxLoadBytes = TGIFImageList::DefaultMaxLoadBytes;

  // A count still raises what a load raises in the extensions it passes over.
  int count = 0;
  // An extension that is not kept must still be walked through and checked, or counting would
  // accept files that loading refuses.
  EXPECT_EQ(test::FrameCountError(Concat({Header(1, 1), {0x21, 0xFE, 5, 'a'}}), count),
            "Premature end of data");
  EXPECT_EQ(test::FrameCountError(Concat({Header(1, 1), {0x21, 0xFF, 9}, Bytes(12, 0)}), count),
            "Unsupported Application Extension block size");
}

// Text of the ANSI code page is kept in UTF-8, where a byte may take three: the load is
// charged what it keeps, not what the file holds.
TEST_F(GIFReaderTest, KeptTextIsChargedAtItsKeptSize) {
  // Stands for a code page in which each byte from $80 up becomes one character of three bytes in
  // UTF-8. The cast is needed because char may be signed, and $80 would then be negative and count
  // as below it.
  SetGIFTextConverters(nullptr, [](std::string_view ansi) {
    std::string utf8;
    for (char c : ansi) utf8 += static_cast<uint8_t>(c) < 0x80 ? std::string(1, c) : "\xE2\x82\xAC";
    return utf8;
  });
  // The converters are shared by the whole process. The destructor resets them even when an ASSERT
  // leaves the test early, so later tests do not run with this one.
  struct TRestore {
    ~TRestore() { SetGIFTextConverters(nullptr, nullptr); }
  } restore;
  constexpr int n = 40;
  Bytes comment = {0x21, 0xFE};
  for (int i = 0; i < n; ++i) comment = Concat({comment, {255}, Bytes(255, 0x80)});
  comment = Concat({comment, {0}});
  const Bytes file = Concat({Header(1, 1), comment, {0x3B}});
  // Each sub-block of 255 bytes is kept as 3 x 255 = 765, so the 40 lines are charged 30600 bytes
  // of text where the file holds 10200.
  const int64_t kept = TGIFImageList::FrameLoadCharge + TGIFImageList::ExtensionLoadCharge +
                       n * (TGIFImageList::BlockLoadCharge + 3 * 255);
  Image.Images().MaxLoadBytes = kept;
  ASSERT_EQ(Load(file).Error, "");
  EXPECT_EQ(Image.Images().LoadedBytes(), kept);
  const auto& text = static_cast<const TGIFCommentExtension*>(
                         Image.Images().GetImage(0)->Extensions().GetExtension(0))
                         ->Text();
  ASSERT_EQ(text.size(), size_t{n});
  EXPECT_EQ(text[0].size(), 3u * 255);
  // What the file holds of them would still fit: the kept size must not.
  Image.Images().MaxLoadBytes = kept - 1;
  EXPECT_EQ(Load(file).Error, "Out of memory");
  Image.Images().MaxLoadBytes = TGIFImageList::DefaultMaxLoadBytes;
}

// A frame, an extension list or an extension read on its own is one load: its parts are
// held to the limit together, and each read starts afresh.
TEST_F(GIFReaderTest, AReadOnItsOwnKeepsOneRunningTotal) {
  constexpr int n = 20;
  Bytes comments;
  for (int i = 0; i < n; ++i) comments = Concat({comments, test::Comment(std::string(200, 'c'))});
  const Bytes frameBytes = Concat({comments, Descriptor(0, 0, 40, 25), test::CodeData(2, {4, 5})});
  const int64_t each = TGIFImageList::ExtensionLoadCharge + TGIFImageList::BlockLoadCharge + 200;
  // The sum has no charge for the frame object itself, since the frame exists before the read;
  // only its extensions and its 1000 pixels count.
  const int64_t whole = n * each + 40 * 25;
  auto alone = std::make_unique<TGIFSubImage>(&Image);
  // The exact sum must pass and one byte less must fail, three times each. Passing three times
  // shows that the total starts again from zero; failing shows that comments and pixels are added
  // together.
  for (const int64_t limit : {whole, whole - 1}) {
    SCOPED_TRACE(limit);
    Image.Images().MaxLoadBytes = limit;
    for (int i = 0; i < 3; ++i) {
      TMemoryByteStream stream(frameBytes);
      if (limit == whole) {
        EXPECT_NO_THROW(alone->LoadFromStream(stream));
        EXPECT_EQ(Image.Images().LoadedBytes(), whole);
      } else {
        EXPECT_THROW(alone->LoadFromStream(stream), GIFException);
      }
    }
  }
  // The same for the frame's extensions read without it, and one comment of many blocks.
  Image.Images().MaxLoadBytes = n * each - 1;
  // The list ends at $2C, the separator of an image, so the stream holds nothing but the comments
  // and that byte.
  TMemoryByteStream list(Concat({comments, {0x2C}}));
  EXPECT_THROW(alone->Extensions().LoadFromStream(list, alone.get()), GIFException);
  Bytes blocks = {0x21, 0xFE};
  for (int i = 0; i < n; ++i) blocks = Concat({blocks, {200}, Bytes(200, 'c')});
  TMemoryByteStream one(Concat({blocks, {0}}));
  TGIFCommentExtension comment(alone.get());
  // One less than the sub-blocks cost by themselves, so the read has to fail whether or not the
  // comment object is charged as well.
  Image.Images().MaxLoadBytes = n * (TGIFImageList::BlockLoadCharge + 200) - 1;
  EXPECT_THROW(comment.LoadFromStream(one), GIFException);
  Image.Images().MaxLoadBytes = TGIFImageList::DefaultMaxLoadBytes;
}

TEST_F(GIFReaderTest, TheFrameCountDoesNotDecode) {
  // The LZW data of the second frame is broken: loading fails, counting does not look.
  const Bytes good = Concat({Descriptor(0, 0, 2, 2), test::LiteralData(2, {1, 2, 3, 0})});
  // After the clear code and three pixels of 1 the next free entry is 8, the highest code valid
  // data could use there. 10 is past it, which only a reader that decodes can notice.
  const Bytes broken =
      Concat({Descriptor(0, 0, 4, 4), test::CodeData(2, {4, 1, 1, 1, 10, 10, 10, 10, 5})});
  const Bytes file = Concat({Header(2, 2, 2), good, broken, good, test::Comment("x"), {0x3B}});
  EXPECT_EQ(Load(file).Error, "Circular decoder table entry");
  int count = 0;
  EXPECT_EQ(test::FrameCountError(file, count), "");
  // Three images, the broken one included, and the frame that holds the comment at the end.
  EXPECT_EQ(count, 4);
}

TEST_F(GIFReaderTest, ProgressAndWarningSenders) {
  // Progress arrives in a fixed order: a start from the image, one running step per frame from its
  // image list, and an end from the image. Only the end asks for a redraw.
  std::vector<std::tuple<TGIFPersistent*, TProgressStage, int, bool, std::string>> events;
  Image.OnProgress = [&](TGIFPersistent* sender, TProgressStage stage, int percent, bool redraw,
                         const TGIFRect&, const std::string& msg) {
    events.emplace_back(sender, stage, percent, redraw, msg);
  };
  const Bytes frame = Concat({Descriptor(0, 0, 2, 1, 1), test::LiteralData(2, {1, 0})});
  const Bytes file = Concat({Header(2, 1), frame, frame, {0x3B}});
  TMemoryByteStream stream(file);
  Image.LoadFromStream(stream);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], std::make_tuple(static_cast<TGIFPersistent*>(&Image), psStarting, 0, false,
                                       std::string("Loading...")));
  EXPECT_EQ(std::get<0>(events[1]), &Image.Images());
  EXPECT_EQ(std::get<1>(events[2]), psRunning);
  EXPECT_EQ(std::get<2>(events[2]), 98);  // the trailer is still to come
  EXPECT_EQ(events[3], std::make_tuple(static_cast<TGIFPersistent*>(&Image), psEnding, 100, true,
                                       std::string("Loading...")));

  events.clear();
  std::vector<TGIFPersistent*> senders;
  Image.OnWarning = [&](TGIFPersistent* sender, TGIFSeverity severity, const std::string&) {
    EXPECT_EQ(severity, gsWarning);
    senders.push_back(sender);
  };
  // The extension ends behind its size byte, which is a warning and not an error. Its sender is
  // the extension itself, which is still kept in the frame, so a listener can tell which part was
  // damaged.
  TMemoryByteStream odd(Concat({Header(2, 1), {0x21, 0xF9, 4}}));
  Image.LoadFromStream(odd);
  ASSERT_EQ(senders.size(), 1u);
  EXPECT_EQ(senders[0], Image.Images().GetImage(0)->Extensions().GetExtension(0));
  EXPECT_EQ(std::get<2>(events.back()), 100);

  TMemoryByteStream bad(Text("nope, not this"));
  EXPECT_THROW(Image.LoadFromStream(bad), GIFException);
  // A failed load also closes its progress, with 0 instead of 100, so a listener that opened a
  // display at the start gets the event to close it.
  EXPECT_EQ(events.back(), std::make_tuple(static_cast<TGIFPersistent*>(&Image), psEnding, 0, true,
                                           std::string("Loading...")));
}

TEST_F(GIFReaderTest, FramesAreRenderedOnLoadWhenAsked) {
  const Bytes file =
      Concat({Header(2, 1), Descriptor(0, 0, 2, 1, 1), test::LiteralData(2, {1, 0}), {0x3B}});
  ASSERT_EQ(Load(file).Error, "");
  EXPECT_FALSE(Image.Images().GetImage(0)->HasBitmap());
  // The switch is global and not part of Image. The error text is stored first and the switch
  // turned off before anything is asserted, so a failed check cannot leave rendering on for other
  // tests.
  RenderFramesOnLoad = true;
  const std::string error = Load(file).Error;
  RenderFramesOnLoad = false;
  ASSERT_EQ(error, "");
  EXPECT_TRUE(Image.Images().GetImage(0)->HasBitmap());
}

// Covers the versions that take a file name, for loading as well as for counting.
TEST_F(GIFReaderTest, LoadFromFileAndCountFromFile) {
  std::mt19937 rng(17);
  TGIFImage source;
  BuildRichImage(source, rng);
  const test::TTempFolder folder;
  const std::string name = folder.File("reader.gif");
  source.SaveToFile(name);
  Image.LoadFromFile(name);
  EXPECT_EQ(Image.Images().Count(), 4);
  EXPECT_EQ(GIFFrameCount(name), 4);
  std::filesystem::remove(name);
  // With the file gone the error comes from opening the stream, so it is the stream's exception
  // and not a GIFException.
  EXPECT_THROW(Image.LoadFromFile(name), EByteStreamError);
  EXPECT_THROW(GIFFrameCount(name), EByteStreamError);
}

}  // namespace
}  // namespace qv
