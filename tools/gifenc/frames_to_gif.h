#pragma once
// gifenc: a folder of numbered BMP frames to an animated GIF, through the recorder's own
// path: frame records, the optimizer (byte-identical repeats merged, their delays summed),
// the frame files written and read back, and the GIF frame encoder.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording/engine/recorder_types.h"
#include "recording/gif/bmp_reader.h"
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
  TOptimizerMode OptimizerMode = omVFR;
  bool Help = false;
};

extern const char* const Usage;

// Throws EToolError with the reason for anything it does not accept.
TOptions ParseArguments(const std::vector<std::string>& arguments);

// The .bmp files of Folder whose names hold a number, ordered by the last number in the name.
std::vector<std::string> NumberedFrames(const std::string& folder);

// The frames are read with the codec's strict BMP reader.
using qv::DecodeBMP;
using qv::ReadBMP;

struct TSummary {
  int Frames = 0;
  int Width = 0;
  int Height = 0;
  int64_t Bytes = 0;
  int Dropped = 0;  // identical frames merged into the one before
};
TSummary EncodeFrames(const TOptions& options);

}  // namespace qv::gifenc
