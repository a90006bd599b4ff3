// ImageMagick's and gifsicle's files from disk (every build, also under Wine): their structure,
// and their pixels by checksum (the host test compares the pixels themselves with giflib's).
#include <gtest/gtest.h>

#include "recording/gif/gif_image.h"
#include "recording/gif/gif_reader.h"
#include "tests/native/recording/gif/gif_reader_test_support.h"

namespace qv {
namespace {

uint64_t PixelChecksum(const TGIFImage& Image) {
  uint64_t Hash = 1469598103934665603ull;  // FNV-1a
  for (int f = 0; f < Image.Images().Count(); ++f) {
    const TGIFSubImage& Frame = *Image.Images().GetImage(f);
    for (int64_t i = 0; i < Frame.DataSize(); ++i) {
      Hash = (Hash ^ Frame.Data()[i]) * 1099511628211ull;
    }
  }
  return Hash;
}

struct FrameFacts {
  TGIFRect Bounds;
  int Delay;        // -1: no control extension
  int Transparent;  // -1: none
  TDisposalMethod Disposal;
  int LocalColors;
  bool Interlaced;
};

struct Fixture {
  const char* Name;
  int Width, Height, GlobalColors;
  std::vector<FrameFacts> Frames;
  int Loops;  // -1: no loop extension
  uint64_t Checksum;
};

TEST(GIFReaderFixtures, ImageMagickFiles) {
  const Fixture Fixtures[] = {
      {"gif87a.gif",
       21,
       13,
       2,
       {{{0, 0, 21, 13}, -1, -1, dmNone, 0, false}},
       -1,
       0x380aa3037849befcull},
      {"interlaced_global.gif",
       61,
       37,
       64,
       {{{0, 0, 61, 37}, 0, -1, dmNone, 0, true}},
       -1,
       0x61ea7135e6b844f9ull},
      {"local_tables.gif",
       40,
       24,
       8,
       {{{0, 0, 40, 24}, 20, -1, dmNone, 0, false},
        {{0, 0, 40, 24}, 20, -1, dmNone, 16, false},
        {{0, 0, 40, 24}, 20, -1, dmNone, 4, false}},
       2,
       0xec33351f5e7e37b8ull},
      {"transparent_anim.gif",
       48,
       32,
       64,
       {{{0, 0, 48, 32}, 12, -1, dmNoDisposal, 0, false},
        {{10, 8, 21, 15}, 12, -1, dmPrevious, 0, false},
        {{30, 20, 44, 29}, 12, 32, dmPrevious, 0, false}},
       0,
       0xf019ad5771377554ull},
  };
  for (const Fixture& F : Fixtures) {
    SCOPED_TRACE(F.Name);
    const std::string Path = test::FixturePath(F.Name);
    TGIFImage Image;
    std::vector<std::string> Warnings;
    Image.OnWarning = [&](TGIFPersistent*, TGIFSeverity, const std::string& M) {
      Warnings.push_back(M);
    };
    Image.LoadFromFile(Path);
    EXPECT_TRUE(Warnings.empty());
    EXPECT_EQ(Image.Width(), F.Width);
    EXPECT_EQ(Image.Height(), F.Height);
    EXPECT_EQ(Image.GlobalColorMap().Count(), F.GlobalColors);
    ASSERT_EQ(Image.Images().Count(), static_cast<int>(F.Frames.size()));
    EXPECT_EQ(GIFFrameCount(Path), Image.Images().Count());
    int Loops = -1;
    for (int i = 0; i < Image.Images().Count(); ++i) {
      const TGIFSubImage& Frame = *Image.Images().GetImage(i);
      const FrameFacts& E = F.Frames[i];
      EXPECT_EQ(Frame.BoundsRect(), E.Bounds) << i;
      const TGIFGraphicControlExtension* GCE = Frame.GraphicControlExtension();
      EXPECT_EQ(GCE ? GCE->Delay() : -1, E.Delay) << i;
      EXPECT_EQ(Frame.Transparent() ? GCE->TransparentColorIndex() : -1, E.Transparent) << i;
      EXPECT_EQ(GCE ? GCE->Disposal() : dmNone, E.Disposal) << i;
      EXPECT_EQ(Frame.ColorMap().Count(), E.LocalColors) << i;
      EXPECT_EQ(Frame.Interlaced(), E.Interlaced) << i;
      for (int e = 0; e < Frame.Extensions().Count(); ++e) {
        if (auto* L = dynamic_cast<const TGIFAppExtNSLoop*>(Frame.Extensions().GetExtension(e))) {
          Loops = L->Loops();
        }
      }
    }
    EXPECT_EQ(Loops, F.Loops);
    EXPECT_EQ(PixelChecksum(Image), F.Checksum);
  }
}

TEST(GIFReaderFixtures, CommentsAndApplicationData) {
  TGIFImage Image;
  Image.LoadFromFile(test::FixturePath("transparent_anim.gif"));
  const TGIFExtensionList& Extensions = Image.Images().GetImage(0)->Extensions();
  std::vector<std::string> Text;
  for (int e = 0; e < Extensions.Count(); ++e) {
    if (auto* C = dynamic_cast<const TGIFCommentExtension*>(Extensions.GetExtension(e))) {
      Text = C->Text();
    }
  }
  EXPECT_EQ(Text, std::vector<std::string>{"made by ImageMagick for the reader tests"});

  // ImageMagick's own application extension is kept, block by block.
  Image.LoadFromFile(test::FixturePath("local_tables.gif"));
  std::string Data;
  for (int f = 0; f < Image.Images().Count(); ++f) {
    const TGIFExtensionList& List = Image.Images().GetImage(f)->Extensions();
    for (int e = 0; e < List.Count(); ++e) {
      auto* App = dynamic_cast<TGIFUnknownAppExtension*>(List.GetExtension(e));
      if (!App || App->Identifier() != "ImageMag") continue;
      for (const auto& Block : App->Blocks()) {
        Data.append(reinterpret_cast<const char*>(Block->Data()), Block->Size());
      }
    }
  }
  EXPECT_EQ(Data, "gamma=0.454545");
}

TEST(GIFReaderFixtures, GifsicleFrameNames) {
  // gifsicle keeps a frame's name in an extension of its own label, $CE.
  const std::string Path = test::FixturePath("gifsicle_names.gif");
  TGIFImage Image;
  std::vector<std::string> Warnings;
  Image.OnWarning = [&](TGIFPersistent*, TGIFSeverity, const std::string& M) {
    Warnings.push_back(M);
  };
  Image.LoadFromFile(Path);
  EXPECT_TRUE(Warnings.empty());
  ASSERT_EQ(Image.Images().Count(), 3);
  EXPECT_EQ(GIFFrameCount(Path), 3);
  std::vector<std::string> Names;
  for (int f = 0; f < Image.Images().Count(); ++f) {
    const TGIFSubImage& Frame = *Image.Images().GetImage(f);
    EXPECT_EQ(Frame.BoundsRect(), (TGIFRect{0, 0, 40, 24}));
    EXPECT_EQ(Frame.GraphicControlExtension()->Delay(), 20);
    for (int e = 0; e < Frame.Extensions().Count(); ++e) {
      auto* Name = dynamic_cast<TGIFUnknownExtension*>(Frame.Extensions().GetExtension(e));
      if (!Name || Name->ExtensionType() != 0xCE) continue;
      for (const auto& Block : Name->Blocks()) {
        Names.emplace_back(reinterpret_cast<const char*>(Block->Data()), Block->Size());
      }
    }
  }
  EXPECT_EQ(Names, (std::vector<std::string>{"opening", "middle", "last"}));
}

}  // namespace
}  // namespace qv
