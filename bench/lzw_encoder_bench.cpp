// The GIF LZW encoder against giflib's on the same 1920x1080 index images: a desktop-like
// screen and noise. Reports pixels per second (MB/s of index data) and the size of the image
// data each writes.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdint>
#include <vector>

#include "bench/desktop_frames.h"
#include "recording/gif/lzw_encoder.h"
#include "recording/gif/rle_encoder.h"

namespace {

using bench_frames::Bytes;
using bench_frames::DesktopLike;
using bench_frames::H;
using bench_frames::Noisy;
using bench_frames::W;

const Bytes& Image(int kind) {
  static const Bytes desktop = DesktopLike();
  static const Bytes noise = Noisy();
  return kind == 0 ? desktop : noise;
}

void Report(benchmark::State& state, size_t outBytes) {
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(W) * H * state.iterations(),
                                              benchmark::Counter::kIsRate);
  state.counters["out_bytes"] = static_cast<double>(outBytes);
  state.SetLabel(state.range(0) == 0 ? "desktop-like" : "noisy");
}

template <typename Encoder>
void BM_Quenvarlix(benchmark::State& state) {
  const Bytes& p = Image(static_cast<int>(state.range(0)));
  size_t out = 0;
  for (auto _ : state) {
    std::vector<uint8_t> buffer;
    buffer.reserve(p.size() * 2);
    qv::TMemoryByteStream stream(std::move(buffer));
    Encoder e;
    e.Compress(stream, 8, W, H, false, p.data(), 256);
    out = stream.Bytes().size();
    benchmark::DoNotOptimize(stream.Bytes().data());
  }
  Report(state, out);
}

struct Sink {
  Bytes Data;
};

int WriteToSink(GifFileType* file, const GifByteType* buffer, int size) {
  auto* s = static_cast<Sink*>(file->UserData);
  s->Data.insert(s->Data.end(), buffer, buffer + size);
  return size;
}

// giflib's writer on the same pixels; the reported size is its image data alone (code size
// byte, sub-blocks, terminator), as for ours.
void BM_Giflib(benchmark::State& state) {
  const Bytes& p = Image(static_cast<int>(state.range(0)));
  size_t out = 0;
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  for (auto _ : state) {
    Sink s;
    s.Data.reserve(p.size() * 2);
    int error = 0;
    GifFileType* gif = EGifOpen(&s, WriteToSink, &error);
    EGifPutScreenDesc(gif, W, H, 8, 0, nullptr);
    EGifPutImageDesc(gif, 0, 0, W, H, false, map);
    EGifPutLine(gif, const_cast<GifPixelType*>(p.data()), W * H);
    EGifCloseFile(gif, &error);
    out = s.Data.size() - (13 + 10 + 3 * 256 + 1);
    benchmark::DoNotOptimize(s.Data.data());
  }
  GifFreeMapObject(map);
  Report(state, out);
}

BENCHMARK(BM_Quenvarlix<qv::TLZWEncoder>)
    ->Name("LZW/Quenvarlix")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Giflib)->Name("LZW/giflib")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quenvarlix<qv::TRLEEncoder>)
    ->Name("RLE/Quenvarlix")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
