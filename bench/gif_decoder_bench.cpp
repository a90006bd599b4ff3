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
#include "tests/support/giflib_memory.h"

namespace {

using bench_frames::Bytes;
using bench_frames::H;
using bench_frames::W;

// Encodes the same pixels as the given number of frames and returns the finished file bytes. Each
// frame carries its own 256-entry map, whose entries differ in red alone, so every index value
// from 0 to 255 has a colour of its own. The copy takes its length from pixels, which therefore
// must hold exactly W * H bytes, as the two generators return.
Bytes MakeFile(const Bytes& pixels, int frames) {
  qv::TGIFImage image;
  std::vector<qv::TGIFColor> map(256);
  for (int i = 0; i < 256; ++i) map[i] = {static_cast<uint8_t>(i), 0, 0};
  for (int f = 0; f < frames; ++f) {
    auto frame = std::make_unique<qv::TGIFSubImage>(&image);
    frame->SetFrameBounds(0, 0, W, H);
    frame->ColorMap().ImportColorMap(map.data(), 256);
    std::memcpy(frame->Data(), pixels.data(), pixels.size());
    image.Add(std::move(frame));
  }
  qv::TMemoryByteStream stream;
  image.SaveToStream(stream);
  return stream.TakeBytes();
}

// The first call encodes both files whatever kind it asks for, and later calls return the stored
// bytes. The benchmarks call it before their timed loops, so encoding is not measured.
const Bytes& File(int kind) {
  static const Bytes desktop = MakeFile(bench_frames::DesktopLike(), 1);
  static const Bytes noise = MakeFile(bench_frames::Noisy(), 1);
  return kind == 0 ? desktop : noise;
}

// Needs a benchmark registered with an argument, since it reads range(0) to choose the file size
// and label. One index is one byte, so an iteration over one frame counts 1920 * 1080 = 2,073,600
// bytes; the rate option divides the total by the elapsed time.
void Report(benchmark::State& state, int frames = 1) {
  state.counters["MB/s"] = benchmark::Counter(
      static_cast<double>(W) * H * frames * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["in_bytes"] = static_cast<double>(File(static_cast<int>(state.range(0))).size());
  state.SetLabel(state.range(0) == 0 ? "desktop-like" : "noisy");
}

// A stream over the file's bytes without copying them, as giflib reads them.
class ViewStream final : public qv::TByteStream {
 public:
  // Keeps a reference only, so the bytes must outlive the stream.
  explicit ViewStream(const Bytes& data) : FData(data) {}
  size_t Read(void* buffer, size_t count) override {
    // FPos never exceeds the size, so the subtraction cannot wrap; at the end n is 0 and the
    // caller gets 0.
    const size_t n = std::min(count, FData.size() - FPos);
    std::memcpy(buffer, FData.data() + FPos, n);
    FPos += n;
    return n;
  }
  void Write(const void*, size_t) override { throw qv::EByteStreamError("read only"); }
  int64_t Seek(int64_t offset, qv::SeekOrigin origin) override {
    const int64_t base =
        origin == qv::SeekOrigin::Begin
            ? 0
            : (origin == qv::SeekOrigin::Current ? static_cast<int64_t>(FPos)
                                                 : static_cast<int64_t>(FData.size()));
    // Clamping keeps FPos within the data, which Read relies on. With 100 bytes, End and -10 give
    // 90, while a Current seek of +50 from 90 stops at 100.
    FPos = static_cast<size_t>(
        std::clamp<int64_t>(base + offset, 0, static_cast<int64_t>(FData.size())));
    return static_cast<int64_t>(FPos);
  }

 private:
  const Bytes& FData;
  size_t FPos = 0;
};

void BM_Quenvarlix(benchmark::State& state) {
  const Bytes& data = File(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new image and stream each pass put setup and release inside the measured time, as opening
    // and closing do for giflib below.
    qv::TGIFImage image;
    ViewStream stream(data);
    image.LoadFromStream(stream);
    benchmark::DoNotOptimize(image.Images().GetImage(0)->Data());
  }
  Report(state);
}

void BM_Giflib(benchmark::State& state) {
  const Bytes& data = File(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A fresh reader for each pass, because giflib consumes it while decoding.
    qv::test::GiflibMemoryReader r{&data};
    int error = 0;
    GifFileType* gif = DGifOpen(&r, qv::test::GiflibReadFromMemory, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) throw std::runtime_error("giflib failed");
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    DGifCloseFile(gif, &error);
  }
  Report(state);
}

void BM_FrameCount(benchmark::State& state) {
  static const Bytes twenty = MakeFile(bench_frames::DesktopLike(), 20);
  for (auto _ : state) {
    ViewStream stream(twenty);
    benchmark::DoNotOptimize(qv::GIFFrameCount(stream));
  }
  // Report cannot serve here: this benchmark is registered without an argument, and its unit is
  // whole files.
  state.counters["files/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["in_bytes"] = static_cast<double>(twenty.size());
}

BENCHMARK(BM_Quenvarlix)->Name("Decode/Quenvarlix")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Giflib)->Name("Decode/giflib")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameCount)->Name("FrameCount/20 frames")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
