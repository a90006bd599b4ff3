#include "recording/gif/gif_image_win.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "recording/gif/color_reduction_win.h"
#include "recording/gif/gif_painter_win.h"

namespace qv {

namespace {

std::atomic<UINT> RegisteredFormat{0};

std::string Convert(std::string_view text, UINT from, UINT to) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(from, 0, text.data(), size, nullptr, 0);
  std::wstring w(wide, L'\0');
  MultiByteToWideChar(from, 0, text.data(), size, w.data(), wide);
  const int narrow = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(narrow, '\0');
  WideCharToMultiByte(to, 0, w.data(), wide, out.data(), narrow, nullptr, nullptr);
  return out;
}

std::string Utf8ToAnsi(std::string_view text) {
  return Convert(text, CP_UTF8, CP_ACP);
}
std::string AnsiToUtf8(std::string_view text) {
  return Convert(text, CP_ACP, CP_UTF8);
}

struct GlobalMemoryDeleter {
  void operator()(HGLOBAL memory) const { GlobalFree(memory); }
};

}  // namespace

void GIFImageModuleStart() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisteredFormat = RegisterClipboardFormatW(L"GIF Image");
    if (HDC screen = GetDC(nullptr)) {
      DisplayIsPaletted = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES) < 9;
      ReleaseDC(nullptr, screen);
    }
    SetGIFTextConverters(&Utf8ToAnsi, &AnsiToUtf8);
    SetHalftonePaletteProvider(&ScreenHalftoneColors);
    TGIFPainter::SetMessagePump(&ProcessPainterMessages);
  });
}

UINT GIFClipboardFormat() {
  return RegisteredFormat;
}

void PutGIFDataOnClipboard(TGIFImage& image) {
  if (image.Empty()) return;
  TMemoryByteStream stream;
  image.SaveToStream(stream);
  const std::vector<uint8_t>& bytes = stream.Bytes();
  std::unique_ptr<void, GlobalMemoryDeleter> memory(GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
  if (!memory) RaiseGIFError(gif_text::FailedToStoreOnClipboard);
  void* data = GlobalLock(memory.get());
  if (!data) RaiseGIFError(gif_text::FailedToStoreOnClipboard);
  std::memcpy(data, bytes.data(), bytes.size());
  GlobalUnlock(memory.get());
  if (!RegisteredFormat || !SetClipboardData(RegisteredFormat, memory.get())) {
    RaiseGIFError(gif_text::FailedToStoreOnClipboard);
  }
  (void)memory.release();  // the clipboard owns it now
}

}  // namespace qv
