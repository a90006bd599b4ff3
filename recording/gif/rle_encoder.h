#pragma once
// Run-length style encoder: sends each run of equal pixels as codes that refer to the entries
// any standard decoder builds for itself, so it needs no string table of its own. The output
// is a valid GIF LZW stream.

#include <cstdint>

#include "recording/gif/gif_encoder.h"

namespace qv {

class TRLEEncoder final : public GIFImage::TGIFEncoder {
 protected:
  void EncodePixels() override;

 private:
  void EmitClear();
  void EmitPlain(int code);
  void LiftClearLimit() { OutClear = MaxCodes; }
  void RestoreClearLimit();
  void FlushRunAfterClear(int64_t count);
  void FlushRunPlain(int64_t count);
  void FlushRunFromTable(int64_t count);
  void FlushRun(int64_t count);

  int MaxCodes = 0;
  int OutBumpInit = 0;
  int OutClearInit = 0;
  int Prefix = -1;
  int RunLengthTableMax = 0;
  int RunLengthTablePixel = 0;
  int OutCount = 0;
  int OutClear = 0;
  int OutBump = 0;
};

// Codes needed to send a run of N pixels when run-length codes of 1, 2, ..., M pixels are
// built up one after the other.
int64_t TriangleCost(int64_t n, int64_t m);
int64_t IntSqrt(int64_t x);

}  // namespace qv
