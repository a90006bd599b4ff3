// Any bytes as a GIF file through the reader, from memory: it loads or fails with one of the
// module's texts and the stream back where it began, and the frame count agrees with the load;
// what loaded is rendered frame by frame.
// The same bytes as one frame's image data: the decoder gives what the plain reference decoder
// gives (pixels, warnings, error, where reading stopped).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "recording/gif/gif_compositor.h"
#include "recording/gif/gif_image.h"
#include "recording/gif/gif_reader.h"
#include "tests/native/recording/gif/lzw_decoder_reference.h"

namespace {

void Check(bool Ok, const std::string& What) {
  if (!Ok) {
    std::fprintf(stderr, "gif reader: %s\n", What.c_str());
    std::abort();
  }
}

const std::set<std::string>& Texts() {
  static const std::set<std::string> All = {
      "Premature end of data",    "Invalid GIF signature",
      "Unknown extension type",   "Unsupported Application Extension block size",
      "Invalid GIF data",         "Circular decoder table entry",
      "Invalid image dimensions", "Out of memory",
  };
  return All;
}

// Failures that only decoding or the memory limit find; the frame count does neither.
bool FoundByDecoding(const std::string& Error) {
  return Error == "Circular decoder table entry" || Error == "Out of memory";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::vector<uint8_t> Bytes(Data, Data + Size);

  qv::TGIFImage Image;
  // A short input may still claim frames of many megapixels; keep each run small.
  Image.Images().MaxLoadBytes = int64_t{1} << 26;
  Image.OnWarning = [](qv::TGIFPersistent*, qv::TGIFSeverity, const std::string&) {};
  qv::MemoryByteStream Stream(Bytes);
  std::string Error;
  try {
    Image.LoadFromStream(Stream);
  } catch (const qv::GIFException& E) {
    Error = E.what();
    Check(Texts().count(Error) == 1, "unexpected error text: " + Error);
    Check(Stream.Position() == 0, "stream not put back after a failed load");
  }
  Check(Stream.Bytes().size() == Size, "the stream grew");

  // Whatever loaded is painted, every frame, twice (the second pass after the last disposal);
  // the sanitizers catch any read or write outside a buffer.
  if (!Image.Empty() && int64_t{Image.Width()} * Image.Height() <= (int64_t{1} << 22)) {
    qv::TGIFCompositor Compositor(Image, 0x00FF00FF, (Size & 2) != 0);
    for (int i = 0; i < 2 * Image.Images().Count(); ++i) {
      Compositor.Render(i % Image.Images().Count());
    }
  }

  qv::MemoryByteStream CountStream(Bytes);
  std::string CountError;
  int Count = -1;
  try {
    Count = qv::GIFFrameCount(CountStream);
  } catch (const qv::GIFException& E) {
    CountError = E.what();
  }
  if (Error.empty()) {
    Check(CountError.empty() && Count == Image.Images().Count(), "frame count differs from load");
  } else if (!FoundByDecoding(Error)) {
    Check(CountError == Error, "frame count fails differently: " + CountError + " / " + Error);
  }

  // As image data: a frame of up to 63 x 63 pixels, shape taken from the size.
  const int Width = static_cast<int>(Size % 64);
  const int Height = static_cast<int>(Size / 64 % 64);
  const bool Interlaced = Size & 1;
  const uint8_t Fill = Size > 0 ? Data[Size - 1] : 0;
  const std::string Difference =
      qv::test::DifferenceFromReference(Bytes, Width, Height, Interlaced, Fill);
  Check(Difference.empty(), "decoder differs from the reference: " + Difference);
  return 0;
}
