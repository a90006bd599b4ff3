/*
 * Turns a folder of numbered bitmaps into one animated GIF. ParseArguments fills the options;
 * EncodeFrames then lists the files in number order, checks and converts each one and adds it to a
 * TPipeline. The pipeline links the optimizer, the encoder and two disk tasks, which share the
 * frame list and a private temporary folder. Their failures are stored under a lock and thrown
 * again from Encode. All frames must be added before Encode, and Save comes after it.
 */
#include "tools/gifenc/frames_to_gif.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <memory>
#include <mutex>
#include <random>

#include "platform/threading/dispatcher.h"
#include "recording/engine/error_manager.h"
#include "recording/engine/frame_list.h"
#include "recording/engine/frame_tasks.h"
#include "recording/engine/gif_frame_encoder.h"
#include "recording/engine/optimizer.h"
#include "recording/gif/bitmap_pixel_format.h"
#include "recording/gif/gif_image.h"

namespace qv::gifenc {

namespace fs = std::filesystem;

const char* const Usage =
    "usage: gifenc [options] <frames-folder> <output.gif>\n"
    "  Encodes the folder's numbered .bmp frames, in the order of their numbers.\n"
    "  --delay <ms>        delay of every frame in milliseconds (default 50)\n"
    "  --reduction <name>  off (default: the 8-bit conversion the recorder uses while colour\n"
    "                      reduction is off), none, windows20, windows256, windowsgray,\n"
    "                      monochrome, grayscale, netscape, quantize, quantizewindows, palette\n"
    "  --dither <name>     nearest (default), floydsteinberg, stucki, sierra, jajuni,\n"
    "                      stevearche, burkes (with a reduction other than off)\n"
    "  --optimizer <mode>  vfr (default: identical frames merged, their delays summed) or cfr\n"
    "                      (every frame kept)\n"
    "  --loop <count>      loop count, 0 = endless (default 0)\n"
    "  --no-loop           no loop extension: the animation plays once\n"
    "  --help              this text\n";

namespace {

// Going through char8_t makes the path read the bytes as UTF-8; a plain std::string would be taken
// in the platform's narrow encoding.
fs::path PathFromUtf8(const std::string& name) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size()));
}

std::string Utf8FromPath(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

int ParseCount(const std::string& option, const std::string& value, int max) {
  // Nine digits at most keep stoi within int, as 999999999 is below 2147483647. The digit test
  // also refuses signs and spaces, so "-1" fails here.
  if (value.empty() || value.size() > 9 ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw EToolError(option + " needs a whole number, not \"" + value + "\"");
  }
  const int number = std::stoi(value);
  if (number > max) throw EToolError(option + " must be at most " + std::to_string(max));
  return number;
}

TColorReduction ParseReduction(const std::string& value, bool& on) {
  static const std::pair<const char*, TColorReduction> names[] = {
      {"none", rmNone},
      {"windows20", rmWindows20},
      {"windows256", rmWindows256},
      {"windowsgray", rmWindowsGray},
      {"monochrome", rmMonochrome},
      {"grayscale", rmGrayScale},
      {"netscape", rmNetscape},
      {"quantize", rmQuantize},
      {"quantizewindows", rmQuantizeWindows},
      {"palette", rmPalette}};
  const std::string name = Lower(value);
  on = name != "off";
  // With "off" the caller goes by the flag; the mode returned is the same as the default in
  // TOptions.
  if (!on) return rmQuantize;
  for (const auto& [Text, Mode] : names) {
    if (name == Text) return Mode;
  }
  throw EToolError("unknown colour reduction \"" + value + "\"");
}

TDitherMode ParseDither(const std::string& value) {
  static const std::pair<const char*, TDitherMode> names[] = {
      {"nearest", dmNearest}, {"floydsteinberg", dmFloydSteinberg},
      {"stucki", dmStucki},   {"sierra", dmSierra},
      {"jajuni", dmJaJuNI},   {"stevearche", dmSteveArche},
      {"burkes", dmBurkes}};
  const std::string name = Lower(value);
  for (const auto& [Text, Mode] : names) {
    if (name == Text) return Mode;
  }
  throw EToolError("unknown ditherer \"" + value + "\"");
}

// The digits of the last number in Stem, without leading zeros; empty when there is none.
std::string LastNumber(const std::string& stem) {
  size_t end = stem.find_last_of("0123456789");
  if (end == std::string::npos) return {};
  // For "take2_0012b" end is on the last 2 and begin walks back to the first 0, giving "0012" and
  // then "12".
  size_t begin = end;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(stem[begin - 1]))) --begin;
  std::string digits = stem.substr(begin, end - begin + 1);
  const size_t first = digits.find_first_not_of('0');
  // A number of zeros only keeps one "0", so that "frame000" is not mistaken for a name without a
  // number.
  return first == std::string::npos ? "0" : digits.substr(first);
}

}  // namespace

TOptions ParseArguments(const std::vector<std::string>& arguments) {
  TOptions options;
  std::vector<std::string> positional;
  bool loopGiven = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Takes the argument after the option and moves i onto it, so the loop does not read it again
    // as an option. The next argument is taken whatever it looks like, even with a leading dash.
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= arguments.size()) throw EToolError(a + " needs a value");
      return arguments[++i];
    };
    if (a == "--help" || a == "-h") {
      options.Help = true;
      // Returns before the checks below, so Folder and Output may be empty; the caller must test
      // Help first.
      return options;
    } else if (a == "--delay") {
      // 655350 ms is 65535 hundredths of a second, the largest delay that fits GIF's 16-bit field.
      options.DelayMs = ParseCount(a, value(), 655350);
    } else if (a == "--reduction") {
      options.ColorReduction = ParseReduction(value(), options.UseColorQuantizationDithering);
    } else if (a == "--dither") {
      options.DitherMode = ParseDither(value());
    } else if (a == "--optimizer") {
      const std::string mode = Lower(value());
      if (mode == "vfr") {
        options.OptimizerMode = omVFR;
      } else if (mode == "cfr") {
        options.OptimizerMode = omCFR;
      } else {
        // value() has already moved i, so arguments[i] is the mode as typed, not in lower case.
        throw EToolError("unknown optimizer mode \"" + arguments[i] + "\"");
      }
    } else if (a == "--loop") {
      // The limit keeps the later cast to uint16_t in TPipeline from losing bits.
      options.LoopCount = ParseCount(a, value(), 65535);
      loopGiven = true;
    } else if (a == "--no-loop") {
      options.UseLoop = false;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      throw EToolError("unknown option " + a);
    } else {
      // A lone "-" and an empty argument also count as positional.
      positional.push_back(a);
    }
  }
  // Checked after the loop, so the order of the two options does not matter.
  if (loopGiven && !options.UseLoop) throw EToolError("--loop and --no-loop exclude each other");
  if (positional.size() != 2) throw EToolError("expected a frames folder and an output file");
  options.Folder = positional[0];
  options.Output = positional[1];
  return options;
}

std::vector<std::string> NumberedFrames(const std::string& folder) {
  std::error_code error;
  fs::directory_iterator it(PathFromUtf8(folder), error);
  if (error) throw EToolError("cannot open the folder " + folder + ": " + error.message());
  struct Frame {
    std::string Number, Name, Path;
  };
  std::vector<Frame> frames;
  for (const fs::directory_entry& entry : it) {
    // With the error_code form, an entry whose type cannot be read is skipped instead of ending
    // the run.
    if (!entry.is_regular_file(error)) continue;
    const fs::path& p = entry.path();
    if (Lower(Utf8FromPath(p.extension())) != ".bmp") continue;
    const std::string name = Utf8FromPath(p.filename());
    std::string number = LastNumber(Utf8FromPath(p.stem()));
    if (number.empty()) continue;
    frames.push_back(Frame{std::move(number), name, Utf8FromPath(p)});
  }
  // The numbers have no leading zeros, so the shorter one is the smaller: "9" comes before "10",
  // and numbers of any length compare without overflow. Equal numbers, as in "a1.bmp" and
  // "a01.bmp", fall back to the name, which keeps the order independent of the directory listing.
  std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) {
    if (a.Number.size() != b.Number.size()) return a.Number.size() < b.Number.size();
    if (a.Number != b.Number) return a.Number < b.Number;
    return a.Name < b.Name;
  });
  std::vector<std::string> paths;
  for (Frame& f : frames) paths.push_back(std::move(f.Path));
  return paths;
}

namespace {

// A frame as the recorder holds it: 8 bits with the file's palette, 5-5-5, 24 or 32 bits.
std::unique_ptr<TFrameBitmap> ToFrameBitmap(const TGIFBitmap& bitmap) {
  const TPixelFormat format = bitmap.PixelFormat();
  const bool indexed = format == pf1bit || format == pf4bit || format == pf8bit;
  // Indexed formats of 1, 4 and 8 bits all become 8 bits; a format not named here becomes 24.
  const int bits = indexed ? 8 : format == pf15bit ? 16 : format == pf32bit ? 32 : 24;
  auto frame = std::make_unique<TFrameBitmap>(bitmap.Width(), bitmap.Height(), bits);
  // These formats have the same pixel layout on both sides, so whole rows are copied.
  if (format == pf8bit || format == pf15bit || format == pf24bit || format == pf32bit) {
    for (int y = 0; y < bitmap.Height(); ++y)
      std::memcpy(frame->ScanLine(y), bitmap.ScanLine(y), frame->View().RowBytes());
  } else if (indexed) {
    const int perByte = format == pf1bit ? 8 : 2;
    const int shift = format == pf1bit ? 1 : 4;
    for (int y = 0; y < bitmap.Height(); ++y) {
      const uint8_t* in = bitmap.ScanLine(y);
      uint8_t* out = frame->ScanLine(y);
      for (int x = 0; x < bitmap.Width(); ++x) {
        const int slot = x % perByte;
        // Unpacks from the high bits down. In a 4-bit row, x = 3 gives slot 1 of byte 1, a shift
        // of 8 - 4 * 2 = 0 and the mask 15, which is the low half of that byte.
        out[x] = static_cast<uint8_t>((in[x / perByte] >> (8 - shift * (slot + 1))) &
                                      ((1 << shift) - 1));
      }
    }
  } else {
    TGIFRowReader rows(bitmap.View());
    for (int y = 0; y < bitmap.Height(); ++y) {
      const uint32_t* in = rows.Row(y);
      uint8_t* out = frame->ScanLine(y);
      // Each pixel from the row reader takes four bytes; the first three are kept and the fourth
      // is dropped.
      for (int x = 0; x < bitmap.Width(); ++x) std::memcpy(out + 3 * x, in + x, 3);
    }
  }
  if (indexed) {
    // Slots beyond the file's colour table stay black.
    frame->Palette.fill(0);
    for (size_t i = 0; i < bitmap.ColorTable.size() && i < 256; ++i) {
      const TGIFRGBQuad& q = bitmap.ColorTable[i];
      // Packed with red highest: red 255, green 128, blue 0 becomes 0xFF8000.
      frame->Palette[i] = uint32_t{q.Red} << 16 | uint32_t{q.Green} << 8 | q.Blue;
    }
  }
  return frame;
}

// Raises an error for a pixel whose index lies outside the file's colour table. Without this check
// ToFrameBitmap would turn such a pixel black unnoticed, because it fills the unused palette slots
// with zero.
void CheckIndexesInColorTable(const TGIFBitmap& bitmap) {
  const TPixelFormat format = bitmap.PixelFormat();
  if (format != pf1bit && format != pf4bit && format != pf8bit) return;
  const size_t colors = bitmap.ColorTable.size();
  const int bits = bitmap.BitsPerPixel();
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const int bit = x * bits;
      // For 1 bit per pixel and x = 10, this reads byte 1 with a shift of 8 - 1 - 2 = 5 and the
      // mask 1. At 8 bits the shift is 0 and the mask 255.
      const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      if (index >= colors) RaiseGIFError(gif_text::ColorNotInTable);
    }
  }
}

// A frames folder of the run's own, gone with it.
class TFramesFolder {
 public:
  TFramesFolder() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      FPath = fs::temp_directory_path() / ("gifenc-frames-" + std::to_string(random()));
      // create_directory returns false for a directory that already exists, so only one made here
      // is accepted. That matters because the destructor deletes the folder with everything in it.
      if (fs::create_directory(FPath)) return;
    }
    throw EToolError("cannot make a frames folder in " + Utf8FromPath(fs::temp_directory_path()));
  }
  ~TFramesFolder() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(FPath, ignored);
  }
  std::string Path() const { return Utf8FromPath(FPath); }

 private:
  fs::path FPath;
};

// The recorder's side of the path: the frame records, the two frame tasks and the first
// failure any stage reports.
class TPipeline {
 public:
  explicit TPipeline(const TOptions& options)
      : FEncoder(nullptr, MainThread()), FOptimizer(nullptr, MainThread()) {
    FErrors.OnException = [this](TObject*, const std::exception& e) {
      // Reports can come from the tasks' threads, hence the lock. Only the first message is kept.
      std::lock_guard lock(FErrorLock);
      if (FError.empty()) FError = e.what();
    };
    // The encoder waits for the signal that Encode sends, so it does not start while frames are
    // still being added.
    FEncoder.SetEncoderStartTime(estSignal);
    FEncoder.UseColorQuantizationDithering = options.UseColorQuantizationDithering;
    FEncoder.GIFColorReduction = options.ColorReduction;
    FEncoder.GIFDitherMode = options.DitherMode;
    FEncoder.UseLoop = options.UseLoop;
    FEncoder.LoopCount = static_cast<uint16_t>(options.LoopCount);
    FOptimizer.SetOptimizerMode(options.OptimizerMode);
    FOptimizer.FrameAccessKind = akFromDisk;
    FOptimizer.SetEncoder(&FEncoder);
    FOptimizer.SetErrorManager(&FErrors);
    FOptimizer.SetTaskList(&FFrames);
    FDisk.FolderPath = FFolder.Path();
    FDisk.OnErrorProc = [this](const std::string& m) { FErrors.Broadcast(EToolError(m)); };
    FRemove.OnErrorProc = FDisk.OnErrorProc;
    // The tasks start last, once their folder and error handlers are set.
    FDisk.Start();
    FRemove.Start();
  }
  ~TPipeline() {
    // The optimizer and the encoder stop first, since the frames' handlers pass work on to the two
    // disk tasks. Those are then ended and waited for, and the frames are freed only when no task
    // can still hold one.
    FOptimizer.Stop(true);
    FEncoder.AbortEncoder();
    FEncoder.WaitForWorkingThread(InfiniteTimeout);
    FEncoder.ClearTaskList();
    FDisk.TerminateProcess();
    FDisk.WaitFor(InfiniteTimeout);
    FRemove.TerminateProcess();
    FRemove.WaitFor(InfiniteTimeout);
    FreeFrames(FFrames);
  }

  void Add(std::unique_ptr<TFrameBitmap> bitmap, double delay) {
    auto frame = std::make_unique<TFrameStream>(fstDisk);
    frame->FrameDelay = delay;
    frame->FrameBitmap = std::move(bitmap);
    frame->DiskWriter = FDisk.WriterState();
    frame->OnSendToDisk = [this](PFrameStream f) { FDisk.AddTask(f); };
    frame->OnDropped = [this](PFrameStream f) { FRemove.AddTask(f); };
    frame->OnEncoded = [this](PFrameStream f) { FRemove.AddTask(f); };
    // The handlers and the disk writer are set before this, as the frame is open to the optimizer
    // once it is in the list. The list takes a raw pointer, and the destructor frees it through
    // FreeFrames.
    FFrames.Add(frame.release());
  }

  // As a recording ends: the optimizer hands on the last frame, the files are written,
  // then the encoder starts on its signal and finalises itself.
  TGIFImage& Encode() {
    FOptimizer.SendFinalizerSignal(true);
    FDisk.TerminateProcess();
    FDisk.WaitFor(InfiniteTimeout);
    // The disk task has ended by now, so a failed write is already recorded and stops the run
    // before encoding begins.
    ThrowFirstError();
    if (!FEncoder.SendStarterSignal()) throw EToolError("the encoder cannot start");
    FEncoder.WaitForWorkingThread(InfiniteTimeout);
    ThrowFirstError();
    // The image belongs to FEncoder, so the reference is good only while this pipeline lives.
    return FEncoder.GIFObj();
  }
  void Save(const std::string& fileName) { FEncoder.SaveToDisk(fileName, false); }
  int Dropped() const { return FOptimizer.DroppedFramesCount(); }

 private:
  void ThrowFirstError() {
    std::lock_guard lock(FErrorLock);
    if (!FError.empty()) throw EToolError(FError);
  }

  // Declared first and so destroyed last, after the tasks that use the files in it.
  TFramesFolder FFolder;
  TErrorManager FErrors;
  std::mutex FErrorLock;
  std::string FError;
  TFrameList FFrames;
  TThreadFramesToDisk FDisk;
  TThreadFrameRemoveTask FRemove;
  TGIFEncoder FEncoder;  // outlives the optimizer, which unregisters from it
  TOptimizer FOptimizer;
};

}  // namespace

// Throws when no frame is found or none is encoded. The image is a reference into pipeline, so the
// summary is built before that goes out of scope.
TSummary EncodeFrames(const TOptions& options) {
  const std::vector<std::string> files = NumberedFrames(options.Folder);
  if (files.empty()) throw EToolError("no numbered .bmp frames in " + options.Folder);
  TPipeline pipeline(options);
  for (const std::string& file : files) {
    const TGIFBitmap bitmap = ReadBMP(file);
    try {
      CheckIndexesInColorTable(bitmap);
    } catch (const std::exception& e) {
      // The index check does not know the file, so its name is added here.
      throw EToolError(file + ": " + e.what());
    }
    pipeline.Add(ToFrameBitmap(bitmap), options.DelayMs);
  }
  TGIFImage& image = pipeline.Encode();
  if (image.Images().Count() == 0) throw EToolError("no frame could be encoded");
  pipeline.Save(options.Output);
  std::error_code error;
  const auto bytes = fs::file_size(PathFromUtf8(options.Output), error);
  return TSummary{image.Images().Count(), image.Width(), image.Height(),
                  error ? -1 : static_cast<int64_t>(bytes), pipeline.Dropped()};
}

}  // namespace qv::gifenc
