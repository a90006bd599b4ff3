// gifenc's files read back by an independent decoder (giflib), and the program's exit codes.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "recording/gif/gif_color_map.h"
#include "tests/native/tools/gifenc/gifenc_test_support.h"
#include "tools/gifenc/frames_to_gif.h"

namespace qv::gifenc {
namespace {

using test::ScratchFolder;

struct Decoded {
  int Width = 0, Height = 0;
  struct Frame {
    int Width, Height, Delay;
    std::vector<TGIFColor> Pixels;  // each pixel's colour
    int Colors;
    bool IndicesInTable = true;
  };
  std::vector<Frame> Frames;
  std::optional<int> Loops;
};

Decoded DecodeFile(const std::string& Name) {
  int Error = 0;
  GifFileType* Gif = DGifOpenFileName(Name.c_str(), &Error);
  if (!Gif) throw std::runtime_error(GifErrorString(Error));
  if (DGifSlurp(Gif) != GIF_OK) {
    DGifCloseFile(Gif, &Error);
    throw std::runtime_error("giflib cannot read the file");
  }
  Decoded D;
  D.Width = Gif->SWidth;
  D.Height = Gif->SHeight;
  for (int i = 0; i < Gif->ImageCount; ++i) {
    const SavedImage& S = Gif->SavedImages[i];
    const ColorMapObject* Map = S.ImageDesc.ColorMap ? S.ImageDesc.ColorMap : Gif->SColorMap;
    Decoded::Frame F{S.ImageDesc.Width, S.ImageDesc.Height, -1, {}, Map ? Map->ColorCount : 0};
    GraphicsControlBlock GCB;
    if (DGifSavedExtensionToGCB(Gif, i, &GCB) == GIF_OK) F.Delay = GCB.DelayTime;
    for (int p = 0; p < F.Width * F.Height; ++p) {
      const int Index = S.RasterBits[p];
      if (!Map || Index >= Map->ColorCount) {
        F.IndicesInTable = false;
        F.Pixels.push_back(TGIFColor{});
        continue;
      }
      const GifColorType& C = Map->Colors[Index];
      F.Pixels.push_back(TGIFColor{C.Red, C.Green, C.Blue});
    }
    for (int e = 0; e + 1 < S.ExtensionBlockCount; ++e) {
      const ExtensionBlock& App = S.ExtensionBlocks[e];
      const ExtensionBlock& Data = S.ExtensionBlocks[e + 1];
      if (App.Function == APPLICATION_EXT_FUNC_CODE && App.ByteCount == 11 &&
          std::memcmp(App.Bytes, "NETSCAPE2.0", 11) == 0 && Data.ByteCount >= 3 &&
          Data.Bytes[0] == 1) {
        D.Loops = Data.Bytes[1] | (Data.Bytes[2] << 8);
      }
    }
    D.Frames.push_back(std::move(F));
  }
  DGifCloseFile(Gif, &Error);
  return D;
}

uint32_t ColorOf(int X, int Y, int Frame) {
  // 16 x 16 colours per frame: few enough to be kept exactly.
  return static_cast<uint32_t>((X % 16 * 16) << 16 | (Y % 16 * 16) << 8 | (Frame * 40));
}

void WriteFrames(const ScratchFolder& Folder, int Count, int W, int H) {
  for (int i = 0; i < Count; ++i) {
    test::WriteFile(
        Folder.Path / ("frame" + std::to_string(i + 1) + ".bmp"),
        test::EncodeBMP(test::Frame32(W, H, [i](int X, int Y) { return ColorOf(X, Y, i); })));
  }
}

TEST(GifencWithGiflib, TheDefaultPathKeepsEveryColourDelayAndTheLoop) {
  ScratchFolder Folder;
  WriteFrames(Folder, 4, 37, 21);
  const TSummary S = EncodeFrames(
      ParseArguments({"--delay", "45", "--loop", "7", Folder.Name(""), Folder.Name("a.gif")}));
  EXPECT_EQ(S.Frames, 4);
  const Decoded D = DecodeFile(Folder.Name("a.gif"));
  EXPECT_EQ(D.Width, 37);
  EXPECT_EQ(D.Height, 21);
  ASSERT_EQ(D.Frames.size(), 4u);
  EXPECT_EQ(D.Loops, 7);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(D.Frames[i].Delay, 5);  // 45 ms: halves go up
    for (int Y = 0; Y < 21; ++Y) {
      for (int X = 0; X < 37; ++X) {
        const uint32_t C = ColorOf(X, Y, i);
        ASSERT_EQ(D.Frames[i].Pixels[Y * 37 + X],
                  (TGIFColor{static_cast<uint8_t>(C >> 16), static_cast<uint8_t>(C >> 8),
                             static_cast<uint8_t>(C)}));
      }
    }
  }
}

TEST(GifencWithGiflib, EveryReductionAndDitherer) {
  ScratchFolder Folder;
  WriteFrames(Folder, 2, 50, 30);
  for (const char* Reduction : {"windows20", "windows256", "windowsgray", "monochrome", "grayscale",
                                "netscape", "quantize", "quantizewindows", "palette"}) {
    for (const char* Dither :
         {"nearest", "floydsteinberg", "stucki", "sierra", "jajuni", "stevearche", "burkes"}) {
      SCOPED_TRACE(testing::Message() << Reduction << " " << Dither);
      EncodeFrames(ParseArguments({"--reduction", Reduction, "--dither", Dither, "--no-loop",
                                   Folder.Name(""), Folder.Name("b.gif")}));
      const Decoded D = DecodeFile(Folder.Name("b.gif"));
      ASSERT_EQ(D.Frames.size(), 2u);
      EXPECT_FALSE(D.Loops.has_value());
      for (const Decoded::Frame& F : D.Frames) {
        EXPECT_EQ(F.Colors, 256);  // the reduction's 256-entry colour table
        EXPECT_TRUE(F.IndicesInTable);
      }
    }
  }
}

struct TRun {
  int Exit;
  std::string Output;
};

TRun RunGifenc(const std::string& Arguments) {
  const std::string Command = std::string(QV_GIFENC) + " " + Arguments + " 2>&1";
  FILE* Pipe = popen(Command.c_str(), "r");
  if (!Pipe) throw std::runtime_error("popen failed");
  std::string Output;
  char Buffer[256];
  while (std::fgets(Buffer, sizeof Buffer, Pipe)) Output += Buffer;
  const int Status = pclose(Pipe);
  return TRun{WIFEXITED(Status) ? WEXITSTATUS(Status) : -1, Output};
}

TEST(GifencWithGiflib, TheProgramReportsAndExits) {
  ScratchFolder Folder;
  WriteFrames(Folder, 2, 8, 8);
  const std::string In = "'" + Folder.Name("") + "'";
  const std::string Out = "'" + Folder.Name("c.gif") + "'";
  TRun R = RunGifenc("--reduction quantize --dither burkes " + In + " " + Out);
  EXPECT_EQ(R.Exit, 0) << R.Output;
  EXPECT_NE(R.Output.find("2 frames, 8x8"), std::string::npos) << R.Output;
  EXPECT_EQ(DecodeFile(Folder.Name("c.gif")).Frames.size(), 2u);

  R = RunGifenc("--dither nope " + In + " " + Out);
  EXPECT_EQ(R.Exit, 2);
  EXPECT_EQ(R.Output.rfind("gifenc: unknown ditherer \"nope\"\nusage: gifenc", 0), 0u) << R.Output;

  R = RunGifenc("'" + Folder.Name("none") + "' " + Out);
  EXPECT_EQ(R.Exit, 1);
  EXPECT_NE(R.Output.find("gifenc: cannot open the folder"), std::string::npos) << R.Output;
}

}  // namespace
}  // namespace qv::gifenc
