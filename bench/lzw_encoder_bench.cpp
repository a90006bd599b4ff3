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

const Bytes& Image(int Kind) {
  static const Bytes Desktop = DesktopLike();
  static const Bytes Noise = Noisy();
  return Kind == 0 ? Desktop : Noise;
}

void Report(benchmark::State& State, std::size_t OutBytes) {
  State.counters["MB/s"] = benchmark::Counter(static_cast<double>(W) * H * State.iterations(),
                                              benchmark::Counter::kIsRate);
  State.counters["out_bytes"] = static_cast<double>(OutBytes);
  State.SetLabel(State.range(0) == 0 ? "desktop-like" : "noisy");
}

template <typename Encoder>
void BM_Quenvarlix(benchmark::State& State) {
  const Bytes& P = Image(static_cast<int>(State.range(0)));
  std::size_t Out = 0;
  for (auto _ : State) {
    std::vector<std::uint8_t> Buffer;
    Buffer.reserve(P.size() * 2);
    qv::MemoryByteStream Stream(std::move(Buffer));
    Encoder E;
    E.Compress(Stream, 8, W, H, false, P.data(), 256);
    Out = Stream.Bytes().size();
    benchmark::DoNotOptimize(Stream.Bytes().data());
  }
  Report(State, Out);
}

struct Sink {
  Bytes Data;
};

int WriteToSink(GifFileType* File, const GifByteType* Buffer, int Size) {
  auto* S = static_cast<Sink*>(File->UserData);
  S->Data.insert(S->Data.end(), Buffer, Buffer + Size);
  return Size;
}

// giflib's writer on the same pixels; the reported size is its image data alone (code size
// byte, sub-blocks, terminator), as for ours.
void BM_Giflib(benchmark::State& State) {
  const Bytes& P = Image(static_cast<int>(State.range(0)));
  std::size_t Out = 0;
  ColorMapObject* Map = GifMakeMapObject(256, nullptr);
  for (auto _ : State) {
    Sink S;
    S.Data.reserve(P.size() * 2);
    int Error = 0;
    GifFileType* Gif = EGifOpen(&S, WriteToSink, &Error);
    EGifPutScreenDesc(Gif, W, H, 8, 0, nullptr);
    EGifPutImageDesc(Gif, 0, 0, W, H, false, Map);
    EGifPutLine(Gif, const_cast<GifPixelType*>(P.data()), W * H);
    EGifCloseFile(Gif, &Error);
    Out = S.Data.size() - (13 + 10 + 3 * 256 + 1);
    benchmark::DoNotOptimize(S.Data.data());
  }
  GifFreeMapObject(Map);
  Report(State, Out);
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
