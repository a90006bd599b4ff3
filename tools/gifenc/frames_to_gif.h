#pragma once
// gifenc: a folder of numbered BMP frames to an animated GIF, through the same steps the
// recorder's GIF encoder takes for each frame (the 8-bit conversion while colour reduction is
// off, else the image's colour reduction and ditherer; a graphic control extension with the
// delay; the loop extension after the first frame's).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording/gif/gif_bitmap.h"
#include "recording/gif/gif_types.h"

namespace qv::gifenc {

// A failure of the tool itself: its text is shown as it is.
class EToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TOptions {
  std::string Folder;
  std::string Output;
  int DelayMs = 50;
  bool UseColorQuantizationDithering = false;  // --reduction other than "off"
  TColorReduction ColorReduction = rmQuantize;
  TDitherMode DitherMode = dmNearest;
  bool UseLoop = true;
  int LoopCount = 0;  // 0: endless
  bool Help = false;
};

extern const char* const Usage;

// Throws EToolError with the reason for anything it does not accept.
TOptions ParseArguments(const std::vector<std::string>& arguments);

// The .bmp files of Folder whose names hold a number, ordered by the last number in the name.
std::vector<std::string> NumberedFrames(const std::string& folder);

// Uncompressed BMP files of 1, 4, 8, 16, 24 or 32 bits per pixel, bottom-up or top-down.
TGIFBitmap ReadBMP(const std::string& fileName);
TGIFBitmap DecodeBMP(const std::vector<uint8_t>& file);

struct TSummary {
  int Frames = 0;
  int Width = 0;
  int Height = 0;
  int64_t Bytes = 0;
};
TSummary EncodeFrames(const TOptions& options);

}  // namespace qv::gifenc
