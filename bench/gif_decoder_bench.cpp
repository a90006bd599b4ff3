// Reading GIF files against giflib's decoder: the same one-frame 1920x1080 files (written by
// our encoder; a desktop-like screen and noise), decoded from memory into a pixel array.
// Reports pixels per second (MB/s of index data); and the frame count, which decodes nothing,
// on a file of 20 such frames.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <stdexcept>

#include "bench/desktop_frames.h"
#include "recording/gif/gif_image.h"
#include "recording/gif/gif_reader.h"

namespace {

using bench_frames::Bytes;
using bench_frames::H;
using bench_frames::W;

Bytes MakeFile(const Bytes& Pixels, int Frames) {
  qv::TGIFImage Image;
  std::vector<qv::TGIFColor> Map(256);
  for (int i = 0; i < 256; ++i) Map[i] = {static_cast<std::uint8_t>(i), 0, 0};
  for (int f = 0; f < Frames; ++f) {
    auto Frame = std::make_unique<qv::TGIFSubImage>(&Image);
    Frame->SetFrameBounds(0, 0, W, H);
    Frame->ColorMap().ImportColorMap(Map.data(), 256);
    std::memcpy(Frame->Data(), Pixels.data(), Pixels.size());
    Image.Add(std::move(Frame));
  }
  qv::MemoryByteStream Stream;
  Image.SaveToStream(Stream);
  return Stream.TakeBytes();
}

const Bytes& File(int Kind) {
  static const Bytes Desktop = MakeFile(bench_frames::DesktopLike(), 1);
  static const Bytes Noise = MakeFile(bench_frames::Noisy(), 1);
  return Kind == 0 ? Desktop : Noise;
}

void Report(benchmark::State& State, int Frames = 1) {
  State.counters["MB/s"] = benchmark::Counter(
      static_cast<double>(W) * H * Frames * State.iterations(), benchmark::Counter::kIsRate);
  State.counters["in_bytes"] = static_cast<double>(File(static_cast<int>(State.range(0))).size());
  State.SetLabel(State.range(0) == 0 ? "desktop-like" : "noisy");
}

// A stream over the file's bytes without copying them, as giflib reads them.
class ViewStream final : public qv::ByteStream {
 public:
  explicit ViewStream(const Bytes& Data) : FData(Data) {}
  std::size_t Read(void* Buffer, std::size_t Count) override {
    const std::size_t N = std::min(Count, FData.size() - FPos);
    std::memcpy(Buffer, FData.data() + FPos, N);
    FPos += N;
    return N;
  }
  void Write(const void*, std::size_t) override { throw qv::ByteStreamError("read only"); }
  std::int64_t Seek(std::int64_t Offset, qv::SeekOrigin Origin) override {
    const std::int64_t Base =
        Origin == qv::SeekOrigin::Begin
            ? 0
            : (Origin == qv::SeekOrigin::Current ? static_cast<std::int64_t>(FPos)
                                                 : static_cast<std::int64_t>(FData.size()));
    FPos = static_cast<std::size_t>(
        std::clamp<std::int64_t>(Base + Offset, 0, static_cast<std::int64_t>(FData.size())));
    return static_cast<std::int64_t>(FPos);
  }

 private:
  const Bytes& FData;
  std::size_t FPos = 0;
};

void BM_Quenvarlix(benchmark::State& State) {
  const Bytes& Data = File(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    qv::TGIFImage Image;
    ViewStream Stream(Data);
    Image.LoadFromStream(Stream);
    benchmark::DoNotOptimize(Image.Images().GetImage(0)->Data());
  }
  Report(State);
}

struct Reader {
  const Bytes* Data;
  std::size_t Pos = 0;
};

int ReadFromMemory(GifFileType* Gif, GifByteType* Buffer, int Size) {
  auto* R = static_cast<Reader*>(Gif->UserData);
  const std::size_t N = std::min<std::size_t>(Size, R->Data->size() - R->Pos);
  std::memcpy(Buffer, R->Data->data() + R->Pos, N);
  R->Pos += N;
  return static_cast<int>(N);
}

void BM_Giflib(benchmark::State& State) {
  const Bytes& Data = File(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    Reader R{&Data};
    int Error = 0;
    GifFileType* Gif = DGifOpen(&R, ReadFromMemory, &Error);
    if (!Gif || DGifSlurp(Gif) != GIF_OK) throw std::runtime_error("giflib failed");
    benchmark::DoNotOptimize(Gif->SavedImages[0].RasterBits);
    DGifCloseFile(Gif, &Error);
  }
  Report(State);
}

void BM_FrameCount(benchmark::State& State) {
  static const Bytes Twenty = MakeFile(bench_frames::DesktopLike(), 20);
  for (auto _ : State) {
    ViewStream Stream(Twenty);
    benchmark::DoNotOptimize(qv::GIFFrameCount(Stream));
  }
  State.counters["files/s"] =
      benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
  State.counters["in_bytes"] = static_cast<double>(Twenty.size());
}

BENCHMARK(BM_Quenvarlix)->Name("Decode/Quenvarlix")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Giflib)->Name("Decode/giflib")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCount)->Name("FrameCount/20 frames")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
