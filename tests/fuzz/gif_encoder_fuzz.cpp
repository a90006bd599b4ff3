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

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "round trip failed: %s\n", what);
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  const uint8_t flags = in.Byte();
  const bool interlace = flags & 0x01;
  const bool useGlobal = flags & 0x02;  // frames without their own table
  const bool allowBad = flags & 0x04;   // pixels may lie outside the table
  const int frameCount = 1 + ((flags >> 3) & 0x03);
  const int colors = 1 + in.Byte();
  const bool loop = flags & 0x20;
  const int loops = in.Byte();

  qv::TGIFImage image;
  image.SetCompression(flags & 0x40 ? qv::gcRLE : qv::gcLZW);
  std::vector<qv::TGIFColor> map(colors);
  for (int i = 0; i < colors; ++i) map[i] = {static_cast<uint8_t>(i), 0, 0};
  if (useGlobal) image.GlobalColorMap().ImportColorMap(map.data(), colors);
  // Without a local table, indices up to the table's power of two are written.
  const int limit = useGlobal ? 1 << qv::BitsForColors(colors) : colors;

  std::vector<Expected> frames;
  bool hasBad = false;
  for (int f = 0; f < frameCount; ++f) {
    Expected e{in.Byte() % 8, in.Byte() % 8, 1 + in.Byte() % 160, 1 + in.Byte() % 160, 0, {}};
    e.Delay = in.Byte();
    e.Delay |= in.Byte() << 8;
    auto frame = std::make_unique<qv::TGIFSubImage>(&image);
    frame->SetFrameBounds(e.Left, e.Top, e.Width, e.Height);
    if (!useGlobal) frame->ColorMap().ImportColorMap(map.data(), colors);
    frame->SetInterlaced(interlace);  // a frame with its own table is written plain anyway
    // The rest of the input, repeated, gives the pixels; runs of a byte give smooth areas.
    e.Pixels.resize(static_cast<size_t>(e.Width) * e.Height);
    const size_t start = in.Pos;
    for (size_t i = 0; i < e.Pixels.size(); ++i) {
      const size_t repeat = flags & 0x80 ? 16 : 1;
      const uint8_t b = size > start ? data[start + (i / repeat) % (size - start)] : 0;
      e.Pixels[i] = allowBad ? b : static_cast<uint8_t>(b % limit);
      hasBad |= e.Pixels[i] >= limit;
    }
    std::memcpy(frame->Data(), e.Pixels.data(), e.Pixels.size());
    auto gce = std::make_unique<qv::TGIFGraphicControlExtension>(frame.get());
    gce->SetDelay(static_cast<uint16_t>(e.Delay));
    frame->Extensions().Add(std::move(gce));
    if (f == 0 && loop) {
      auto l = std::make_unique<qv::TGIFAppExtNSLoop>(frame.get());
      l->SetLoops(static_cast<uint16_t>(loops));
      frame->Extensions().Add(std::move(l));
    }
    image.Add(std::move(frame));
    frames.push_back(std::move(e));
  }

  qv::TMemoryByteStream stream;
  try {
    image.SaveToStream(stream);
  } catch (const qv::GIFException& e) {
    Check(hasBad && std::string(e.what()) == "Color not in color table", "unexpected error");
    return 0;
  }
  Check(!hasBad, "a pixel outside the table was written");

  qv::test::GiflibMemoryReader r{&stream.Bytes()};
  int error = 0;
  GifFileType* gif = DGifOpen(&r, qv::test::GiflibReadFromMemory, &error);
  Check(gif && DGifSlurp(gif) == GIF_OK, "giflib could not read the file");
  Check(gif->ImageCount == frameCount, "frame count");
  int loopsRead = -1;
  for (int f = 0; f < frameCount; ++f) {
    const SavedImage& s = gif->SavedImages[f];
    const Expected& e = frames[f];
    Check(s.ImageDesc.Left == e.Left && s.ImageDesc.Top == e.Top && s.ImageDesc.Width == e.Width &&
              s.ImageDesc.Height == e.Height,
          "frame bounds");
    Check(std::equal(e.Pixels.begin(), e.Pixels.end(), s.RasterBits), "pixels");
    GraphicsControlBlock gcb;
    Check(DGifSavedExtensionToGCB(gif, f, &gcb) == GIF_OK && gcb.DelayTime == e.Delay, "delay");
    for (int e = 0; e + 1 < s.ExtensionBlockCount; ++e) {
      if (s.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE &&
          s.ExtensionBlocks[e + 1].ByteCount >= 3) {
        loopsRead = s.ExtensionBlocks[e + 1].Bytes[1] | (s.ExtensionBlocks[e + 1].Bytes[2] << 8);
      }
    }
  }
  Check(loopsRead == (loop ? loops : -1), "loop count");
  DGifCloseFile(gif, &error);
  return 0;
}
