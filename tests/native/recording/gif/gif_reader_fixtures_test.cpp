// ImageMagick's and gifsicle's files from disk (every build, also under Wine): their structure,
// and their pixels by checksum (the host test compares the pixels themselves with giflib's).
#include <gtest/gtest.h>

#include "recording/gif/gif_image.h"
#include "recording/gif/gif_reader.h"
#include "tests/native/recording/gif/gif_reader_test_support.h"

namespace qv {
namespace {

// Loads GIF files from disk with TGIFImage and compares the result with values written in the
// tests. The table-driven test sends a file through LoadWarnings, checks its sizes, frames and
// loop count, and last folds the pixel data of the whole image into one number with PixelChecksum.
// The other two tests walk the frames' extension lists and pick the wanted kind by dynamic_cast.
// The checksum takes in only the data bytes, in frame order, so bounds and tables need checks of
// their own.
uint64_t PixelChecksum(const TGIFImage& image) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (int f = 0; f < image.Images().Count(); ++f) {
    const TGIFSubImage& frame = *image.Images().GetImage(f);
    for (int64_t i = 0; i < frame.DataSize(); ++i) {
      // The xor comes before the multiplication and the product wraps modulo 2^64; the checksums
      // in the table depend on this order.
      hash = (hash ^ frame.Data()[i]) * 1099511628211ull;
    }
  }
  return hash;
}

// Loads `path` into `image`; the reader's warnings, which a well-formed file gives none of.
std::vector<std::string> LoadWarnings(TGIFImage& image, const std::string& path) {
  std::vector<std::string> warnings;
  image.OnWarning = [&](TGIFPersistent*, TGIFSeverity, const std::string& m) {
    warnings.push_back(m);
  };
  image.LoadFromFile(path);
  // The handler holds a reference to the local `warnings` and the image outlives this call, so it
  // is detached before returning.
  image.OnWarning = nullptr;
  return warnings;
}

// What one frame should report. The right and bottom of Bounds are exclusive: {10, 8, 21, 15} is
// 11 wide and 7 high. Delay is in hundredths of a second, and 0 still means that a control
// extension is present. Disposal is dmNone without that extension too, so Delay tells the two
// cases apart. LocalColors is 0 for a frame without its own table.
struct FrameFacts {
  TGIFRect Bounds;
  int Delay;        // -1: no control extension
  int Transparent;  // -1: none
  TDisposalMethod Disposal;
  int LocalColors;
  bool Interlaced;
};

// One file and its expected contents. A Loops of 0 is a stored count, meaning endless repetition,
// and differs from -1. Checksum covers the frames together, not one by one.
struct Fixture {
  const char* Name;
  int Width, Height, GlobalColors;
  std::vector<FrameFacts> Frames;
  int Loops;  // -1: no loop extension
  uint64_t Checksum;
};

TEST(GIFReaderFixtures, ImageMagickFiles) {
  const Fixture fixtures[] = {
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
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.Name);
    const std::string path = test::FixturePath(f.Name);
    TGIFImage image;
    EXPECT_EQ(LoadWarnings(image, path), std::vector<std::string>{});
    EXPECT_EQ(image.Width(), f.Width);
    EXPECT_EQ(image.Height(), f.Height);
    EXPECT_EQ(image.GlobalColorMap().Count(), f.GlobalColors);
    // Fatal on a mismatch, because the loop below indexes f.Frames by the image's own count and
    // would run past its end.
    ASSERT_EQ(image.Images().Count(), static_cast<int>(f.Frames.size()));
    EXPECT_EQ(GIFFrameCount(path), image.Images().Count());
    // Declared outside the frame loop because the extension may hang on any frame; if there were
    // several, the last would win.
    int loops = -1;
    for (int i = 0; i < image.Images().Count(); ++i) {
      const TGIFSubImage& frame = *image.Images().GetImage(i);
      const FrameFacts& want = f.Frames[i];
      EXPECT_EQ(frame.BoundsRect(), want.Bounds) << i;
      const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
      EXPECT_EQ(gce ? gce->Delay() : -1, want.Delay) << i;
      // The index is read only for a transparent frame, which relies on such a frame having a
      // control extension.
      EXPECT_EQ(frame.Transparent() ? gce->TransparentColorIndex() : -1, want.Transparent) << i;
      EXPECT_EQ(gce ? gce->Disposal() : dmNone, want.Disposal) << i;
      EXPECT_EQ(frame.ColorMap().Count(), want.LocalColors) << i;
      EXPECT_EQ(frame.Interlaced(), want.Interlaced) << i;
      for (int e = 0; e < frame.Extensions().Count(); ++e) {
        if (auto* l = dynamic_cast<const TGIFAppExtNSLoop*>(frame.Extensions().GetExtension(e))) {
          loops = l->Loops();
        }
      }
    }
    EXPECT_EQ(loops, f.Loops);
    EXPECT_EQ(PixelChecksum(image), f.Checksum);
  }
}

TEST(GIFReaderFixtures, CommentsAndApplicationData) {
  TGIFImage image;
  image.LoadFromFile(test::FixturePath("transparent_anim.gif"));
  const TGIFExtensionList& extensions = image.Images().GetImage(0)->Extensions();
  std::vector<std::string> text;
  for (int e = 0; e < extensions.Count(); ++e) {
    if (auto* c = dynamic_cast<const TGIFCommentExtension*>(extensions.GetExtension(e))) {
      // Assigned, not appended, so the last comment extension of the frame is the one compared.
      text = c->Text();
    }
  }
  EXPECT_EQ(text, std::vector<std::string>{"made by ImageMagick for the reader tests"});

  // ImageMagick's own application extension is kept, block by block.
  image.LoadFromFile(test::FixturePath("local_tables.gif"));
  std::string data;
  for (int f = 0; f < image.Images().Count(); ++f) {
    const TGIFExtensionList& list = image.Images().GetImage(f)->Extensions();
    for (int e = 0; e < list.Count(); ++e) {
      auto* app = dynamic_cast<TGIFUnknownAppExtension*>(list.GetExtension(e));
      // The format gives the application identifier eight bytes, hence the shortened name. Other
      // kinds of extension give a null `app` and are skipped first.
      if (!app || app->Identifier() != "ImageMag") continue;
      for (const auto& block : app->Blocks()) {
        data.append(reinterpret_cast<const char*>(block->Data()), block->Size());
      }
    }
  }
  // Blocks are joined across the frames, so a second copy of the extension would double the text
  // and fail here.
  EXPECT_EQ(data, "gamma=0.454545");
}

TEST(GIFReaderFixtures, GifsicleFrameNames) {
  // gifsicle keeps a frame's name in an extension of its own label, $CE.
  const std::string path = test::FixturePath("gifsicle_names.gif");
  TGIFImage image;
  EXPECT_EQ(LoadWarnings(image, path), std::vector<std::string>{});
  ASSERT_EQ(image.Images().Count(), 3);
  EXPECT_EQ(GIFFrameCount(path), 3);
  std::vector<std::string> names;
  for (int f = 0; f < image.Images().Count(); ++f) {
    const TGIFSubImage& frame = *image.Images().GetImage(f);
    EXPECT_EQ(frame.BoundsRect(), (TGIFRect{0, 0, 40, 24}));
    EXPECT_EQ(frame.GraphicControlExtension()->Delay(), 20);
    for (int e = 0; e < frame.Extensions().Count(); ++e) {
      auto* name = dynamic_cast<TGIFUnknownExtension*>(frame.Extensions().GetExtension(e));
      if (!name || name->ExtensionType() != 0xCE) continue;
      for (const auto& block : name->Blocks()) {
        // Each block becomes its own entry, so the comparison below also requires every name to
        // lie in a single block, in frame order. The size is passed because blocks carry a length,
        // not a terminator.
        names.emplace_back(reinterpret_cast<const char*>(block->Data()), block->Size());
      }
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"opening", "middle", "last"}));
}

}  // namespace
}  // namespace qv
