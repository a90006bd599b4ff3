// The colour-map optimiser and the image's clean-ups: the merged map's order and contents, and
// round trips through giflib in which every picture of the animation, and its time on screen,
// stays the same while the file gets no larger.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "recording/gif/color_map_optimizer.h"
#include "recording/gif/gif_image.h"
#include "tests/native/recording/gif/giflib_animation.h"

namespace qv {
namespace {

using test::GiflibAnimation;
using test::GiflibFrame;
using Bytes = std::vector<uint8_t>;

constexpr GifColorType Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255};

GiflibFrame Frame(int left, int top, int width, int height, std::vector<uint8_t> pixels,
                  std::vector<GifColorType> local = {}, int transparent = NO_TRANSPARENT_COLOR,
                  int delay = 5) {
  GiflibFrame f;
  f.Left = left, f.Top = top, f.Width = width, f.Height = height;
  f.Disposal = DISPOSE_DO_NOT;
  f.Transparent = transparent;
  f.Delay = delay;
  f.Local = std::move(local);
  f.Pixels = std::move(pixels);
  return f;
}

std::vector<uint8_t> Uses(std::initializer_list<std::pair<int, int>> indexAndCount) {
  std::vector<uint8_t> pixels;
  for (auto [index, count] : indexAndCount) pixels.insert(pixels.end(), count, index);
  return pixels;
}

void Load(TGIFImage& image, const Bytes& file) {
  TMemoryByteStream stream(file);
  image.LoadFromStream(stream);
}

Bytes Save(TGIFImage& image) {
  TMemoryByteStream stream;
  image.SaveToStream(stream);
  return stream.Bytes();
}

std::vector<TGIFColor> GlobalColors(const TGIFImage& image) {
  const TGIFColorMap& map = image.GlobalColorMap();
  return std::vector<TGIFColor>(map.Data(), map.Data() + map.Count());
}

// The colour of every pixel of a frame, through whichever map it uses.
std::vector<TGIFColor> FrameColors(TGIFImage& image, int index) {
  TGIFSubImage& frame = *image.Images().GetImage(index);
  std::vector<TGIFColor> colors;
  for (int64_t i = 0; i < frame.DataSize(); ++i) {
    colors.push_back(frame.ActiveColorMap().Data()[frame.Data()[i]]);
  }
  return colors;
}

TEST(ColorMapOptimizer, MergesLocalMapsIntoOneGlobalMapOrderedByUse) {
  // Green of the first map is used by no pixel and goes.
  GiflibAnimation a{15,
                    1,
                    0,
                    {},
                    {Frame(0, 0, 15, 1, Uses({{0, 10}, {1, 5}}), {Red, Blue, Green}),
                     Frame(0, 0, 8, 1, Uses({{0, 7}, {1, 1}}), {Blue, Green})}};
  TGIFImage image;
  Load(image, test::WriteWithGiflib(a));
  const std::vector<TGIFColor> before0 = FrameColors(image, 0), before1 = FrameColors(image, 1);
  image.OptimizeColorMap();
  EXPECT_EQ(GlobalColors(image), (std::vector<TGIFColor>{{0, 0, 255}, {255, 0, 0}, {0, 255, 0}}));
  EXPECT_TRUE(image.GlobalColorMap().Optimized());
  for (int i = 0; i < 2; ++i) EXPECT_EQ(image.Images().GetImage(i)->ColorMap().Count(), 0);
  EXPECT_EQ(FrameColors(image, 0), before0);
  EXPECT_EQ(FrameColors(image, 1), before1);
}

// 300 colours in use: the 256 most used stay, each other one takes the kept colour nearest in
// the sum of its components. With transparency in use 255 stay and black is appended for it.
TEST(ColorMapOptimizer, KeepsTheMostUsedColoursAndMapsTheRestToTheNearest) {
  for (const bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "transparent" : "opaque");
    GiflibAnimation a{256, 2, 0, {}, {}};
    for (int f = 0; f < 2; ++f) {
      std::vector<GifColorType> local;
      std::vector<uint8_t> pixels;
      for (int i = 0; i < 150; ++i) {
        const int c = f * 150 + i;  // colour c is used 300 - c times, spread over two frames
        local.push_back({static_cast<GifByteType>(c % 256), static_cast<GifByteType>(c / 256),
                         static_cast<GifByteType>(c % 7)});
        pixels.insert(pixels.end(), 300 - c, static_cast<uint8_t>(i));
      }
      local.push_back({1, 2, 3});  // the transparent colour
      if (transparent) pixels.push_back(150);
      pixels.resize(256 * 2 * 100, 0);  // fills with the most used colour of the map
      a.Frames.push_back(Frame(0, 0, 256, 200, pixels, local, transparent ? 150 : -1));
      a.Height = 200;
    }
    TGIFImage image;
    Load(image, test::WriteWithGiflib(a));
    const std::vector<TGIFColor> before1 = FrameColors(image, 1);
    image.OptimizeColorMap();
    const std::vector<TGIFColor> merged = GlobalColors(image);
    const int kept = transparent ? 255 : 256;
    ASSERT_EQ(static_cast<int>(merged.size()), transparent ? 256 : 256);
    if (transparent) {
      EXPECT_EQ(merged.back(), (TGIFColor{0, 0, 0}));
      EXPECT_EQ(image.Images().GetImage(0)->GraphicControlExtension()->TransparentColorIndex(),
                255);
    }
    // Colour 150 (the first of frame 1) fills most of that frame, colour 0 most of frame 0.
    EXPECT_EQ(merged[0], (TGIFColor{150, 0, 3}));
    EXPECT_EQ(merged[1], (TGIFColor{0, 0, 0}));
    // Every colour of frame 1 beyond the kept ones now has the kept colour nearest in sum.
    const std::vector<TGIFColor> after1 = FrameColors(image, 1);
    const TGIFSubImage& frame1 = *image.Images().GetImage(1);
    for (size_t i = 0; i < before1.size(); ++i) {
      if (frame1.Transparent() && frame1.Data()[i] == 255) continue;
      const TGIFColor& was = before1[i];
      const bool stayed =
          std::find(merged.begin(), merged.begin() + kept, was) != merged.begin() + kept;
      if (stayed) {
        ASSERT_EQ(after1[i], was) << i;
        continue;
      }
      const int sum = was.Red + was.Green + was.Blue;
      int best = 765;
      for (int k = 0; k < kept; ++k) {
        best = std::min(best, std::abs(merged[k].Red + merged[k].Green + merged[k].Blue - sum));
      }
      ASSERT_EQ(std::abs(after1[i].Red + after1[i].Green + after1[i].Blue - sum), best) << i;
    }
  }
}

TEST(ColorMapOptimizer, APixelBeyondItsMapWarnsAndBecomesTheFirstColour) {
  TGIFImage image;
  Load(image, test::WriteWithGiflib({2, 1, 0, {}, {Frame(0, 0, 2, 1, {0, 1}, {Red, Blue})}}));
  image.Images().GetImage(0)->Data()[1] = 7;
  std::vector<std::string> warnings;
  image.OnWarning = [&](TGIFPersistent*, TGIFSeverity, const std::string& m) {
    warnings.push_back(m);
  };
  image.OptimizeColorMap();
  EXPECT_EQ(warnings, std::vector<std::string>{"Color not in color table"});
  EXPECT_EQ(GlobalColors(image), (std::vector<TGIFColor>{TGIFColor{255, 0, 0}}));
}

// --- Optimize and Pack

// The pictures an animation shows and for how long, as giflib composes them; a picture shown
// by several frames in a row counts once with their delays summed.
std::vector<std::pair<std::vector<uint32_t>, int>> Timeline(const Bytes& file) {
  const test::GiflibComposite c = test::CompositeWithGiflib(file, 0xFF000000);
  test::GiflibMemoryReader reader{&file};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, test::GiflibReadFromMemory, &error);
  DGifSlurp(gif);
  std::vector<std::pair<std::vector<uint32_t>, int>> timeline;
  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock gcb{0, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif, i, &gcb);
    if (!timeline.empty() && timeline.back().first == c.Frames[i]) {
      timeline.back().second += gcb.DelayTime;
    } else {
      timeline.emplace_back(c.Frames[i], gcb.DelayTime);
    }
  }
  DGifCloseFile(gif, &error);
  return timeline;
}

// Frames as a recorder makes them: whole screens that change in a small area, some of them
// not at all, with a loop extension on the first.
GiflibAnimation Recording(unsigned seed, bool localMaps) {
  std::mt19937 rng(seed);
  GiflibAnimation a{40, 30, 0, {}, {}};
  std::vector<GifColorType> colors;
  for (int i = 0; i < 16; ++i) {
    colors.push_back({static_cast<GifByteType>(rng()), static_cast<GifByteType>(rng()),
                      static_cast<GifByteType>(rng())});
  }
  if (!localMaps) a.Global = colors;
  std::vector<uint8_t> screen(40 * 30);
  for (auto& p : screen) p = rng() % 4;
  for (int f = 0; f < 8; ++f) {
    if (f % 3 != 2) {
      const int x0 = rng() % 30, y0 = rng() % 20;
      for (int y = y0; y < y0 + 8; ++y) {
        for (int x = x0; x < x0 + 9; ++x) screen[y * 40 + x] = rng() % 16;
      }
    }
    a.Frames.push_back(Frame(0, 0, 40, 30, screen, localMaps ? colors : std::vector<GifColorType>{},
                             NO_TRANSPARENT_COLOR, 4 + f));
  }
  return a;
}

TEST(GIFImageOptimize, EveryOptionKeepsThePicturesAndTheirTimesAndMakesNoLargerFile) {
  const std::vector<std::pair<const char*, TGIFOptimizeOptions>> options = {
      {"ColorMap", {ooColorMap}},
      {"Cleanup", {ooCleanup}},
      {"Merge", {ooMerge}},
      {"MergeCrop", {ooMerge, ooCrop}},
      {"All", {ooColorMap, ooCleanup, ooMerge, ooCrop, ooReduceColors}},
  };
  for (const bool localMaps : {false, true}) {
    for (const auto& [name, set] : options) {
      for (const bool mergeMaps : {false, true}) {
        SCOPED_TRACE(std::string(name) + (localMaps ? " local" : " global") +
                     (mergeMaps ? " +OptimizeColorMap" : ""));
        const Bytes original = test::WriteWithGiflib(Recording(3, localMaps));
        TGIFImage image;
        Load(image, original);
        if (mergeMaps) image.OptimizeColorMap();
        image.Optimize(set, rmNetscape, dmNearest, 8);
        const Bytes optimized = Save(image);
        EXPECT_EQ(Timeline(optimized), Timeline(original));
        EXPECT_LE(optimized.size(), original.size());
      }
    }
  }
}

TEST(GIFImageOptimize, StreamingOptimisesOnlyWhenAskedTo) {
  const Bytes original = test::WriteWithGiflib(Recording(5, true));
  for (const bool optimize : {false, true}) {
    TGIFImage streamed, saved;
    Load(streamed, original);
    Load(saved, original);
    OptimizeBeforeStreaming = optimize;
    TMemoryByteStream stream;
    streamed.WriteData(stream);
    OptimizeBeforeStreaming = false;
    if (optimize) {
      saved.Optimize({ooCrop, ooMerge, ooCleanup, ooColorMap, ooReduceColors}, rmNone, dmNearest,
                     8);
    }
    EXPECT_EQ(stream.Bytes(), Save(saved));
    EXPECT_EQ(Timeline(stream.Bytes()), Timeline(original));
  }
}

// A frame that crops to nothing goes, and its time goes to the frame before it, which gets a
// graphic control extension for it when it has none.
TEST(GIFImageOptimize, AnEmptiedFrameGivesItsDelayToThePreviousFrame) {
  GiflibFrame first = Frame(0, 0, 2, 1, {0, 1}, {}, NO_TRANSPARENT_COLOR, 0);
  first.Control = false;
  GiflibAnimation a{2,
                    1,
                    0,
                    {Red, Blue},
                    {first, Frame(0, 0, 2, 1, {1, 1}, {}, 1, 30),
                     Frame(0, 0, 2, 1, {0, 0}, {}, NO_TRANSPARENT_COLOR, 7),
                     Frame(0, 0, 2, 1, {1, 1}, {}, 1, 20)}};
  TGIFImage image;
  Load(image, test::WriteWithGiflib(a));
  image.Optimize({ooCrop}, rmNetscape, dmNearest, 8);
  ASSERT_EQ(image.Images().Count(), 2);
  ASSERT_NE(image.Images().GetImage(0)->GraphicControlExtension(), nullptr);
  EXPECT_EQ(image.Images().GetImage(0)->GraphicControlExtension()->Delay(), 30);
  EXPECT_EQ(image.Images().GetImage(1)->GraphicControlExtension()->Delay(), 27);
}

TEST(GIFImageOptimize, CleanupOfOneFrameDropsItsLoopAndAnEmptyControlExtension) {
  TGIFImage image;
  Load(image, test::WriteWithGiflib({2, 1, 0, {Red, Blue}, {Frame(0, 0, 2, 1, {0, 1})}}));
  TGIFSubImage& frame = *image.Images().GetImage(0);
  frame.Extensions().Add(std::make_unique<TGIFAppExtNSLoop>(&frame));
  frame.Extensions().Add(std::make_unique<TGIFCommentExtension>(&frame));
  ASSERT_EQ(frame.Extensions().Count(), 3);
  image.Optimize({ooCleanup}, rmNetscape, dmNearest, 8);
  ASSERT_EQ(image.Images().Count(), 1);
  EXPECT_EQ(image.Images().GetImage(0)->Extensions().Count(), 0);
}

// A frame cleared to the background under a next frame that covers it wholly keeps its
// picture without the disposal; one only partly covered keeps the disposal.
TEST(GIFImageOptimize, CleanupDropsADisposalOnlyWhenTheNextFrameCoversTheFrame) {
  for (const int nextLeft : {0, 1}) {
    GiflibFrame cleared = Frame(0, 0, 2, 1, {0, 0});
    cleared.Disposal = DISPOSE_BACKGROUND;
    TGIFImage image;
    Load(image, test::WriteWithGiflib(
                    {3, 1, 0, {Red, Blue}, {cleared, Frame(nextLeft, 0, 2, 1, {1, 1})}}));
    image.Optimize({ooCleanup}, rmNetscape, dmNearest, 8);
    EXPECT_EQ(image.Images().GetImage(0)->GraphicControlExtension()->Disposal(),
              nextLeft == 0 ? dmNone : dmBackground);
  }
}

// Frames with transparent borders and every disposal: an invisible first frame, a frame
// cleared to the background under a wholly covering one that goes back to what lay under it,
// a clearing frame with transparent borders, a clearing frame that shows nothing, and frames
// that repeat pixels of the one before.
GiflibAnimation Disposals() {
  constexpr int hole = 3;  // transparent where a frame says so; white elsewhere
  const auto with = [](GiflibFrame f, int disposal) {
    f.Disposal = disposal;
    return f;
  };
  const std::vector<uint8_t> border = {hole, hole, hole, hole, hole, 0,    0,    hole,
                                       hole, 0,    0,    hole, hole, hole, hole, hole};
  std::vector<uint8_t> sparse(24, hole);
  sparse[0] = 0, sparse[23] = 1;
  std::vector<uint8_t> last(24, 2);
  last[0] = 0;
  return {6,
          4,
          0,
          {Red, Green, Blue, {255, 255, 255}},
          {with(Frame(0, 0, 6, 4, std::vector<uint8_t>(24, hole), {}, hole, 10), DISPOSE_DO_NOT),
           with(Frame(0, 0, 6, 4, std::vector<uint8_t>(24, 0), {}, NO_TRANSPARENT_COLOR, 5),
                DISPOSE_BACKGROUND),
           with(Frame(0, 0, 6, 4, std::vector<uint8_t>(24, 1), {}, NO_TRANSPARENT_COLOR, 6),
                DISPOSE_PREVIOUS),
           with(Frame(0, 0, 3, 4, std::vector<uint8_t>(12, 2), {}, NO_TRANSPARENT_COLOR, 3),
                DISPOSE_DO_NOT),
           with(Frame(2, 0, 4, 4, border, {}, hole, 7), DISPOSE_BACKGROUND),
           with(Frame(0, 0, 6, 4, std::vector<uint8_t>(24, hole), {}, hole, 8), DISPOSE_BACKGROUND),
           with(Frame(0, 0, 2, 2, std::vector<uint8_t>(4, 0), {}, NO_TRANSPARENT_COLOR, 9),
                DISPOSE_DO_NOT),
           with(Frame(0, 0, 6, 4, sparse, {}, hole, 4), DISPOSE_PREVIOUS),
           with(Frame(0, 0, 6, 4, last, {}, NO_TRANSPARENT_COLOR, 5), DISPOSE_DO_NOT)}};
}

TEST(GIFImageOptimize, TransparencyAndEveryDisposalKeepThePicturesTheirTimesAndTheLoop) {
  const Bytes original = test::WriteWithGiflib(Disposals());
  const auto timeline = Timeline(original);
  ASSERT_EQ(timeline.size(), 9u);  // every frame shows something new
  const std::vector<std::pair<const char*, TGIFOptimizeOptions>> options = {
      {"ColorMap", {ooColorMap}},
      {"Cleanup", {ooCleanup}},
      {"Merge", {ooMerge}},
      {"Crop", {ooCrop}},
      {"MergeCrop", {ooMerge, ooCrop}},
      {"All", {ooColorMap, ooCleanup, ooMerge, ooCrop, ooReduceColors}},
  };
  for (const auto& [name, set] : options) {
    for (const bool mergeMaps : {false, true}) {
      SCOPED_TRACE(std::string(name) + (mergeMaps ? " +OptimizeColorMap" : ""));
      TGIFImage image;
      Load(image, original);
      TGIFSubImage& first = *image.Images().GetImage(0);
      auto loop = std::make_unique<TGIFAppExtNSLoop>(&first);
      loop->SetLoops(3);
      first.Extensions().Add(std::move(loop));
      if (mergeMaps) image.OptimizeColorMap();
      image.Optimize(set, rmNetscape, dmNearest, 8);
      EXPECT_EQ(Timeline(Save(image)), timeline);
      const TGIFExtensionList& kept = image.Images().GetImage(0)->Extensions();
      const TGIFAppExtNSLoop* keptLoop = nullptr;
      for (int e = 0; e < kept.Count(); ++e) {
        if (auto* l = dynamic_cast<const TGIFAppExtNSLoop*>(kept.GetExtension(e))) keptLoop = l;
      }
      ASSERT_NE(keptLoop, nullptr);
      EXPECT_EQ(keptLoop->Loops(), 3);
    }
  }
}

TEST(GIFImageOptimize, ReducingToAPaletteWithoutCleanupIsRefused) {
  TGIFImage image;
  Load(image, test::WriteWithGiflib({2, 1, 0, {Red, Blue}, {Frame(0, 0, 2, 1, {0, 1})}}));
  std::vector<std::pair<TProgressStage, int>> progress;
  image.OnProgress = [&](TGIFPersistent*, TProgressStage stage, int percent, bool, const TGIFRect&,
                         const std::string&) {
    progress.push_back({stage, percent});
  };
  EXPECT_THROW(
      {
        try {
          image.Optimize({ooReduceColors}, rmPalette, dmNearest, 8);
        } catch (const GIFException& e) {
          EXPECT_STREQ(e.what(), "Invalid reduction method");
          throw;
        }
      },
      GIFException);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), std::make_pair(psEnding, 0));
  EXPECT_NO_THROW(image.Optimize({ooReduceColors, ooCleanup}, rmPalette, dmNearest, 8));
}

TEST(GIFImagePack, OneFramesMapBecomesTheGlobalMap) {
  TGIFImage image;
  Load(image, test::WriteWithGiflib({2, 1, 0, {}, {Frame(0, 0, 2, 1, {0, 1}, {Red, Blue})}}));
  image.Pack();
  EXPECT_EQ(image.GlobalColorMap().Count(), 2);
  EXPECT_EQ(image.Images().GetImage(0)->ColorMap().Count(), 0);
  const Bytes file = Save(image);
  test::GiflibMemoryReader reader{&file};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, test::GiflibReadFromMemory, &error);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_NE(gif->SColorMap, nullptr);
  EXPECT_EQ(gif->SavedImages[0].ImageDesc.ColorMap, nullptr);
  DGifCloseFile(gif, &error);
}

TEST(GIFImagePack, ANewDrawOptionPacksTheImage) {
  TGIFImage image;
  Load(image, test::WriteWithGiflib({2, 1, 0, {}, {Frame(0, 0, 2, 1, {0, 1}, {Red, Blue})}}));
  int changes = 0;
  image.OnChange = [&](TGIFPersistent*) { ++changes; };
  image.SetDrawOptions(image.DrawOptions());
  EXPECT_EQ(changes, 0);
  image.SetAnimate(false);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(image.GlobalColorMap().Count(), 2);
}

}  // namespace
}  // namespace qv
