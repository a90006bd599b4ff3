/*
 * Cuts the pixels into runs of one colour and picks for each run the cheaper way to send it.
 * EncodePixels gathers the runs and FlushRun chooses between building run entries after a clear,
 * reusing entries already built, and sending single pixels. All codes but the clear go through
 * EmitPlain, which counts them since the last clear, so that the code width and the run entries
 * stay in step with the decoder's table.
 */
#include "recording/gif/rle_encoder.h"

namespace qv {

// Rounds down. Newton steps start above the root and stop when a step no longer falls; accepting r
// + 1 ends the swing between two neighbours, as for 3, where 1 gives 2 and 2 gives 1.
int64_t IntSqrt(int64_t x) {
  if (x < 2) return x;
  int64_t r = 1;
  for (int64_t v = x; v > 0; v /= 4) r *= 2;
  for (;;) {
    const int64_t v = (x / r + r) / 2;
    if (v == r || v == r + 1) return r;
    r = v;
  }
}

// Needs m of at least 1, or the first loop would not end.
int64_t TriangleCost(int64_t n, int64_t m) {
  const int64_t perRep = m * (m + 1) / 2;
  int64_t cost = 0;
  while (n >= perRep) {
    cost += m;
    n -= perRep;
  }
  if (n > 0) {
    // Finds the smallest k whose 1 + 2 + ... + k reaches n: for 10 the root gives 3, which covers
    // 6, so k goes to 4.
    int64_t k = IntSqrt(n);
    while (k * (k + 1) >= 2 * n) --k;
    while (k * (k + 1) < 2 * n) ++k;
    cost += k;
  }
  return cost;
}

void TRLEEncoder::EncodePixels() {
  OutBumpInit = ClearCode - 1;
  // Few colours: clear often, the codes stay short. Else stop before the width would grow.
  OutClearInit = BitsPerPixel <= 3 ? 9 : ClearCode - 2;
  MaxCodes = MaxCodeForWidth(12) - BaseCode;
  EmitClear();
  Prefix = -1;
  int64_t run = 0;
  ForEachSpan([&](const uint8_t* pixel, size_t count) {
    for (const uint8_t* const end = pixel + count; pixel != end; ++pixel) {
      const int c = *pixel;
      CheckPixel(static_cast<unsigned>(c));
      if (c == Prefix) {
        ++run;
        continue;
      }
      if (run > 0) FlushRun(run);
      Prefix = c;
      run = 1;
    }
  });
  FlushRun(run);
}

void TRLEEncoder::EmitClear() {
  OutBump = OutBumpInit;
  OutClear = OutClearInit;
  OutCount = 0;
  RunLengthTableMax = 0;
  ClearFlag = true;
  // The clear still goes out at the old width; the width may be reset only after it.
  EmitBits(static_cast<unsigned>(ClearCode));
  BitsPerCode = InitialBitsPerCode;
}

void TRLEEncoder::EmitPlain(int code) {
  ClearFlag = false;
  EmitBits(static_cast<unsigned>(code));
  ++OutCount;
  // The decoder widens its codes after this many codes since the clear.
  if (OutCount >= OutBump) {
    ++BitsPerCode;
    OutBump += 1 << (BitsPerCode - 1);
  }
  if (OutCount >= OutClear) EmitClear();
}

void TRLEEncoder::RestoreClearLimit() {
  OutClear = OutClearInit;
  if (OutCount >= OutClear) EmitClear();
}

void TRLEEncoder::FlushRunAfterClear(int64_t count) {
  // Room for longer entries is worth more here than short codes, so the early clear waits until
  // the run is sent.
  LiftClearLimit();
  RunLengthTablePixel = Prefix;
  int64_t n = 1;
  while (count > 0) {
    if (n == 1) {
      // Set before the code is sent, since EmitPlain may clear and must then leave it at 0.
      RunLengthTableMax = 1;
      EmitPlain(Prefix);
      count -= 1;
    } else if (count >= n) {
      RunLengthTableMax = static_cast<int>(n);
      EmitPlain(BaseCode + static_cast<int>(n) - 2);
      count -= n;
    } else {
      // The remainder uses an entry already there, yet the decoder adds one more: a run of 8 goes
      // as 1, 2, 3 and 2 pixels and leaves 4 as the longest.
      ++RunLengthTableMax;
      EmitPlain(count == 1 ? Prefix : BaseCode + static_cast<int>(count) - 2);
      count = 0;
    }
    // A count of 0 means EmitPlain has just cleared, so the entries are built again from one
    // pixel.
    n = OutCount == 0 ? 1 : n + 1;
  }
  RestoreClearLimit();
}

void TRLEEncoder::FlushRunPlain(int64_t count) {
  // The 1 is the clear itself. A run of 5 costs 3 + 1 codes and is worth a clear; one of 4 costs
  // as much either way and goes out plain.
  if (TriangleCost(count, MaxCodes) + 1 < count) {
    EmitClear();
    FlushRunAfterClear(count);
    return;
  }
  for (; count > 0; --count) EmitPlain(Prefix);
}

void TRLEEncoder::FlushRunFromTable(int64_t count) {
  int64_t reps = count / RunLengthTableMax;
  int64_t left = count % RunLengthTableMax;
  int64_t extra = left > 0 ? 1 : 0;
  // When the table would fill up, the repeats use the codes left and the last of them brings on a
  // clear; the rest is then priced as a fresh build.
  if (OutCount + reps + extra > MaxCodes) {
    reps = MaxCodes - OutCount;
    left = count - reps * RunLengthTableMax;
    extra = TriangleCost(left, MaxCodes) + 1;
  }
  // With a longest entry of 4, a run of 10 takes 2 repeats and a remainder, 3 codes, against 5
  // with a clear, so the table is used.
  if (TriangleCost(count, MaxCodes) + 1 < reps + extra) {
    EmitClear();
    FlushRunAfterClear(count);
    return;
  }
  LiftClearLimit();
  for (int64_t i = 0; i < reps; ++i) EmitPlain(BaseCode + RunLengthTableMax - 2);
  if (left > 0) {
    if (ClearFlag) {
      FlushRunAfterClear(left);
    } else {
      EmitPlain(left == 1 ? Prefix : BaseCode + static_cast<int>(left) - 2);
    }
  }
  RestoreClearLimit();
}

void TRLEEncoder::FlushRun(int64_t count) {
  if (count == 1) {
    EmitPlain(Prefix);
  } else if (ClearFlag) {
    // Right after a clear the table is empty, so entries can be built without paying for another
    // clear.
    FlushRunAfterClear(count);
  } else if (RunLengthTableMax >= 2 && RunLengthTablePixel == Prefix) {
    FlushRunFromTable(count);
  } else {
    FlushRunPlain(count);
  }
}

}  // namespace qv
