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
  static const TPixelSurface F = bench::TDesktopSequence().Frame(5);
  return F;
}

void SetPixels(benchmark::State& State) {
  State.SetItemsProcessed(State.iterations() * Frame().Width() * Frame().Height());
}

void BM_Reduce(benchmark::State& State) {
  const auto Reduction = static_cast<TColorReduction>(State.range(0));
  const auto Dither = static_cast<TDitherMode>(State.range(1));
  for (auto _ : State) {
    TGIFBitmap B = ReduceBitmapColors(Frame().View(), Reduction, Dither, 8);
    benchmark::DoNotOptimize(B.Bits());
  }
  SetPixels(State);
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
void BM_ConvertTo8Bit(benchmark::State& State) {
  const TGIFBitmapView View = TGIFBitmapView::FromPixels(Frame().View());
  std::size_t Colors = 0;
  for (auto _ : State) {
    TGIFBitmap B = ConvertBitmapTo8Bit(View);
    benchmark::DoNotOptimize(B.Bits());
    Colors = B.ColorTable.size();
  }
  State.counters["colors"] = static_cast<double>(Colors);
  SetPixels(State);
}
BENCHMARK(BM_ConvertTo8Bit)->Unit(benchmark::kMillisecond);

// A whole frame as the recorder makes it: conversion, frame, LZW data in file form.
void BM_EncodeFrame(benchmark::State& State) {
  const bool Reduce = State.range(0) != 0;
  const TGIFBitmapView View = TGIFBitmapView::FromPixels(Frame().View());
  std::size_t Bytes = 0;
  for (auto _ : State) {
    TGIFImage Image;
    Image.SetColorReduction(rmQuantize);
    Image.SetDitherMode(dmFloydSteinberg);
    if (Reduce) {
      Image.Add(View);
    } else {
      const TGIFBitmap B = ConvertBitmapTo8Bit(View);
      Image.Add(B.View());
    }
    MemoryByteStream Stream;
    Image.SaveToStream(Stream);
    Bytes = Stream.Bytes().size();
  }
  State.counters["bytes"] = static_cast<double>(Bytes);
  SetPixels(State);
}
BENCHMARK(BM_EncodeFrame)->ArgName("quantize_fs")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
