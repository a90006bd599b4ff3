// Playing a recording: every frame of a 40-frame 1280x720 recording (full frames with a local
// map each, as the recorder writes them) composed on the screen, with and without reading the
// file first, and copied into the image's cached bitmap as drawing it does; OptimizeColorMap on
// it; and giflib's decode of the same file in the same run.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <stdexcept>

#include "bench/desktop_sequence.h"
#include "recording/gif/gif_compositor.h"
#include "recording/gif/gif_image.h"
#include "tests/support/giflib_memory.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int Frames = 40;

const Bytes& Recording() {
  static const Bytes file = [] {
    const qv::bench::TDesktopSequence sequence;
    qv::TGIFImage image;
    image.SetColorReduction(qv::rmQuantize);
    for (int i = 0; i < Frames; ++i) {
      const qv::TPixelSurface frame = sequence.Frame(i % qv::bench::SequenceFrames);
      image.Add(qv::TGIFBitmapView::FromPixels(frame.View()));
    }
    qv::TMemoryByteStream stream;
    image.SaveToStream(stream);
    return stream.TakeBytes();
  }();
  return file;
}

void Load(qv::TGIFImage& image) {
  qv::TMemoryByteStream stream(Recording());
  image.LoadFromStream(stream);
}

void Report(benchmark::State& state) {
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * Frames,
                                                  benchmark::Counter::kIsRate);
  state.counters["file_bytes"] = static_cast<double>(Recording().size());
}

void BM_Render(benchmark::State& state) {
  qv::TGIFImage image;
  Load(image);
  qv::TGIFCompositor compositor(image, 0, true);
  for (auto _ : state) {
    compositor.Reset();
    for (int i = 0; i < Frames; ++i) compositor.Render(i);
    benchmark::DoNotOptimize(compositor.Screen().Bits());
  }
  Report(state);
}

// What drawing the image through its cached bitmap adds: each composed picture is copied into
// the bitmap that the image's holder then draws.
void BM_RenderIntoCache(benchmark::State& state) {
  qv::TGIFImage image;
  Load(image);
  qv::TGIFCompositor compositor(image, 0, true);
  const qv::TPixelSurface cache(image.Width(), image.Height());
  for (auto _ : state) {
    compositor.Reset();
    for (int i = 0; i < Frames; ++i) {
      compositor.Render(i);
      const qv::TPixelView from = compositor.Screen().View(), to = cache.View();
      for (int y = 0; y < to.Height; ++y) {
        std::memcpy(to.Row(y), from.Row(y), static_cast<size_t>(to.Width) * 4);
      }
    }
    benchmark::DoNotOptimize(cache.Bits());
  }
  Report(state);
}

void BM_ReadAndRender(benchmark::State& state) {
  for (auto _ : state) {
    qv::TGIFImage image;
    Load(image);
    qv::TGIFCompositor compositor(image, 0, true);
    for (int i = 0; i < Frames; ++i) compositor.Render(i);
    benchmark::DoNotOptimize(compositor.Screen().Bits());
  }
  Report(state);
}

void BM_OptimizeColorMap(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    qv::TGIFImage image;
    Load(image);
    state.ResumeTiming();
    image.OptimizeColorMap();
    benchmark::DoNotOptimize(image.GlobalColorMap().Count());
  }
  Report(state);
}

void BM_GiflibDecode(benchmark::State& state) {
  for (auto _ : state) {
    qv::test::GiflibMemoryReader r{&Recording()};
    int error = 0;
    GifFileType* gif = DGifOpen(&r, qv::test::GiflibReadFromMemory, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) throw std::runtime_error("giflib failed");
    benchmark::DoNotOptimize(gif->SavedImages[Frames - 1].RasterBits);
    DGifCloseFile(gif, &error);
  }
  Report(state);
}

}  // namespace

BENCHMARK(BM_Render)->Name("Render/40 frames 1280x720")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderIntoCache)->Name("Render/into the cached bitmap")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndRender)->Name("ReadAndRender/Quenvarlix")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibDecode)->Name("Decode/giflib")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimizeColorMap)->Name("OptimizeColorMap")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
