// gifenc's files read back by an independent decoder (giflib), and the program's exit codes.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "recording/gif/gif_color_map.h"
#include "tests/native/tools/gifenc/gifenc_test_support.h"
#include "tests/support/test_paths.h"
#include "tools/gifenc/frames_to_gif.h"

namespace qv::gifenc {
namespace {

using test::TTempFolder;

// Holds a copy of what giflib read, so that a test can compare it after the library's own
// structures are freed.
struct Decoded {
  int Width = 0, Height = 0;
  struct Frame {
    // Delay is in hundredths of a second, and stays -1 for a frame without a graphics control
    // block.
    int Width, Height, Delay;
    std::vector<TGIFColor> Pixels;  // each pixel's colour
    int Colors;
    bool IndicesInTable = true;
  };
  std::vector<Frame> Frames;
  // Empty when the file has no loop extension, which differs from a stored 0, the endless loop.
  std::optional<int> Loops;
};

// Reads the whole file into a Decoded and throws when giflib cannot open or read it. Colours are
// looked up here, so tests compare pixels and need not know the order of a colour table.
Decoded DecodeFile(const std::string& name) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(name.c_str(), &error);
  if (!gif) throw std::runtime_error(GifErrorString(error));
  if (DGifSlurp(gif) != GIF_OK) {
    // The handle has to be closed before the throw, as nothing else owns it.
    DGifCloseFile(gif, &error);
    throw std::runtime_error("giflib cannot read the file");
  }
  Decoded d;
  d.Width = gif->SWidth;
  d.Height = gif->SHeight;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& s = gif->SavedImages[i];
    // A frame's own colour table takes precedence over the file's global one; a file may have
    // neither.
    const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
    Decoded::Frame f{s.ImageDesc.Width, s.ImageDesc.Height, -1, {}, map ? map->ColorCount : 0};
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) f.Delay = gcb.DelayTime;
    for (int p = 0; p < f.Width * f.Height; ++p) {
      const int index = s.RasterBits[p];
      // A bad index is noted instead of read past the table. The default colour still fills its
      // place, so Pixels keeps Width * Height entries and y * Width + x stays right.
      if (!map || index >= map->ColorCount) {
        f.IndicesInTable = false;
        f.Pixels.push_back(TGIFColor{});
        continue;
      }
      const GifColorType& c = map->Colors[index];
      f.Pixels.push_back(TGIFColor{c.Red, c.Green, c.Blue});
    }
    // giflib keeps an extension's sub-blocks as separate entries, so the loop count lies in the
    // block after the application name. Each entry is therefore looked at with its successor, and
    // the last has none.
    for (int e = 0; e + 1 < s.ExtensionBlockCount; ++e) {
      const ExtensionBlock& app = s.ExtensionBlocks[e];
      const ExtensionBlock& data = s.ExtensionBlocks[e + 1];
      if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
          std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount >= 3 &&
          data.Bytes[0] == 1) {
        // The count is stored low byte first: 7, 0 gives 7, and 0, 1 would give 256.
        d.Loops = data.Bytes[1] | (data.Bytes[2] << 8);
      }
    }
    d.Frames.push_back(std::move(f));
  }
  DGifCloseFile(gif, &error);
  return d;
}

// Packs red, green and blue from the high byte down. Red follows x, green y and blue the frame:
// ColorOf(17, 2, 1) is 0x102028.
uint32_t ColorOf(int x, int y, int frame) {
  // 16 x 16 colours per frame: few enough to be kept exactly.
  return static_cast<uint32_t>((x % 16 * 16) << 16 | (y % 16 * 16) << 8 | (frame * 40));
}

// Numbers the files from 1, as the encoder orders frames by the number in their name.
void WriteFrames(const TTempFolder& folder, int count, int w, int h) {
  for (int i = 0; i < count; ++i) {
    test::WriteFile(
        folder.Path() / ("frame" + std::to_string(i + 1) + ".bmp"),
        test::EncodeBMP(test::Frame32(w, h, [i](int x, int y) { return ColorOf(x, y, i); })));
  }
}

TEST(GifencWithGiflib, TheDefaultPathKeepsEveryColourDelayAndTheLoop) {
  TTempFolder folder;
  WriteFrames(folder, 4, 37, 21);
  // No reduction or ditherer is given, so the exact colours below are those of the default path.
  // The GIF goes into the frames folder itself, where its extension keeps it from being taken for
  // a frame.
  const TSummary s = EncodeFrames(
      ParseArguments({"--delay", "45", "--loop", "7", folder.File(""), folder.File("a.gif")}));
  EXPECT_EQ(s.Frames, 4);
  const Decoded d = DecodeFile(folder.File("a.gif"));
  EXPECT_EQ(d.Width, 37);
  EXPECT_EQ(d.Height, 21);
  ASSERT_EQ(d.Frames.size(), 4u);
  EXPECT_EQ(d.Loops, 7);
  // 45 ms each: the remainders carry, so the four play in 18 hundredths, not 20.
  const int delays[] = {5, 4, 5, 4};
  // The ends of the frames, 45, 90, 135 and 180 ms, round to 5, 9, 14 and 18 hundredths, and their
  // differences are the delays.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d.Frames[i].Delay, delays[i]);
    for (int y = 0; y < 21; ++y) {
      for (int x = 0; x < 37; ++x) {
        const uint32_t c = ColorOf(x, y, i);
        ASSERT_EQ(d.Frames[i].Pixels[y * 37 + x],
                  (TGIFColor{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                             static_cast<uint8_t>(c)}));
      }
    }
  }
}

// gifenc takes the recorder's path: a held picture becomes one frame shown as long as all
// its copies, unless every frame is kept (--optimizer cfr).
TEST(GifencWithGiflib, HeldFramesAreMergedWithTheirDelays) {
  TTempFolder folder;
  // Six files show three pictures; each entry is the picture in the file of that index.
  const int pictures[] = {0, 0, 0, 1, 2, 2};
  for (int i = 0; i < 6; ++i) {
    test::WriteFile(folder.Path() / ("f" + std::to_string(i) + ".bmp"),
                    test::EncodeBMP(test::Frame32(
                        12, 9, [&](int x, int y) { return ColorOf(x, y, pictures[i]); })));
  }
  // At 40 ms a copy lasts 4 hundredths, so three copies give 12, one gives 4 and two give 8. Both
  // modes play for 24 in all. Merged counts the frames that vanish: 6 - 3 = 3.
  struct TCase {
    const char* Mode;
    std::vector<int> Delays;
    int Merged;
  } cases[] = {{"vfr", {12, 4, 8}, 3}, {"cfr", {4, 4, 4, 4, 4, 4}, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    const TSummary s = EncodeFrames(ParseArguments(
        {"--delay", "40", "--optimizer", c.Mode, folder.File(""), folder.File("held.gif")}));
    EXPECT_EQ(s.Dropped, c.Merged);
    const Decoded d = DecodeFile(folder.File("held.gif"));
    std::vector<int> delays;
    for (const Decoded::Frame& f : d.Frames) delays.push_back(f.Delay);
    EXPECT_EQ(delays, c.Delays);
    EXPECT_EQ(d.Loops, 0);
  }
  EXPECT_THROW(ParseArguments({"--optimizer", "fast", "a", "b"}), EToolError);
}

// Runs all 63 pairs of reduction and ditherer. It checks that each file is well formed, not how
// its colours look.
TEST(GifencWithGiflib, EveryReductionAndDitherer) {
  TTempFolder folder;
  WriteFrames(folder, 2, 50, 30);
  for (const char* reduction : {"windows20", "windows256", "windowsgray", "monochrome", "grayscale",
                                "netscape", "quantize", "quantizewindows", "palette"}) {
    for (const char* dither :
         {"nearest", "floydsteinberg", "stucki", "sierra", "jajuni", "stevearche", "burkes"}) {
      SCOPED_TRACE(testing::Message() << reduction << " " << dither);
      EncodeFrames(ParseArguments({"--reduction", reduction, "--dither", dither, "--no-loop",
                                   folder.File(""), folder.File("b.gif")}));
      const Decoded d = DecodeFile(folder.File("b.gif"));
      ASSERT_EQ(d.Frames.size(), 2u);
      // With --no-loop the extension is left out altogether.
      EXPECT_FALSE(d.Loops.has_value());
      for (const Decoded::Frame& f : d.Frames) {
        EXPECT_EQ(f.Colors, 256);  // the reduction's 256-entry colour table
        EXPECT_TRUE(f.IndicesInTable);
      }
    }
  }
}

// Exit is -1 when the program did not end by exiting, for instance after a signal.
struct TRun {
  int Exit;
  std::string Output;
};

// Runs the program through a shell, so callers must quote their paths. popen reads standard output
// alone; 2>&1 brings the error messages in as well.
TRun RunGifenc(const std::string& arguments) {
  const std::string command = std::string(QV_GIFENC) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed");
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // pclose returns a wait status, not the exit code, so it has to be taken apart first.
  const int status = pclose(pipe);
  return TRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The exit code is 0 on success, 2 for arguments that cannot be used and 1 when the encoding
// itself fails.
TEST(GifencWithGiflib, TheProgramReportsAndExits) {
  TTempFolder folder;
  WriteFrames(folder, 2, 8, 8);
  const std::string in = "'" + folder.File("") + "'";
  const std::string out = "'" + folder.File("c.gif") + "'";
  TRun r = RunGifenc("--reduction quantize --dither burkes " + in + " " + out);
  EXPECT_EQ(r.Exit, 0) << r.Output;
  EXPECT_NE(r.Output.find("2 frames, 8x8"), std::string::npos) << r.Output;
  EXPECT_EQ(DecodeFile(folder.File("c.gif")).Frames.size(), 2u);

  r = RunGifenc("--dither nope " + in + " " + out);
  EXPECT_EQ(r.Exit, 2);
  // rfind from position 0 matches at the start only, so the reason has to come first, before the
  // usage text.
  EXPECT_EQ(r.Output.rfind("gifenc: unknown ditherer \"nope\"\nusage: gifenc", 0), 0u) << r.Output;

  r = RunGifenc("'" + folder.File("none") + "' " + out);
  EXPECT_EQ(r.Exit, 1);
  EXPECT_NE(r.Output.find("gifenc: cannot open the folder"), std::string::npos) << r.Output;
}

}  // namespace
}  // namespace qv::gifenc
