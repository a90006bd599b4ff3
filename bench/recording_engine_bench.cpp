// The recorder engine's per-frame work on 1080p frames: the resize of a grabbed
// frame to the output size, and the duplicate test next to a plain memcmp, which
// is as fast as a byte comparison can be.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "recording/engine/frame_bitmap.h"
#include "recording/engine/ippi_resizer.h"
#include "recording/engine/recorder_misc.h"

namespace qv {
namespace {

TFrameBitmap RandomFrame(int width, int height, unsigned seed) {
  TFrameBitmap b(width, height, 32);
  std::mt19937 rng(seed);
  auto* words = reinterpret_cast<uint32_t*>(b.Bits());
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) words[i] = rng();
  return b;
}

void ResizeFrame(benchmark::State& state, TIPPIFilter filter) {
  const TFrameBitmap src = RandomFrame(1920, 1080, 1);
  TFrameBitmap dst(1280, 720, 32);
  TIPPIResizer resizer;
  resizer.SetFilter(filter);
  if (!resizer.SetInitParameter({1920, 1080}, {0, 0}, {1280, 720}, {0, 0}, 4) || !resizer.Init())
    state.SkipWithError("resizer cannot be set up");
  for (auto _ : state) {
    if (!resizer.Resize(src.View(), dst.View())) state.SkipWithError("resize failed");
    benchmark::DoNotOptimize(dst.Bits());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Resize1080pTo720pNearest(benchmark::State& state) {
  ResizeFrame(state, fNearest);
}
void BM_Resize1080pTo720pLinear(benchmark::State& state) {
  ResizeFrame(state, fLinear);
}
BENCHMARK(BM_Resize1080pTo720pNearest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resize1080pTo720pLinear)->Unit(benchmark::kMillisecond);

// Two equal frames: the comparison has to read every byte, the duplicate case.
struct TFramePair {
  TFrameBitmap A = RandomFrame(1920, 1080, 2);
  TFrameBitmap B = RandomFrame(1920, 1080, 2);
};

void BM_CompareBitmaps1080p(benchmark::State& state) {
  const TFramePair frames;
  for (auto _ : state) benchmark::DoNotOptimize(CompareBitmaps(frames.A.View(), frames.B.View()));
  state.SetBytesProcessed(state.iterations() * frames.A.Stride() * 1080);
}

void BM_Memcmp1080p(benchmark::State& state) {
  const TFramePair frames;
  const size_t bytes = static_cast<size_t>(frames.A.Stride()) * 1080;
  for (auto _ : state) {
    const void* a = frames.A.Bits();
    const void* b = frames.B.Bits();
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(std::memcmp(a, b, bytes));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

BENCHMARK(BM_CompareBitmaps1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcmp1080p)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
