// Per-frame cost of the colour reductions and ditherers, of the conversion used while colour
// reduction is off, and of a whole frame (conversion, LZW, file bytes), on a 1280x720 frame
// of the desktop sequence.
#include <benchmark/benchmark.h>

#include "bench/desktop_sequence.h"
#include "recording/gif/bitmap_pixel_format.h"
#include "recording/gif/color_reduction.h"
#include "recording/gif/gif_image.h"

namespace {

using namespace qv;

const TPixelSurface& Frame() {
  static const TPixelSurface f = bench::TDesktopSequence().Frame(5);
  return f;
}

void SetPixels(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * Frame().Width() * Frame().Height());
}

void BM_Reduce(benchmark::State& state) {
  const auto reduction = static_cast<TColorReduction>(state.range(0));
  const auto dither = static_cast<TDitherMode>(state.range(1));
  for (auto _ : state) {
    TGIFBitmap b = ReduceBitmapColors(Frame().View(), reduction, dither, 8);
    benchmark::DoNotOptimize(b.Bits());
  }
  SetPixels(state);
}
BENCHMARK(BM_Reduce)
    ->ArgNames({"reduction", "dither"})
    ->Args({rmNetscape, dmNearest})
    ->Args({rmNetscape, dmFloydSteinberg})
    ->Args({rmNetscape, dmStucki})
    ->Args({rmNetscape, dmSierra})
    ->Args({rmNetscape, dmJaJuNI})
    ->Args({rmNetscape, dmSteveArche})
    ->Args({rmNetscape, dmBurkes})
    ->Args({rmQuantize, dmNearest})
    ->Args({rmQuantize, dmFloydSteinberg})
    ->Args({rmQuantize, dmStucki})
    ->Args({rmQuantizeWindows, dmFloydSteinberg})
    ->Args({rmWindows20, dmFloydSteinberg})
    ->Args({rmWindows256, dmFloydSteinberg})
    ->Args({rmGrayScale, dmFloydSteinberg})
    ->Args({rmMonochrome, dmFloydSteinberg})
    ->Unit(benchmark::kMillisecond);

// Colour reduction off: the conversion the recorder applies to every frame.
void BM_ConvertTo8Bit(benchmark::State& state) {
  const TGIFBitmapView view = TGIFBitmapView::FromPixels(Frame().View());
  size_t colors = 0;
  for (auto _ : state) {
    TGIFBitmap b = ConvertBitmapTo8Bit(view);
    benchmark::DoNotOptimize(b.Bits());
    colors = b.ColorTable.size();
  }
  state.counters["colors"] = static_cast<double>(colors);
  SetPixels(state);
}
BENCHMARK(BM_ConvertTo8Bit)->Unit(benchmark::kMillisecond);

// A whole frame as the recorder makes it: conversion, frame, LZW data in file form.
void BM_EncodeFrame(benchmark::State& state) {
  const bool reduce = state.range(0) != 0;
  const TGIFBitmapView view = TGIFBitmapView::FromPixels(Frame().View());
  size_t bytes = 0;
  for (auto _ : state) {
    TGIFImage image;
    image.SetColorReduction(rmQuantize);
    image.SetDitherMode(dmFloydSteinberg);
    if (reduce) {
      image.Add(view);
    } else {
      const TGIFBitmap b = ConvertBitmapTo8Bit(view);
      image.Add(b.View());
    }
    TMemoryByteStream stream;
    image.SaveToStream(stream);
    bytes = stream.Bytes().size();
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  SetPixels(state);
}
BENCHMARK(BM_EncodeFrame)->ArgName("quantize_fs")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
