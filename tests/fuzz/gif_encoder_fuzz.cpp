// Random images through the GIF writer (both encoders, plain and interlaced, local or global
// tables, several frames), read back by giflib: every pixel, position, delay and loop count
// must return, and a pixel outside its table must fail the save with the module's text.
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "recording/gif/gif_image.h"
#include "tests/support/giflib_memory.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Check(bool Ok, const char* What) {
  if (!Ok) {
    std::fprintf(stderr, "round trip failed: %s\n", What);
    std::abort();
  }
}

// Hands out the fuzzer's bytes, then zeros.
struct Input {
  const uint8_t* Data;
  size_t Size;
  size_t Pos = 0;
  uint8_t Byte() { return Pos < Size ? Data[Pos++] : 0; }
};

struct Expected {
  int Left, Top, Width, Height, Delay;
  Bytes Pixels;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  Input In{Data, Size};
  const uint8_t Flags = In.Byte();
  const bool Interlace = Flags & 0x01;
  const bool UseGlobal = Flags & 0x02;  // frames without their own table
  const bool AllowBad = Flags & 0x04;   // pixels may lie outside the table
  const int FrameCount = 1 + ((Flags >> 3) & 0x03);
  const int Colors = 1 + In.Byte();
  const bool Loop = Flags & 0x20;
  const int Loops = In.Byte();

  qv::TGIFImage Image;
  Image.SetCompression(Flags & 0x40 ? qv::gcRLE : qv::gcLZW);
  std::vector<qv::TGIFColor> Map(Colors);
  for (int i = 0; i < Colors; ++i) Map[i] = {static_cast<uint8_t>(i), 0, 0};
  if (UseGlobal) Image.GlobalColorMap().ImportColorMap(Map.data(), Colors);
  // Without a local table, indices up to the table's power of two are written.
  const int Limit = UseGlobal ? 1 << qv::BitsForColors(Colors) : Colors;

  std::vector<Expected> Frames;
  bool HasBad = false;
  for (int f = 0; f < FrameCount; ++f) {
    Expected E{In.Byte() % 8, In.Byte() % 8, 1 + In.Byte() % 160, 1 + In.Byte() % 160, 0, {}};
    E.Delay = In.Byte();
    E.Delay |= In.Byte() << 8;
    auto Frame = std::make_unique<qv::TGIFSubImage>(&Image);
    Frame->SetFrameBounds(E.Left, E.Top, E.Width, E.Height);
    if (!UseGlobal) Frame->ColorMap().ImportColorMap(Map.data(), Colors);
    Frame->SetInterlaced(Interlace);  // a frame with its own table is written plain anyway
    // The rest of the input, repeated, gives the pixels; runs of a byte give smooth areas.
    E.Pixels.resize(static_cast<size_t>(E.Width) * E.Height);
    const size_t Start = In.Pos;
    for (size_t i = 0; i < E.Pixels.size(); ++i) {
      const size_t Repeat = Flags & 0x80 ? 16 : 1;
      const uint8_t B = Size > Start ? Data[Start + (i / Repeat) % (Size - Start)] : 0;
      E.Pixels[i] = AllowBad ? B : static_cast<uint8_t>(B % Limit);
      HasBad |= E.Pixels[i] >= Limit;
    }
    std::memcpy(Frame->Data(), E.Pixels.data(), E.Pixels.size());
    auto GCE = std::make_unique<qv::TGIFGraphicControlExtension>(Frame.get());
    GCE->SetDelay(static_cast<uint16_t>(E.Delay));
    Frame->Extensions().Add(std::move(GCE));
    if (f == 0 && Loop) {
      auto L = std::make_unique<qv::TGIFAppExtNSLoop>(Frame.get());
      L->SetLoops(static_cast<uint16_t>(Loops));
      Frame->Extensions().Add(std::move(L));
    }
    Image.Add(std::move(Frame));
    Frames.push_back(std::move(E));
  }

  qv::MemoryByteStream Stream;
  try {
    Image.SaveToStream(Stream);
  } catch (const qv::GIFException& E) {
    Check(HasBad && std::string(E.what()) == "Color not in color table", "unexpected error");
    return 0;
  }
  Check(!HasBad, "a pixel outside the table was written");

  qv::test::GiflibMemoryReader R{&Stream.Bytes()};
  int Error = 0;
  GifFileType* Gif = DGifOpen(&R, qv::test::GiflibReadFromMemory, &Error);
  Check(Gif && DGifSlurp(Gif) == GIF_OK, "giflib could not read the file");
  Check(Gif->ImageCount == FrameCount, "frame count");
  int LoopsRead = -1;
  for (int f = 0; f < FrameCount; ++f) {
    const SavedImage& S = Gif->SavedImages[f];
    const Expected& E = Frames[f];
    Check(S.ImageDesc.Left == E.Left && S.ImageDesc.Top == E.Top && S.ImageDesc.Width == E.Width &&
              S.ImageDesc.Height == E.Height,
          "frame bounds");
    Check(std::equal(E.Pixels.begin(), E.Pixels.end(), S.RasterBits), "pixels");
    GraphicsControlBlock GCB;
    Check(DGifSavedExtensionToGCB(Gif, f, &GCB) == GIF_OK && GCB.DelayTime == E.Delay, "delay");
    for (int e = 0; e + 1 < S.ExtensionBlockCount; ++e) {
      if (S.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE &&
          S.ExtensionBlocks[e + 1].ByteCount >= 3) {
        LoopsRead = S.ExtensionBlocks[e + 1].Bytes[1] | (S.ExtensionBlocks[e + 1].Bytes[2] << 8);
      }
    }
  }
  Check(LoopsRead == (Loop ? Loops : -1), "loop count");
  DGifCloseFile(Gif, &Error);
  return 0;
}
