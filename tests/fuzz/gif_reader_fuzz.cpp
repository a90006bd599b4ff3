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

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "gif reader: %s\n", what.c_str());
    std::abort();
  }
}

const std::set<std::string>& Texts() {
  static const std::set<std::string> all = {
      "Premature end of data",    "Invalid GIF signature",
      "Unknown extension type",   "Unsupported Application Extension block size",
      "Invalid GIF data",         "Circular decoder table entry",
      "Invalid image dimensions", "Out of memory",
  };
  return all;
}

// Failures that only decoding or the memory limit find; the frame count does neither.
bool FoundByDecoding(const std::string& error) {
  return error == "Circular decoder table entry" || error == "Out of memory";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);

  qv::TGIFImage image;
  // A short input may still claim frames of many megapixels; keep each run small.
  image.Images().MaxLoadBytes = int64_t{1} << 26;
  image.OnWarning = [](qv::TGIFPersistent*, qv::TGIFSeverity, const std::string&) {};
  qv::TMemoryByteStream stream(bytes);
  std::string error;
  try {
    image.LoadFromStream(stream);
  } catch (const qv::GIFException& e) {
    error = e.what();
    Check(Texts().count(error) == 1, "unexpected error text: " + error);
    Check(stream.Position() == 0, "stream not put back after a failed load");
  }
  Check(stream.Bytes().size() == size, "the stream grew");

  // Whatever loaded is painted, every frame, twice (the second pass after the last disposal);
  // the sanitizers catch any read or write outside a buffer.
  if (!image.Empty() && int64_t{image.Width()} * image.Height() <= (int64_t{1} << 22)) {
    qv::TGIFCompositor compositor(image, 0x00FF00FF, (size & 2) != 0);
    for (int i = 0; i < 2 * image.Images().Count(); ++i) {
      compositor.Render(i % image.Images().Count());
    }
  }

  qv::TMemoryByteStream countStream(bytes);
  std::string countError;
  int count = -1;
  try {
    count = qv::GIFFrameCount(countStream);
  } catch (const qv::GIFException& e) {
    countError = e.what();
  }
  if (error.empty()) {
    Check(countError.empty() && count == image.Images().Count(), "frame count differs from load");
  } else if (!FoundByDecoding(error)) {
    Check(countError == error, "frame count fails differently: " + countError + " / " + error);
  }

  // As image data: a frame of up to 63 x 63 pixels, shape taken from the size.
  const int width = static_cast<int>(size % 64);
  const int height = static_cast<int>(size / 64 % 64);
  const bool interlaced = size & 1;
  const uint8_t fill = size > 0 ? data[size - 1] : 0;
  const std::string difference =
      qv::test::DifferenceFromReference(bytes, width, height, interlaced, fill);
  Check(difference.empty(), "decoder differs from the reference: " + difference);
  return 0;
}
