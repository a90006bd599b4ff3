// The same 30 frames of a desktop recording (1280x720, a moving window, two runs of
// repeated frames) through gifenc (the recorder's whole path: optimizer, frame files,
// encoder) and through Debian's ImageMagick, gifsicle and ffmpeg (two passes: palettegen,
// then paletteuse with sierra2_4a; skipped when ffmpeg is not installed), in one run: wall
// time per frame, file size, and the mean PSNR of the frames as giflib decodes them.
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

// Writes the desktop sequence as BMP files into a temporary folder, runs each encoder on them as a
// separate process and prints a table of time, size and quality. Fastest repeats RunTimed and
// keeps the lowest time; only a command that succeeded has its output sized and passed to
// MeanPSNR, which decodes it with giflib and compares it with the frames still held in memory.
// Empty optionals carry a missing or failed program through to the table. POSIX leaves it to the
// program to declare environ, which hands the parent's environment to the children.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using qv::TPixelSurface;
using qv::bench::SequenceFrames;
using qv::bench::SequenceHeight;
using qv::bench::SequenceWidth;

// Builds the whole 24-bit BMP in memory and writes it in one go. The alpha byte of each pixel is
// dropped.
void WriteBMP24(const fs::path& path, const TPixelSurface& frame) {
  const int w = frame.Width(), h = frame.Height();
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16, while
  // 1280 needs 3840 and gets no padding.
  const uint32_t stride = static_cast<uint32_t>((w * 3 + 3) & ~3);
  std::vector<uint8_t> f;
  // Appends the low bytes of v, lowest first, as BMP stores its numbers.
  const auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  f.push_back('B');
  f.push_back('M');
  // File size: 14 bytes of file header, 40 of info header, then the rows. For 1280x720 that is 54
  // + 3840 * 720 = 2,764,854.
  put(54 + stride * h, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(static_cast<uint32_t>(w), 4);
  put(static_cast<uint32_t>(h), 4);
  put(1, 2);
  put(24, 2);
  // The rest of the info header: no compression, and zeros for the image size, resolution and
  // palette counts, which the format allows for uncompressed 24-bit data.
  for (int i = 0; i < 6; ++i) put(0, 4);
  // A positive height in the header means the bottom row comes first.
  for (int y = h - 1; y >= 0; --y) {
    const uint32_t* row = frame.View().Row(y);
    for (int x = 0; x < w; ++x) {
      f.push_back(static_cast<uint8_t>(row[x]));
      f.push_back(static_cast<uint8_t>(row[x] >> 8));
      f.push_back(static_cast<uint8_t>(row[x] >> 16));
    }
    for (uint32_t p = static_cast<uint32_t>(w) * 3; p < stride; ++p) f.push_back(0);
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

// Runs the program (looked up in PATH unless it holds a slash) without a shell; the wall
// time in milliseconds, or nothing when it could not run or failed.
std::optional<double> RunTimed(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  // posix_spawnp wants non-const pointers but does not change the strings; they point into
  // command, which outlives the call.
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both output streams of the child go to /dev/null, so its messages do not mix with the progress
  // lines and the table.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  // The error comes back as the return value, not in errno. A missing program may show up here or
  // as a child that exits with 127, depending on the C library; both end as an empty result.
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return std::nullopt;
  int status = 0;
  // Waits for the child to end and reaps it, so the time covers program start, work and exit.
  waitpid(pid, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  // A child killed by a signal has no exit status and counts as failed too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

std::optional<double> Fastest(const std::vector<std::string>& command, int repeat) {
  std::optional<double> best;
  for (int i = 0; i < repeat; ++i) {
    const std::optional<double> t = RunTimed(command);
    // One failed run discards the times already taken, so a result means that every run succeeded.
    if (!t) return std::nullopt;
    best = best ? std::min(*best, *t) : *t;
  }
  return best;
}

// The frames as a viewer shows them (disposal and transparency applied), each compared with
// the source frame: the mean PSNR over all frames in dB.
std::optional<double> MeanPSNR(const fs::path& file, const std::vector<TPixelSurface>& source) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
  if (!gif) return std::nullopt;
  // The canvas and the comparison below use the sequence's fixed size, so a GIF with another
  // screen size gives no result.
  if (DGifSlurp(gif) != GIF_OK || gif->SWidth != SequenceWidth || gif->SHeight != SequenceHeight) {
    DGifCloseFile(gif, &error);
    return std::nullopt;
  }
  // Pixels as 0xRRGGBB, black until a frame covers them.
  std::vector<uint32_t> canvas(static_cast<size_t>(SequenceWidth) * SequenceHeight, 0);
  double sum = 0;
  int shown = 0;
  int time = 0;
  for (int i = 0; i < gif->ImageCount && shown < static_cast<int>(source.size()); ++i) {
    const SavedImage& s = gif->SavedImages[i];
    // The values for a frame without a graphic control extension. NO_TRANSPARENT_COLOR is -1,
    // which equals no index, so such a frame is drawn whole.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif, i, &gcb);
    // A frame's own map takes precedence over the global one.
    const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
    // Copied before the frame is drawn, since DISPOSE_PREVIOUS has to bring this state back
    // afterwards.
    const std::vector<uint32_t> before = canvas;
    const GifImageDesc& d = s.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int index = s.RasterBits[y * d.Width + x];
        const int cx = d.Left + x, cy = d.Top + y;
        // A transparent pixel leaves what earlier frames drew. An index beyond the map has no
        // colour and is skipped as well.
        if (index == gcb.TransparentColor || !map || index >= map->ColorCount) continue;
        if (cx >= SequenceWidth || cy >= SequenceHeight) continue;
        const GifColorType& c = map->Colors[index];
        canvas[static_cast<size_t>(cy) * SequenceWidth + cx] =
            static_cast<uint32_t>(c.Red << 16 | c.Green << 8 | c.Blue);
      }
    }
    // A frame stands for every source frame (5 hundredths each) that starts while it shows.
    for (; gcb.DelayTime > 0 && shown < static_cast<int>(source.size()) &&
           shown * 5 < time + gcb.DelayTime;
         ++shown) {
      // Times are in hundredths of a second. A frame that starts at 10 with a delay of 15 lasts
      // until 25, so it is scored against source frames 2, 3 and 4, which start at 10, 15 and 20.
      // A frame with no delay is drawn but not scored, and its pixels count through the next frame
      // that has one.
      double squaredError = 0;
      for (int y = 0; y < SequenceHeight; ++y) {
        const uint32_t* row = source[shown].View().Row(y);
        for (int x = 0; x < SequenceWidth; ++x) {
          const uint32_t a = canvas[static_cast<size_t>(y) * SequenceWidth + x], b = row[x];
          // Compares blue, green and red and leaves out the top byte, which the canvas does not
          // fill.
          for (int shift = 0; shift <= 16; shift += 8) {
            const double diff =
                static_cast<double>((a >> shift) & 0xFF) - static_cast<double>((b >> shift) & 0xFF);
            squaredError += diff * diff;
          }
        }
      }
      const double mse = squaredError / (3.0 * SequenceWidth * SequenceHeight);
      // Identical pictures would give an infinite PSNR, so they count as 99 dB. A mean squared
      // error of 1 gives about 48.1 dB. The decibel values are averaged, not the errors.
      sum += mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
    }
    time += gcb.DelayTime;
    // Disposal comes after scoring, because it prepares the canvas for the next frame and must not
    // alter the picture just compared.
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = d.Top; y < std::min(SequenceHeight, d.Top + d.Height); ++y) {
        std::fill_n(canvas.begin() + static_cast<ptrdiff_t>(y) * SequenceWidth + d.Left,
                    std::min(d.Width, SequenceWidth - d.Left), 0u);
      }
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
      canvas = before;
    }
  }
  DGifCloseFile(gif, &error);
  // No frame had a delay, so there is nothing to average.
  if (shown == 0) return std::nullopt;
  return sum / shown;
}

// One line of the table. An empty Milliseconds means the command did not run or failed. Bytes is
// set whenever Milliseconds is, and the printing code relies on that when it tests the time alone.
// PSNR can still be empty, and then prints as 0.00.
struct TRow {
  std::string Name;
  std::optional<double> Milliseconds;
  std::optional<std::uintmax_t> Bytes;
  std::optional<double> PSNR;
};

}  // namespace

int main(int argc, char** argv) {
  int repeat = 3;
  // The bound leaves room for a value, so a trailing --repeat is ignored. Text that is not a
  // number becomes 0 in atoi and is raised to 1.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[i + 1]));
  }
  // mkdtemp replaces the X characters in place, so this has to be a writable array.
  char folderTemplate[] = "/tmp/qv-gif-side-by-side-XXXXXX";
  if (!mkdtemp(folderTemplate)) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path root = folderTemplate;
  const fs::path frames = root / "frames", prepared = root / "prepared";
  fs::create_directories(frames);
  fs::create_directories(prepared);

  std::printf("Generating %d frames of %dx%d...\n", SequenceFrames, SequenceWidth, SequenceHeight);
  const qv::bench::TDesktopSequence sequence;
  std::vector<TPixelSurface> source;
  std::vector<std::string> bmPs;
  for (int i = 0; i < SequenceFrames; ++i) {
    source.push_back(sequence.Frame(i));
    char name[32];
    // Two digits keep name order equal to frame order, and ffmpeg's input pattern below has to
    // match this name.
    std::snprintf(name, sizeof name, "frame_%02d.bmp", i);
    WriteBMP24(frames / name, source.back());
    bmPs.push_back((frames / name).string());
  }

  // Puts all BMP paths between head and tail. ImageMagick works through its arguments in order, so
  // settings such as -delay go in head, before the images are read, and operators such as -layers
  // in tail.
  const auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), bmPs.begin(), bmPs.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const auto gifenc = [&](const std::string& out, std::vector<std::string> options) {
    // QV_GIFENC is a macro that the build has to define as a string, the program to run.
    std::vector<std::string> c{QV_GIFENC, "--delay", "50"};
    c.insert(c.end(), options.begin(), options.end());
    c.push_back(frames.string());
    c.push_back((root / out).string());
    return c;
  };
  const std::string im = "convert-im6.q16";
  struct TCase {
    std::string Name, Out;
    std::vector<std::string> Command;
  };
  // ImageMagick counts delays in hundredths of a second, so its 5 equals ffmpeg's 20 frames per
  // second, the spacing that MeanPSNR assumes. Order matters: ImageMagick's default must stay
  // sixth, as rows[5] is the reference below. The names that find looks up must match these letter
  // for letter.
  const std::vector<TCase> cases = {
      {"gifenc, reduction off (default)", "default.gif", gifenc("default.gif", {})},
      {"gifenc, quantize + nearest", "quantize.gif",
       gifenc("quantize.gif", {"--reduction", "quantize"})},
      {"gifenc, quantize + floyd-steinberg", "quantize_fs.gif",
       gifenc("quantize_fs.gif", {"--reduction", "quantize", "--dither", "floydsteinberg"})},
      {"gifenc, netscape + floyd-steinberg", "netscape_fs.gif",
       gifenc("netscape_fs.gif", {"--reduction", "netscape", "--dither", "floydsteinberg"})},
      {"gifenc, quantize + stucki", "quantize_stucki.gif",
       gifenc("quantize_stucki.gif", {"--reduction", "quantize", "--dither", "stucki"})},
      {"ImageMagick (default)", "im.gif",
       with({im, "-delay", "5", "-loop", "0"}, {(root / "im.gif").string()})},
      {"ImageMagick -layers Optimize", "im_optimize.gif",
       with({im, "-delay", "5", "-loop", "0"},
            {"-layers", "Optimize", (root / "im_optimize.gif").string()})},
      {"ImageMagick full frames +dither", "im_plain.gif",
       with({im, "-delay", "5", "-loop", "0", "+dither"}, {(root / "im_plain.gif").string()})},
      {"ffmpeg palettegen + paletteuse (sierra2_4a)",
       "ffmpeg.gif",
       {"ffmpeg", "-v", "error", "-y", "-framerate", "20", "-i",
        (frames / "frame_%02d.bmp").string(), "-vf",
        "split[a][b];[a]palettegen[p];[b][p]paletteuse=dither=sierra2_4a", "-loop", "0",
        (root / "ffmpeg.gif").string()}},
  };

  std::vector<TRow> rows;
  for (const TCase& c : cases) {
    std::printf("Running %s...\n", c.Name.c_str());
    std::fflush(stdout);
    TRow r{c.Name, Fastest(c.Command, repeat), std::nullopt, std::nullopt};
    if (r.Milliseconds) {
      // This form of file_size throws when the file does not exist, so it is asked only after a
      // successful run.
      r.Bytes = fs::file_size(root / c.Out);
      r.PSNR = MeanPSNR(root / c.Out, source);
    }
    rows.push_back(r);
  }

  // gifsicle reads GIF only: ImageMagick first makes one GIF per frame (not timed), then
  // gifsicle assembles and optimises them.
  std::printf("Running gifsicle -O3...\n");
  // With +adjoin each image goes to its own file, numbered from f00.gif; the loop below rebuilds
  // the same names.
  std::vector<std::string> prepare = with({im}, {"+adjoin", (prepared / "f%02d.gif").string()});
  std::vector<std::string> gifsicle{"gifsicle", "-O3", "--delay", "5", "--loopcount=forever"};
  TRow sicle{"gifsicle -O3 (frames made GIF by ImageMagick first)", std::nullopt, std::nullopt,
             std::nullopt};
  if (RunTimed(prepare)) {
    // No shell expands wildcards here, so every file is named in full, in frame order.
    for (int i = 0; i < SequenceFrames; ++i) {
      char name[24];  // room for any int
      std::snprintf(name, sizeof name, "f%02d.gif", i);
      gifsicle.push_back((prepared / name).string());
    }
    gifsicle.push_back("-o");
    gifsicle.push_back((root / "gifsicle.gif").string());
    sicle.Milliseconds = Fastest(gifsicle, repeat);
    if (sicle.Milliseconds) {
      sicle.Bytes = fs::file_size(root / "gifsicle.gif");
      sicle.PSNR = MeanPSNR(root / "gifsicle.gif", source);
    }
  }
  rows.push_back(sicle);
  TRow again{"gifsicle -O3 on gifenc's default file", std::nullopt, std::nullopt, std::nullopt};
  // Works on the default.gif that the first case left in root, so it must come after that loop.
  // The time is gifsicle's alone, without gifenc's share.
  again.Milliseconds = Fastest({"gifsicle", "-O3", (root / "default.gif").string(), "-o",
                                (root / "default_O3.gif").string()},
                               repeat);
  if (again.Milliseconds) {
    again.Bytes = fs::file_size(root / "default_O3.gif");
    again.PSNR = MeanPSNR(root / "default_O3.gif", source);
  }
  rows.push_back(again);

  // Refers into rows, so no row may be added from here on; the pointers that find returns depend
  // on this too.
  const TRow& reference = rows[5];  // ImageMagick's default
  std::printf("\n%d frames of %dx%d, fastest of %d runs each (wall time of the whole program)\n",
              SequenceFrames, SequenceWidth, SequenceHeight, repeat);
  std::printf("%-52s %10s %10s %11s %9s %8s %8s\n", "encoder", "total ms", "ms/frame", "bytes",
              "PSNR dB", "speed", "size");
  for (const TRow& r : rows) {
    if (!r.Milliseconds) {
      std::printf("%-52s %s\n", r.Name.c_str(), "(not run: missing or failed)");
      continue;
    }
    std::printf("%-52s %10.1f %10.2f %11ju %9.2f", r.Name.c_str(), *r.Milliseconds,
                *r.Milliseconds / SequenceFrames, *r.Bytes, r.PSNR ? *r.PSNR : 0.0);
    // If the reference took 3000 ms and this row 1000 ms, speed shows 3.0x; half the reference's
    // bytes shows 0.50x. Without a reference both columns stay blank.
    if (reference.Milliseconds && reference.Bytes) {
      std::printf(" %7.1fx %7.2fx", *reference.Milliseconds / *r.Milliseconds,
                  static_cast<double>(*r.Bytes) / static_cast<double>(*reference.Bytes));
    }
    std::printf("\n");
  }
  std::printf(
      "(speed: ImageMagick default's time / this time; size: this size / ImageMagick default's)\n");
  // Returns only rows that have a time, so the callers can read Milliseconds and Bytes after a
  // null check. When either row is missing, its summary line is left out.
  const auto find = [&](const std::string& name) -> const TRow* {
    for (const TRow& r : rows)
      if (r.Name == name && r.Milliseconds) return &r;
    return nullptr;
  };
  const TRow* ours = find("gifenc, reduction off (default)");
  const TRow* ffmpeg = find("ffmpeg palettegen + paletteuse (sierra2_4a)");
  const TRow* plain = find("ImageMagick full frames +dither");
  if (ours && ffmpeg)
    std::printf("gifenc default vs ffmpeg: %.2fx as fast (target: at least 3x), %.2fx the size\n",
                *ffmpeg->Milliseconds / *ours->Milliseconds,
                static_cast<double>(*ours->Bytes) / static_cast<double>(*ffmpeg->Bytes));
  if (ours && plain)
    std::printf("gifenc default vs ImageMagick full frames +dither: %.2fx the size\n",
                static_cast<double>(*ours->Bytes) / static_cast<double>(*plain->Bytes));
  // The error_code form does not throw, so a folder that cannot be removed does not spoil a
  // finished run.
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return 0;
}
