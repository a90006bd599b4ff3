#include "recording/gif/rle_encoder.h"

namespace qv {

std::int64_t IntSqrt(std::int64_t X) {
  if (X < 2) return X;
  std::int64_t R = 1;
  for (std::int64_t V = X; V > 0; V /= 4) R *= 2;
  for (;;) {
    const std::int64_t V = (X / R + R) / 2;
    if (V == R || V == R + 1) return R;
    R = V;
  }
}

std::int64_t TriangleCost(std::int64_t N, std::int64_t M) {
  const std::int64_t PerRep = M * (M + 1) / 2;
  std::int64_t Cost = 0;
  while (N >= PerRep) {
    Cost += M;
    N -= PerRep;
  }
  if (N > 0) {
    std::int64_t K = IntSqrt(N);
    while (K * (K + 1) >= 2 * N) --K;
    while (K * (K + 1) < 2 * N) ++K;
    Cost += K;
  }
  return Cost;
}

void TRLEEncoder::EncodePixels() {
  OutBumpInit = ClearCode - 1;
  // Few colours: clear often, the codes stay short. Else stop before the width would grow.
  OutClearInit = BitsPerPixel <= 3 ? 9 : ClearCode - 2;
  MaxCodes = MaxCodeForWidth(12) - BaseCode;
  EmitClear();
  Prefix = -1;
  std::int64_t Run = 0;
  ForEachSpan([&](const std::uint8_t* Pixel, std::size_t Count) {
    for (const std::uint8_t* const End = Pixel + Count; Pixel != End; ++Pixel) {
      const int C = *Pixel;
      CheckPixel(static_cast<unsigned>(C));
      if (C == Prefix) {
        ++Run;
        continue;
      }
      if (Run > 0) FlushRun(Run);
      Prefix = C;
      Run = 1;
    }
  });
  FlushRun(Run);
}

void TRLEEncoder::EmitClear() {
  OutBump = OutBumpInit;
  OutClear = OutClearInit;
  OutCount = 0;
  RunLengthTableMax = 0;
  ClearFlag = true;
  EmitBits(static_cast<unsigned>(ClearCode));
  BitsPerCode = InitialBitsPerCode;
}

void TRLEEncoder::EmitPlain(int Code) {
  ClearFlag = false;
  EmitBits(static_cast<unsigned>(Code));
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

void TRLEEncoder::FlushRunAfterClear(std::int64_t Count) {
  LiftClearLimit();
  RunLengthTablePixel = Prefix;
  std::int64_t N = 1;
  while (Count > 0) {
    if (N == 1) {
      RunLengthTableMax = 1;
      EmitPlain(Prefix);
      Count -= 1;
    } else if (Count >= N) {
      RunLengthTableMax = static_cast<int>(N);
      EmitPlain(BaseCode + static_cast<int>(N) - 2);
      Count -= N;
    } else {
      ++RunLengthTableMax;
      EmitPlain(Count == 1 ? Prefix : BaseCode + static_cast<int>(Count) - 2);
      Count = 0;
    }
    N = OutCount == 0 ? 1 : N + 1;
  }
  RestoreClearLimit();
}

void TRLEEncoder::FlushRunPlain(std::int64_t Count) {
  if (TriangleCost(Count, MaxCodes) + 1 < Count) {
    EmitClear();
    FlushRunAfterClear(Count);
    return;
  }
  for (; Count > 0; --Count) EmitPlain(Prefix);
}

void TRLEEncoder::FlushRunFromTable(std::int64_t Count) {
  std::int64_t Reps = Count / RunLengthTableMax;
  std::int64_t Left = Count % RunLengthTableMax;
  std::int64_t Extra = Left > 0 ? 1 : 0;
  if (OutCount + Reps + Extra > MaxCodes) {
    Reps = MaxCodes - OutCount;
    Left = Count - Reps * RunLengthTableMax;
    Extra = TriangleCost(Left, MaxCodes) + 1;
  }
  if (TriangleCost(Count, MaxCodes) + 1 < Reps + Extra) {
    EmitClear();
    FlushRunAfterClear(Count);
    return;
  }
  LiftClearLimit();
  for (std::int64_t i = 0; i < Reps; ++i) EmitPlain(BaseCode + RunLengthTableMax - 2);
  if (Left > 0) {
    if (ClearFlag) {
      FlushRunAfterClear(Left);
    } else {
      EmitPlain(Left == 1 ? Prefix : BaseCode + static_cast<int>(Left) - 2);
    }
  }
  RestoreClearLimit();
}

void TRLEEncoder::FlushRun(std::int64_t Count) {
  if (Count == 1) {
    EmitPlain(Prefix);
  } else if (ClearFlag) {
    FlushRunAfterClear(Count);
  } else if (RunLengthTableMax >= 2 && RunLengthTablePixel == Prefix) {
    FlushRunFromTable(Count);
  } else {
    FlushRunPlain(Count);
  }
}

}  // namespace qv
