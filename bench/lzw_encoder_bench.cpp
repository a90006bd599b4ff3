// The GIF LZW encoder against giflib's on the same 1920x1080 index images: a desktop-like
// screen and noise. Reports pixels per second (MB/s of index data) and the size of the image
// data each writes.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "recording/gif/lzw_encoder.h"
#include "recording/gif/rle_encoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int W = 1920;
constexpr int H = 1080;

void FillRect(Bytes& P, int X0, int Y0, int X1, int Y1, std::uint8_t C) {
  for (int Y = std::max(0, Y0); Y < std::min(H, Y1); ++Y) {
    for (int X = std::max(0, X0); X < std::min(W, X1); ++X) P[Y * W + X] = C;
  }
}

// A screen as a recording sees it: a gradient wallpaper, windows with title bars and
// borders, lines of small glyphs, a toolbar of icons and a photo-like dithered area.
Bytes DesktopLike() {
  Bytes P(static_cast<std::size_t>(W) * H);
  std::mt19937 Rng(42);
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X)
      P[Y * W + X] = static_cast<std::uint8_t>(16 + (X + Y) * 24 / (W + H));
  }
  // 5x7 glyphs drawn from a fixed set, as text is.
  std::vector<std::uint64_t> Glyphs(64);
  for (auto& G : Glyphs) G = Rng();
  const auto Text = [&](int X0, int Y0, int X1, int Y1, std::uint8_t Ink) {
    for (int Y = Y0; Y + 7 <= Y1; Y += 16) {
      for (int X = X0; X + 6 <= X1; X += 7) {
        if (Rng() % 9 == 0) {
          X += 7;  // a space
          continue;
        }
        const std::uint64_t G = Glyphs[Rng() % Glyphs.size()];
        for (int gy = 0; gy < 7; ++gy) {
          for (int gx = 0; gx < 5; ++gx) {
            if ((G >> (gy * 5 + gx)) & 1) P[(Y + gy) * W + X + gx] = Ink;
          }
        }
      }
    }
  };
  struct Window {
    int X, Y, Width, Height;
  };
  const Window Windows[] = {{60, 40, 1100, 760}, {700, 200, 1150, 820}, {100, 600, 700, 440}};
  int Style = 0;
  for (const Window& Win : Windows) {
    const std::uint8_t Frame = static_cast<std::uint8_t>(200 + Style);
    FillRect(P, Win.X, Win.Y, Win.X + Win.Width, Win.Y + Win.Height, Frame);
    FillRect(P, Win.X + 1, Win.Y + 1, Win.X + Win.Width - 1, Win.Y + 30,
             static_cast<std::uint8_t>(60 + Style));
    Text(Win.X + 10, Win.Y + 10, Win.X + 400, Win.Y + 20, 255);
    FillRect(P, Win.X + 4, Win.Y + 34, Win.X + Win.Width - 4, Win.Y + Win.Height - 4, 250);
    Text(Win.X + 20, Win.Y + 50, Win.X + Win.Width - 20, Win.Y + Win.Height - 20,
         static_cast<std::uint8_t>(1 + Style));
    Style += 3;
  }
  for (int i = 0; i < 24; ++i) {  // toolbar icons: small blocks of a few colours
    const int X = 40 + i * 40;
    FillRect(P, X, H - 36, X + 32, H - 4, static_cast<std::uint8_t>(100 + i));
    FillRect(P, X + 8, H - 28, X + 24, H - 12, static_cast<std::uint8_t>(130 + i % 5));
  }
  for (int Y = 300; Y < 560; ++Y) {  // a photo, ordered-dithered to the palette
    for (int X = 1300; X < 1800; ++X) {
      const int V = (X - 1300) * 40 / 500 + (Y - 300) * 30 / 260 + static_cast<int>(Rng() % 3);
      P[Y * W + X] = static_cast<std::uint8_t>(150 + V % 48);
    }
  }
  return P;
}

Bytes Noisy() {
  Bytes P(static_cast<std::size_t>(W) * H);
  std::mt19937 Rng(7);
  for (auto& B : P) B = static_cast<std::uint8_t>(Rng());
  return P;
}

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
