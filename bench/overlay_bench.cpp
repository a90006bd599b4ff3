// The overlay's per-capture pixel work: the dimmed copy of a capture (which also makes
// the capture opaque), at 1920x1080 and 3840x2160.

#include <benchmark/benchmark.h>

#include <random>

#include "editor/attach_control.h"

namespace qv {
namespace {

void DimCapture(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  TPixelSurface capture(w, h), dimmed(w, h);
  std::mt19937 rng(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) capture.At(x, y) = rng() & 0xFFFFFF;
  for (auto _ : state) {
    DimPixels(capture.View(), dimmed.View(), 0, h);
    benchmark::DoNotOptimize(dimmed.At(w / 2, h / 2));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{w} * h);
}
BENCHMARK(DimCapture)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
