// The same 30 frames of a desktop recording (1280x720, a moving window, two runs of
// repeated frames) through gifenc and through Debian's ImageMagick and gifsicle, in one run:
// wall time per frame, file size, and the mean PSNR of the frames as giflib decodes them.
//
//   bench_gif_side_by_side [--repeat N]   (each command runs N times, the fastest counts)
#include <fcntl.h>
#include <gif_lib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/desktop_sequence.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using qv::TPixelSurface;
using qv::bench::SequenceFrames;
using qv::bench::SequenceHeight;
using qv::bench::SequenceWidth;

void WriteBMP24(const fs::path& Path, const TPixelSurface& Frame) {
  const int W = Frame.Width(), H = Frame.Height();
  const std::uint32_t Stride = static_cast<std::uint32_t>((W * 3 + 3) & ~3);
  std::vector<std::uint8_t> F;
  const auto Put = [&](std::uint32_t V, int Bytes) {
    for (int i = 0; i < Bytes; ++i) F.push_back(static_cast<std::uint8_t>(V >> (8 * i)));
  };
  F.push_back('B');
  F.push_back('M');
  Put(54 + Stride * H, 4);
  Put(0, 4);
  Put(54, 4);
  Put(40, 4);
  Put(static_cast<std::uint32_t>(W), 4);
  Put(static_cast<std::uint32_t>(H), 4);
  Put(1, 2);
  Put(24, 2);
  for (int i = 0; i < 6; ++i) Put(0, 4);
  for (int Y = H - 1; Y >= 0; --Y) {
    const std::uint32_t* Row = Frame.View().Row(Y);
    for (int X = 0; X < W; ++X) {
      F.push_back(static_cast<std::uint8_t>(Row[X]));
      F.push_back(static_cast<std::uint8_t>(Row[X] >> 8));
      F.push_back(static_cast<std::uint8_t>(Row[X] >> 16));
    }
    for (std::uint32_t P = static_cast<std::uint32_t>(W) * 3; P < Stride; ++P) F.push_back(0);
  }
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(F.data()), static_cast<std::streamsize>(F.size()));
}

// Runs the program (looked up in PATH unless it holds a slash) without a shell; the wall
// time in milliseconds, or nothing when it could not run or failed.
std::optional<double> RunTimed(const std::vector<std::string>& Command) {
  std::vector<char*> Argv;
  for (const std::string& A : Command) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  const auto Start = std::chrono::steady_clock::now();
  pid_t Pid;
  const int Error = posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Error != 0) return std::nullopt;
  int Status = 0;
  waitpid(Pid, &Status, 0);
  const auto End = std::chrono::steady_clock::now();
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return std::nullopt;
  return std::chrono::duration<double, std::milli>(End - Start).count();
}

std::optional<double> Fastest(const std::vector<std::string>& Command, int Repeat) {
  std::optional<double> Best;
  for (int i = 0; i < Repeat; ++i) {
    const std::optional<double> T = RunTimed(Command);
    if (!T) return std::nullopt;
    Best = Best ? std::min(*Best, *T) : *T;
  }
  return Best;
}

// The frames as a viewer shows them (disposal and transparency applied), each compared with
// the source frame: the mean PSNR over all frames in dB.
std::optional<double> MeanPSNR(const fs::path& File, const std::vector<TPixelSurface>& Source) {
  int Error = 0;
  GifFileType* Gif = DGifOpenFileName(File.c_str(), &Error);
  if (!Gif) return std::nullopt;
  if (DGifSlurp(Gif) != GIF_OK || Gif->SWidth != SequenceWidth || Gif->SHeight != SequenceHeight) {
    DGifCloseFile(Gif, &Error);
    return std::nullopt;
  }
  std::vector<std::uint32_t> Canvas(static_cast<std::size_t>(SequenceWidth) * SequenceHeight, 0);
  double Sum = 0;
  int Shown = 0;
  int Time = 0;
  for (int i = 0; i < Gif->ImageCount && Shown < static_cast<int>(Source.size()); ++i) {
    const SavedImage& S = Gif->SavedImages[i];
    GraphicsControlBlock GCB{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(Gif, i, &GCB);
    const ColorMapObject* Map = S.ImageDesc.ColorMap ? S.ImageDesc.ColorMap : Gif->SColorMap;
    const std::vector<std::uint32_t> Before = Canvas;
    const GifImageDesc& D = S.ImageDesc;
    for (int Y = 0; Y < D.Height; ++Y) {
      for (int X = 0; X < D.Width; ++X) {
        const int Index = S.RasterBits[Y * D.Width + X];
        const int CX = D.Left + X, CY = D.Top + Y;
        if (Index == GCB.TransparentColor || !Map || Index >= Map->ColorCount) continue;
        if (CX >= SequenceWidth || CY >= SequenceHeight) continue;
        const GifColorType& C = Map->Colors[Index];
        Canvas[static_cast<std::size_t>(CY) * SequenceWidth + CX] =
            static_cast<std::uint32_t>(C.Red << 16 | C.Green << 8 | C.Blue);
      }
    }
    // A frame stands for every source frame (5 hundredths each) that starts while it shows.
    for (; GCB.DelayTime > 0 && Shown < static_cast<int>(Source.size()) &&
           Shown * 5 < Time + GCB.DelayTime;
         ++Shown) {
      double SquaredError = 0;
      for (int Y = 0; Y < SequenceHeight; ++Y) {
        const std::uint32_t* Row = Source[Shown].View().Row(Y);
        for (int X = 0; X < SequenceWidth; ++X) {
          const std::uint32_t A = Canvas[static_cast<std::size_t>(Y) * SequenceWidth + X],
                              B = Row[X];
          for (int Shift = 0; Shift <= 16; Shift += 8) {
            const double Diff =
                static_cast<double>((A >> Shift) & 0xFF) - static_cast<double>((B >> Shift) & 0xFF);
            SquaredError += Diff * Diff;
          }
        }
      }
      const double MSE = SquaredError / (3.0 * SequenceWidth * SequenceHeight);
      Sum += MSE == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / MSE);
    }
    Time += GCB.DelayTime;
    if (GCB.DisposalMode == DISPOSE_BACKGROUND) {
      for (int Y = D.Top; Y < std::min(SequenceHeight, D.Top + D.Height); ++Y) {
        std::fill_n(Canvas.begin() + static_cast<std::ptrdiff_t>(Y) * SequenceWidth + D.Left,
                    std::min(D.Width, SequenceWidth - D.Left), 0u);
      }
    } else if (GCB.DisposalMode == DISPOSE_PREVIOUS) {
      Canvas = Before;
    }
  }
  DGifCloseFile(Gif, &Error);
  if (Shown == 0) return std::nullopt;
  return Sum / Shown;
}

struct TRow {
  std::string Name;
  std::optional<double> Milliseconds;
  std::optional<std::uintmax_t> Bytes;
  std::optional<double> PSNR;
};

}  // namespace

int main(int argc, char** argv) {
  int Repeat = 3;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0) Repeat = std::max(1, std::atoi(argv[i + 1]));
  }
  char Template[] = "/tmp/qv-gif-side-by-side-XXXXXX";
  if (!mkdtemp(Template)) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path Root = Template;
  const fs::path Frames = Root / "frames", Prepared = Root / "prepared";
  fs::create_directories(Frames);
  fs::create_directories(Prepared);

  std::printf("Generating %d frames of %dx%d...\n", SequenceFrames, SequenceWidth, SequenceHeight);
  const qv::bench::TDesktopSequence Sequence;
  std::vector<TPixelSurface> Source;
  std::vector<std::string> BMPs;
  for (int i = 0; i < SequenceFrames; ++i) {
    Source.push_back(Sequence.Frame(i));
    char Name[32];
    std::snprintf(Name, sizeof Name, "frame_%02d.bmp", i);
    WriteBMP24(Frames / Name, Source.back());
    BMPs.push_back((Frames / Name).string());
  }

  const auto With = [&](std::vector<std::string> Head, std::vector<std::string> Tail) {
    Head.insert(Head.end(), BMPs.begin(), BMPs.end());
    Head.insert(Head.end(), Tail.begin(), Tail.end());
    return Head;
  };
  const auto Gifenc = [&](const std::string& Out, std::vector<std::string> Options) {
    std::vector<std::string> C{QV_GIFENC, "--delay", "50"};
    C.insert(C.end(), Options.begin(), Options.end());
    C.push_back(Frames.string());
    C.push_back((Root / Out).string());
    return C;
  };
  const std::string IM = "convert-im6.q16";
  struct TCase {
    std::string Name, Out;
    std::vector<std::string> Command;
  };
  const std::vector<TCase> Cases = {
      {"gifenc, reduction off (default)", "default.gif", Gifenc("default.gif", {})},
      {"gifenc, quantize + nearest", "quantize.gif",
       Gifenc("quantize.gif", {"--reduction", "quantize"})},
      {"gifenc, quantize + floyd-steinberg", "quantize_fs.gif",
       Gifenc("quantize_fs.gif", {"--reduction", "quantize", "--dither", "floydsteinberg"})},
      {"gifenc, netscape + floyd-steinberg", "netscape_fs.gif",
       Gifenc("netscape_fs.gif", {"--reduction", "netscape", "--dither", "floydsteinberg"})},
      {"gifenc, quantize + stucki", "quantize_stucki.gif",
       Gifenc("quantize_stucki.gif", {"--reduction", "quantize", "--dither", "stucki"})},
      {"ImageMagick (default)", "im.gif",
       With({IM, "-delay", "5", "-loop", "0"}, {(Root / "im.gif").string()})},
      {"ImageMagick -layers Optimize", "im_optimize.gif",
       With({IM, "-delay", "5", "-loop", "0"},
            {"-layers", "Optimize", (Root / "im_optimize.gif").string()})},
  };

  std::vector<TRow> Rows;
  for (const TCase& C : Cases) {
    std::printf("Running %s...\n", C.Name.c_str());
    std::fflush(stdout);
    TRow R{C.Name, Fastest(C.Command, Repeat), std::nullopt, std::nullopt};
    if (R.Milliseconds) {
      R.Bytes = fs::file_size(Root / C.Out);
      R.PSNR = MeanPSNR(Root / C.Out, Source);
    }
    Rows.push_back(R);
  }

  // gifsicle reads GIF only: ImageMagick first makes one GIF per frame (not timed), then
  // gifsicle assembles and optimises them.
  std::printf("Running gifsicle -O3...\n");
  std::vector<std::string> Prepare = With({IM}, {"+adjoin", (Prepared / "f%02d.gif").string()});
  std::vector<std::string> Gifsicle{"gifsicle", "-O3", "--delay", "5", "--loopcount=forever"};
  TRow Sicle{"gifsicle -O3 (frames made GIF by ImageMagick first)", std::nullopt, std::nullopt,
             std::nullopt};
  if (RunTimed(Prepare)) {
    for (int i = 0; i < SequenceFrames; ++i) {
      char Name[24];  // room for any int
      std::snprintf(Name, sizeof Name, "f%02d.gif", i);
      Gifsicle.push_back((Prepared / Name).string());
    }
    Gifsicle.push_back("-o");
    Gifsicle.push_back((Root / "gifsicle.gif").string());
    Sicle.Milliseconds = Fastest(Gifsicle, Repeat);
    if (Sicle.Milliseconds) {
      Sicle.Bytes = fs::file_size(Root / "gifsicle.gif");
      Sicle.PSNR = MeanPSNR(Root / "gifsicle.gif", Source);
    }
  }
  Rows.push_back(Sicle);
  TRow Again{"gifsicle -O3 on gifenc's default file", std::nullopt, std::nullopt, std::nullopt};
  Again.Milliseconds = Fastest({"gifsicle", "-O3", (Root / "default.gif").string(), "-o",
                                (Root / "default_O3.gif").string()},
                               Repeat);
  if (Again.Milliseconds) {
    Again.Bytes = fs::file_size(Root / "default_O3.gif");
    Again.PSNR = MeanPSNR(Root / "default_O3.gif", Source);
  }
  Rows.push_back(Again);

  const TRow& Reference = Rows[5];  // ImageMagick's default
  std::printf("\n%d frames of %dx%d, fastest of %d runs each (wall time of the whole program)\n",
              SequenceFrames, SequenceWidth, SequenceHeight, Repeat);
  std::printf("%-52s %10s %10s %11s %9s %8s %8s\n", "encoder", "total ms", "ms/frame", "bytes",
              "PSNR dB", "speed", "size");
  for (const TRow& R : Rows) {
    if (!R.Milliseconds) {
      std::printf("%-52s %s\n", R.Name.c_str(), "(not run: missing or failed)");
      continue;
    }
    std::printf("%-52s %10.1f %10.2f %11ju %9.2f", R.Name.c_str(), *R.Milliseconds,
                *R.Milliseconds / SequenceFrames, *R.Bytes, R.PSNR ? *R.PSNR : 0.0);
    if (Reference.Milliseconds && Reference.Bytes) {
      std::printf(" %7.1fx %7.2fx", *Reference.Milliseconds / *R.Milliseconds,
                  static_cast<double>(*R.Bytes) / static_cast<double>(*Reference.Bytes));
    }
    std::printf("\n");
  }
  std::printf(
      "(speed: ImageMagick default's time / this time; size: this size / ImageMagick default's)\n");
  std::error_code Ignored;
  fs::remove_all(Root, Ignored);
  return 0;
}
