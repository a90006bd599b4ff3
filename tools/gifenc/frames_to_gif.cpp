#include "tools/gifenc/frames_to_gif.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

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
    "  --loop <count>      loop count, 0 = endless (default 0)\n"
    "  --no-loop           no loop extension: the animation plays once\n"
    "  --help              this text\n";

namespace {

fs::path PathFromUtf8(const std::string& name) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size()));
}

std::string Utf8FromPath(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

int ParseCount(const std::string& option, const std::string& value, int max) {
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
  size_t begin = end;
  while (begin > 0 && std::isdigit(static_cast<unsigned char>(stem[begin - 1]))) --begin;
  std::string digits = stem.substr(begin, end - begin + 1);
  const size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

uint32_t U16(const std::vector<uint8_t>& f, size_t at) {
  return f[at] | (f[at + 1] << 8);
}
uint32_t U32(const std::vector<uint8_t>& f, size_t at) {
  return f[at] | (f[at + 1] << 8) | (f[at + 2] << 16) | (uint32_t{f[at + 3]} << 24);
}

// A paletted frame keeps its indexes, which its file's palette may not cover. The encoder
// refuses them only when the whole image is written, and cannot say whose they were.
void CheckPixelsInColorMap(const TGIFSubImage& frame) {
  const int colors = frame.ColorMap().Count();
  if (colors == 0 || colors >= 256) return;
  const uint8_t* pixels = frame.Data();
  if (std::any_of(pixels, pixels + frame.DataSize(), [&](uint8_t p) { return p >= colors; })) {
    RaiseGIFError(gif_text::ColorNotInTable);
  }
}

}  // namespace

TOptions ParseArguments(const std::vector<std::string>& arguments) {
  TOptions options;
  std::vector<std::string> positional;
  bool loopGiven = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= arguments.size()) throw EToolError(a + " needs a value");
      return arguments[++i];
    };
    if (a == "--help" || a == "-h") {
      options.Help = true;
      return options;
    } else if (a == "--delay") {
      options.DelayMs = ParseCount(a, value(), 655350);
    } else if (a == "--reduction") {
      options.ColorReduction = ParseReduction(value(), options.UseColorQuantizationDithering);
    } else if (a == "--dither") {
      options.DitherMode = ParseDither(value());
    } else if (a == "--loop") {
      options.LoopCount = ParseCount(a, value(), 65535);
      loopGiven = true;
    } else if (a == "--no-loop") {
      options.UseLoop = false;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      throw EToolError("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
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
    if (!entry.is_regular_file(error)) continue;
    const fs::path& p = entry.path();
    if (Lower(Utf8FromPath(p.extension())) != ".bmp") continue;
    const std::string name = Utf8FromPath(p.filename());
    std::string number = LastNumber(Utf8FromPath(p.stem()));
    if (number.empty()) continue;
    frames.push_back(Frame{std::move(number), name, Utf8FromPath(p)});
  }
  std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) {
    if (a.Number.size() != b.Number.size()) return a.Number.size() < b.Number.size();
    if (a.Number != b.Number) return a.Number < b.Number;
    return a.Name < b.Name;
  });
  std::vector<std::string> paths;
  for (Frame& f : frames) paths.push_back(std::move(f.Path));
  return paths;
}

TGIFBitmap DecodeBMP(const std::vector<uint8_t>& file) {
  if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M') throw EToolError("not a BMP file");
  const uint64_t offset = U32(file, 10);
  const uint32_t headerSize = U32(file, 14);
  if (headerSize < 40 || 14 + uint64_t{headerSize} > file.size()) {
    throw EToolError("unsupported BMP header");
  }
  const auto width = static_cast<int32_t>(U32(file, 18));
  const auto rawHeight = static_cast<int32_t>(U32(file, 22));
  const uint32_t planes = U16(file, 26);
  const uint32_t bits = U16(file, 28);
  const uint32_t compression = U32(file, 30);
  const uint32_t colorsUsed = U32(file, 46);
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || planes != 1) {
    throw EToolError("invalid BMP size");
  }
  const bool topDown = rawHeight < 0;
  const int height = topDown ? -rawHeight : rawHeight;

  TPixelFormat format;
  switch (bits) {
    case 1:
      format = pf1bit;
      break;
    case 4:
      format = pf4bit;
      break;
    case 8:
      format = pf8bit;
      break;
    case 16:
      format = pf15bit;
      break;
    case 24:
      format = pf24bit;
      break;
    case 32:
      format = pf32bit;
      break;
    default:
      throw EToolError("unsupported BMP: " + std::to_string(bits) + " bits per pixel");
  }
  constexpr uint32_t biRgb = 0, biBitfields = 3;
  if (compression == biBitfields && (bits == 16 || bits == 32)) {
    const size_t at = 14 + 40;
    if (at + 12 > file.size()) throw EToolError("truncated BMP");
    const uint32_t r = U32(file, at), g = U32(file, at + 4), b = U32(file, at + 8);
    if (bits == 16 && r == 0xF800 && g == 0x07E0 && b == 0x001F) {
      format = pf16bit;
    } else if (!(bits == 16 && r == 0x7C00 && g == 0x03E0 && b == 0x001F) &&
               !(bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF)) {
      throw EToolError("unsupported BMP colour masks");
    }
  } else if (compression != biRgb) {
    throw EToolError("unsupported BMP: compressed");
  }

  // The header's claims are checked against the file before anything of their size is made:
  // a file of a hundred bytes may claim gigabytes of pixels.
  if (width > 0xFFFF || height > 0xFFFF) throw EToolError(gif_text::InvalidImageDimensions);
  const uint64_t stride = static_cast<uint64_t>(AlignedRowBytes(width, bits, 32));
  if (offset + stride * static_cast<uint64_t>(height) > file.size()) {
    throw EToolError("truncated BMP");
  }

  TGIFBitmap bitmap(width, height, format);
  if (bits <= 8) {
    const uint32_t count = colorsUsed ? colorsUsed : 1u << bits;
    const uint64_t table = 14 + uint64_t{headerSize};
    if (count > (1u << bits) || table + 4ull * count > file.size()) {
      throw EToolError("invalid BMP colour table");
    }
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* q = file.data() + table + 4 * i;
      bitmap.ColorTable.push_back(TGIFRGBQuad{q[0], q[1], q[2], 0});
    }
  }
  for (int y = 0; y < height; ++y) {
    const uint64_t row = topDown ? y : height - 1 - y;
    std::memcpy(bitmap.ScanLine(y), file.data() + offset + row * stride, stride);
  }
  return bitmap;
}

TGIFBitmap ReadBMP(const std::string& fileName) {
  std::ifstream in(PathFromUtf8(fileName), std::ios::binary);
  if (!in) throw EToolError(fileName + ": cannot be opened");
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) throw EToolError(fileName + ": cannot be read");
  try {
    return DecodeBMP(file);
  } catch (const std::exception& e) {
    throw EToolError(fileName + ": " + e.what());
  }
}

TSummary EncodeFrames(const TOptions& options) {
  const std::vector<std::string> files = NumberedFrames(options.Folder);
  if (files.empty()) throw EToolError("no numbered .bmp frames in " + options.Folder);
  TGIFImage image;
  image.SetColorReduction(options.ColorReduction);
  image.SetDitherMode(options.DitherMode);
  image.SetCompression(gcLZW);
  // Hundredths of a second, halves rounded up.
  const auto delay = static_cast<uint16_t>(std::min(65535, (options.DelayMs + 5) / 10));
  for (const std::string& file : files) {
    const TGIFBitmap bitmap = ReadBMP(file);
    TGIFSubImage* frame = nullptr;
    try {
      const int index = options.UseColorQuantizationDithering
                            ? image.Add(bitmap.View())
                            : image.Add(ConvertBitmapTo8Bit(bitmap.View()).View());
      frame = image.Images().GetImage(index);
      CheckPixelsInColorMap(*frame);
    } catch (const std::exception& e) {
      throw EToolError(file + ": " + e.what());
    }
    auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
    control->SetDelay(delay);
    frame->Extensions().Add(std::move(control));
  }
  if (options.UseLoop) {
    TGIFSubImage* first = image.Images().GetImage(0);
    auto loop = std::make_unique<TGIFAppExtNSLoop>(first);
    loop->SetLoops(static_cast<uint16_t>(options.LoopCount));
    first->Extensions().Add(std::move(loop));
  }
  image.SaveToFile(options.Output);
  std::error_code error;
  const auto bytes = fs::file_size(PathFromUtf8(options.Output), error);
  return TSummary{image.Images().Count(), image.Width(), image.Height(),
                  error ? -1 : static_cast<int64_t>(bytes)};
}

}  // namespace qv::gifenc
