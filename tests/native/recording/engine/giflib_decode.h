/*
 * Reads a whole GIF from memory through giflib and reduces it to a plain value that tests can
 * compare. A GIF that cannot be opened or read raises std::runtime_error instead.
 */
#pragma once
// giflib's reading of a recorder GIF: frame count, each frame's delay, the loop count and
// whether the loop extension follows the first frame's control extension.

#include <gif_lib.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "tests/support/giflib_memory.h"

namespace qv::test {

struct TGiflibGIF {
  int Width = 0, Height = 0;
  std::vector<int> Delays;
  std::optional<int> Loops;
  bool LoopAfterControl = false;
};

inline TGiflibGIF DecodeWithGiflib(const std::vector<uint8_t>& bytes) {
  GiflibMemoryReader reader{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, GiflibReadFromMemory, &error);
  if (!gif) throw std::runtime_error(GifErrorString(error));
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    throw std::runtime_error("giflib cannot read the GIF");
  }
  TGiflibGIF d{gif->SWidth, gif->SHeight, {}, {}, false};
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& s = gif->SavedImages[i];
    GraphicsControlBlock gcb;
    // -1 marks a frame without a control extension, so Delays keeps one entry per frame; real
    // delays are in hundredths of a second.
    d.Delays.push_back(DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK ? gcb.DelayTime : -1);
    // The loop count sits in the block after the application block, so the search looks at
    // neighbouring pairs.
    for (int e = 0; e + 1 < s.ExtensionBlockCount; ++e) {
      const ExtensionBlock& app = s.ExtensionBlocks[e];
      const ExtensionBlock& data = s.ExtensionBlocks[e + 1];
      if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
          std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount >= 3) {
        // Byte 0 is the sub-block id; the count follows with its low byte first, so 0x2C, 0x01
        // gives 300.
        d.Loops = data.Bytes[1] | (data.Bytes[2] << 8);
        d.LoopAfterControl =
            i == 0 && e > 0 && s.ExtensionBlocks[0].Function == GRAPHICS_EXT_FUNC_CODE;
      }
    }
  }
  DGifCloseFile(gif, &error);
  return d;
}

}  // namespace qv::test
