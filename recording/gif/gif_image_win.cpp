#include "recording/gif/gif_image_win.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "recording/gif/color_reduction_win.h"

namespace qv {

namespace {

std::atomic<UINT> RegisteredFormat{0};

std::string Convert(std::string_view Text, UINT From, UINT To) {
  if (Text.empty()) return {};
  const int Size = static_cast<int>(Text.size());
  const int Wide = MultiByteToWideChar(From, 0, Text.data(), Size, nullptr, 0);
  std::wstring W(Wide, L'\0');
  MultiByteToWideChar(From, 0, Text.data(), Size, W.data(), Wide);
  const int Narrow = WideCharToMultiByte(To, 0, W.data(), Wide, nullptr, 0, nullptr, nullptr);
  std::string Out(Narrow, '\0');
  WideCharToMultiByte(To, 0, W.data(), Wide, Out.data(), Narrow, nullptr, nullptr);
  return Out;
}

std::string Utf8ToAnsi(std::string_view Text) {
  return Convert(Text, CP_UTF8, CP_ACP);
}
std::string AnsiToUtf8(std::string_view Text) {
  return Convert(Text, CP_ACP, CP_UTF8);
}

struct GlobalMemoryDeleter {
  void operator()(HGLOBAL Memory) const { GlobalFree(Memory); }
};

}  // namespace

void GIFImageModuleStart() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    RegisteredFormat = RegisterClipboardFormatW(L"GIF Image");
    if (HDC Screen = GetDC(nullptr)) {
      DisplayIsPaletted = GetDeviceCaps(Screen, BITSPIXEL) * GetDeviceCaps(Screen, PLANES) < 9;
      ReleaseDC(nullptr, Screen);
    }
    SetGIFTextConverters(&Utf8ToAnsi, &AnsiToUtf8);
    SetHalftonePaletteProvider(&ScreenHalftoneColors);
  });
}

UINT GIFClipboardFormat() {
  return RegisteredFormat;
}

void PutGIFDataOnClipboard(TGIFImage& Image) {
  if (Image.Empty()) return;
  MemoryByteStream Stream;
  Image.SaveToStream(Stream);
  const std::vector<std::uint8_t>& Bytes = Stream.Bytes();
  std::unique_ptr<void, GlobalMemoryDeleter> Memory(GlobalAlloc(GMEM_MOVEABLE, Bytes.size()));
  if (!Memory) RaiseGIFError(gif_text::FailedToStoreOnClipboard);
  void* Data = GlobalLock(Memory.get());
  if (!Data) RaiseGIFError(gif_text::FailedToStoreOnClipboard);
  std::memcpy(Data, Bytes.data(), Bytes.size());
  GlobalUnlock(Memory.get());
  if (!RegisteredFormat || !SetClipboardData(RegisteredFormat, Memory.get())) {
    RaiseGIFError(gif_text::FailedToStoreOnClipboard);
  }
  (void)Memory.release();  // the clipboard owns it now
}

}  // namespace qv
