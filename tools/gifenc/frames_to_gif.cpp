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

fs::path PathFromUtf8(const std::string& Name) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(Name.data()), Name.size()));
}

std::string Utf8FromPath(const fs::path& Path) {
  const std::u8string Text = Path.u8string();
  return std::string(reinterpret_cast<const char*>(Text.data()), Text.size());
}

std::string Lower(std::string Text) {
  for (char& C : Text) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Text;
}

int ParseCount(const std::string& Option, const std::string& Value, int Max) {
  if (Value.empty() || Value.size() > 9 ||
      !std::all_of(Value.begin(), Value.end(), [](char C) { return C >= '0' && C <= '9'; })) {
    throw ToolError(Option + " needs a whole number, not \"" + Value + "\"");
  }
  const int Number = std::stoi(Value);
  if (Number > Max) throw ToolError(Option + " must be at most " + std::to_string(Max));
  return Number;
}

TColorReduction ParseReduction(const std::string& Value, bool& On) {
  static const std::pair<const char*, TColorReduction> Names[] = {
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
  const std::string Name = Lower(Value);
  On = Name != "off";
  if (!On) return rmQuantize;
  for (const auto& [Text, Mode] : Names) {
    if (Name == Text) return Mode;
  }
  throw ToolError("unknown colour reduction \"" + Value + "\"");
}

TDitherMode ParseDither(const std::string& Value) {
  static const std::pair<const char*, TDitherMode> Names[] = {
      {"nearest", dmNearest}, {"floydsteinberg", dmFloydSteinberg},
      {"stucki", dmStucki},   {"sierra", dmSierra},
      {"jajuni", dmJaJuNI},   {"stevearche", dmSteveArche},
      {"burkes", dmBurkes}};
  const std::string Name = Lower(Value);
  for (const auto& [Text, Mode] : Names) {
    if (Name == Text) return Mode;
  }
  throw ToolError("unknown ditherer \"" + Value + "\"");
}

// The digits of the last number in Stem, without leading zeros; empty when there is none.
std::string LastNumber(const std::string& Stem) {
  std::size_t End = Stem.find_last_of("0123456789");
  if (End == std::string::npos) return {};
  std::size_t Begin = End;
  while (Begin > 0 && std::isdigit(static_cast<unsigned char>(Stem[Begin - 1]))) --Begin;
  std::string Digits = Stem.substr(Begin, End - Begin + 1);
  const std::size_t First = Digits.find_first_not_of('0');
  return First == std::string::npos ? "0" : Digits.substr(First);
}

std::uint32_t U16(const std::vector<std::uint8_t>& F, std::size_t At) {
  return F[At] | (F[At + 1] << 8);
}
std::uint32_t U32(const std::vector<std::uint8_t>& F, std::size_t At) {
  return F[At] | (F[At + 1] << 8) | (F[At + 2] << 16) | (std::uint32_t{F[At + 3]} << 24);
}

// A paletted frame keeps its indexes, which its file's palette may not cover. The encoder
// refuses them only when the whole image is written, and cannot say whose they were.
void CheckPixelsInColorMap(const TGIFSubImage& Frame) {
  const int Colors = Frame.ColorMap().Count();
  if (Colors == 0 || Colors >= 256) return;
  const std::uint8_t* Pixels = Frame.Data();
  if (std::any_of(Pixels, Pixels + Frame.DataSize(), [&](std::uint8_t P) { return P >= Colors; })) {
    RaiseGIFError(gif_text::ColorNotInTable);
  }
}

}  // namespace

TOptions ParseArguments(const std::vector<std::string>& Arguments) {
  TOptions Options;
  std::vector<std::string> Positional;
  bool LoopGiven = false;
  for (std::size_t i = 0; i < Arguments.size(); ++i) {
    const std::string& A = Arguments[i];
    const auto Value = [&]() -> const std::string& {
      if (i + 1 >= Arguments.size()) throw ToolError(A + " needs a value");
      return Arguments[++i];
    };
    if (A == "--help" || A == "-h") {
      Options.Help = true;
      return Options;
    } else if (A == "--delay") {
      Options.DelayMs = ParseCount(A, Value(), 655350);
    } else if (A == "--reduction") {
      Options.ColorReduction = ParseReduction(Value(), Options.UseColorQuantizationDithering);
    } else if (A == "--dither") {
      Options.DitherMode = ParseDither(Value());
    } else if (A == "--loop") {
      Options.LoopCount = ParseCount(A, Value(), 65535);
      LoopGiven = true;
    } else if (A == "--no-loop") {
      Options.UseLoop = false;
    } else if (A.size() > 1 && A[0] == '-' && A != "-") {
      throw ToolError("unknown option " + A);
    } else {
      Positional.push_back(A);
    }
  }
  if (LoopGiven && !Options.UseLoop) throw ToolError("--loop and --no-loop exclude each other");
  if (Positional.size() != 2) throw ToolError("expected a frames folder and an output file");
  Options.Folder = Positional[0];
  Options.Output = Positional[1];
  return Options;
}

std::vector<std::string> NumberedFrames(const std::string& Folder) {
  std::error_code Error;
  fs::directory_iterator It(PathFromUtf8(Folder), Error);
  if (Error) throw ToolError("cannot open the folder " + Folder + ": " + Error.message());
  struct Frame {
    std::string Number, Name, Path;
  };
  std::vector<Frame> Frames;
  for (const fs::directory_entry& Entry : It) {
    if (!Entry.is_regular_file(Error)) continue;
    const fs::path& P = Entry.path();
    if (Lower(Utf8FromPath(P.extension())) != ".bmp") continue;
    const std::string Name = Utf8FromPath(P.filename());
    std::string Number = LastNumber(Utf8FromPath(P.stem()));
    if (Number.empty()) continue;
    Frames.push_back(Frame{std::move(Number), Name, Utf8FromPath(P)});
  }
  std::sort(Frames.begin(), Frames.end(), [](const Frame& A, const Frame& B) {
    if (A.Number.size() != B.Number.size()) return A.Number.size() < B.Number.size();
    if (A.Number != B.Number) return A.Number < B.Number;
    return A.Name < B.Name;
  });
  std::vector<std::string> Paths;
  for (Frame& F : Frames) Paths.push_back(std::move(F.Path));
  return Paths;
}

TGIFBitmap DecodeBMP(const std::vector<std::uint8_t>& File) {
  if (File.size() < 14 + 40 || File[0] != 'B' || File[1] != 'M') throw ToolError("not a BMP file");
  const std::uint64_t Offset = U32(File, 10);
  const std::uint32_t HeaderSize = U32(File, 14);
  if (HeaderSize < 40 || 14 + std::uint64_t{HeaderSize} > File.size()) {
    throw ToolError("unsupported BMP header");
  }
  const auto Width = static_cast<std::int32_t>(U32(File, 18));
  const auto RawHeight = static_cast<std::int32_t>(U32(File, 22));
  const std::uint32_t Planes = U16(File, 26);
  const std::uint32_t Bits = U16(File, 28);
  const std::uint32_t Compression = U32(File, 30);
  const std::uint32_t ColorsUsed = U32(File, 46);
  if (Width <= 0 || RawHeight == 0 || RawHeight == INT32_MIN || Planes != 1) {
    throw ToolError("invalid BMP size");
  }
  const bool TopDown = RawHeight < 0;
  const int Height = TopDown ? -RawHeight : RawHeight;

  TPixelFormat Format;
  switch (Bits) {
    case 1:
      Format = pf1bit;
      break;
    case 4:
      Format = pf4bit;
      break;
    case 8:
      Format = pf8bit;
      break;
    case 16:
      Format = pf15bit;
      break;
    case 24:
      Format = pf24bit;
      break;
    case 32:
      Format = pf32bit;
      break;
    default:
      throw ToolError("unsupported BMP: " + std::to_string(Bits) + " bits per pixel");
  }
  constexpr std::uint32_t BI_RGB = 0, BI_BITFIELDS = 3;
  if (Compression == BI_BITFIELDS && (Bits == 16 || Bits == 32)) {
    const std::size_t At = 14 + 40;
    if (At + 12 > File.size()) throw ToolError("truncated BMP");
    const std::uint32_t R = U32(File, At), G = U32(File, At + 4), B = U32(File, At + 8);
    if (Bits == 16 && R == 0xF800 && G == 0x07E0 && B == 0x001F) {
      Format = pf16bit;
    } else if (!(Bits == 16 && R == 0x7C00 && G == 0x03E0 && B == 0x001F) &&
               !(Bits == 32 && R == 0xFF0000 && G == 0xFF00 && B == 0xFF)) {
      throw ToolError("unsupported BMP colour masks");
    }
  } else if (Compression != BI_RGB) {
    throw ToolError("unsupported BMP: compressed");
  }

  // The header's claims are checked against the file before anything of their size is made:
  // a file of a hundred bytes may claim gigabytes of pixels.
  if (Width > 0xFFFF || Height > 0xFFFF) throw ToolError(gif_text::InvalidImageDimensions);
  const std::uint64_t Stride = static_cast<std::uint64_t>(AlignedRowBytes(Width, Bits, 32));
  if (Offset + Stride * static_cast<std::uint64_t>(Height) > File.size()) {
    throw ToolError("truncated BMP");
  }

  TGIFBitmap Bitmap(Width, Height, Format);
  if (Bits <= 8) {
    const std::uint32_t Count = ColorsUsed ? ColorsUsed : 1u << Bits;
    const std::uint64_t Table = 14 + std::uint64_t{HeaderSize};
    if (Count > (1u << Bits) || Table + 4ull * Count > File.size()) {
      throw ToolError("invalid BMP colour table");
    }
    for (std::uint32_t i = 0; i < Count; ++i) {
      const std::uint8_t* Q = File.data() + Table + 4 * i;
      Bitmap.ColorTable.push_back(TGIFRGBQuad{Q[0], Q[1], Q[2], 0});
    }
  }
  for (int Y = 0; Y < Height; ++Y) {
    const std::uint64_t Row = TopDown ? Y : Height - 1 - Y;
    std::memcpy(Bitmap.ScanLine(Y), File.data() + Offset + Row * Stride, Stride);
  }
  return Bitmap;
}

TGIFBitmap ReadBMP(const std::string& FileName) {
  std::ifstream In(PathFromUtf8(FileName), std::ios::binary);
  if (!In) throw ToolError(FileName + ": cannot be opened");
  const std::vector<std::uint8_t> File((std::istreambuf_iterator<char>(In)),
                                       std::istreambuf_iterator<char>());
  if (In.bad()) throw ToolError(FileName + ": cannot be read");
  try {
    return DecodeBMP(File);
  } catch (const std::exception& E) {
    throw ToolError(FileName + ": " + E.what());
  }
}

TSummary EncodeFrames(const TOptions& Options) {
  const std::vector<std::string> Files = NumberedFrames(Options.Folder);
  if (Files.empty()) throw ToolError("no numbered .bmp frames in " + Options.Folder);
  TGIFImage Image;
  Image.SetColorReduction(Options.ColorReduction);
  Image.SetDitherMode(Options.DitherMode);
  Image.SetCompression(gcLZW);
  // Hundredths of a second, halves rounded up.
  const auto Delay = static_cast<std::uint16_t>(std::min(65535, (Options.DelayMs + 5) / 10));
  for (const std::string& File : Files) {
    const TGIFBitmap Bitmap = ReadBMP(File);
    TGIFSubImage* Frame = nullptr;
    try {
      const int Index = Options.UseColorQuantizationDithering
                            ? Image.Add(Bitmap.View())
                            : Image.Add(ConvertBitmapTo8Bit(Bitmap.View()).View());
      Frame = Image.Images().GetImage(Index);
      CheckPixelsInColorMap(*Frame);
    } catch (const std::exception& E) {
      throw ToolError(File + ": " + E.what());
    }
    auto Control = std::make_unique<TGIFGraphicControlExtension>(Frame);
    Control->SetDelay(Delay);
    Frame->Extensions().Add(std::move(Control));
  }
  if (Options.UseLoop) {
    TGIFSubImage* First = Image.Images().GetImage(0);
    auto Loop = std::make_unique<TGIFAppExtNSLoop>(First);
    Loop->SetLoops(static_cast<std::uint16_t>(Options.LoopCount));
    First->Extensions().Add(std::move(Loop));
  }
  Image.SaveToFile(Options.Output);
  std::error_code Error;
  const auto Bytes = fs::file_size(PathFromUtf8(Options.Output), Error);
  return TSummary{Image.Images().Count(), Image.Width(), Image.Height(),
                  Error ? -1 : static_cast<std::int64_t>(Bytes)};
}

}  // namespace qv::gifenc
