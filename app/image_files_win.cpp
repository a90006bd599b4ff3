#include "app/image_files_win.h"

#include <span>

#include "app/image_encoding_win.h"
#include "platform/graphics/gdi_objects_win.h"
#include "platform/os/sys_error_win.h"

namespace qv {

void CaptureWindow(HWND window, TDibSection& bitmap) {
  RECT r{};
  // Checked first: GetWindowDC(null) would be the whole screen.
  if (!window || !GetWindowRect(window, &r)) throw EOSError(GetLastError());
  TDibSection pixels(r.right - r.left, r.bottom - r.top);
  if (!pixels.Empty()) {
    TWholeWindowDC source(window);
    if (!source) throw EOSError(GetLastError());
    TMemoryDC memory(source.Get());
    TSelectObject select(memory.Get(), pixels.Handle());
    if (!BitBlt(memory.Get(), 0, 0, pixels.Width(), pixels.Height(), source.Get(), 0, 0, SRCCOPY))
      throw EOSError(GetLastError());
    GdiFlush();
    // GDI leaves the alpha bytes at 0; a window's pixels are opaque.
    const TPixelView& v = pixels.View();
    for (int y = 0; y < v.Height; ++y)
      for (uint32_t& p : std::span(v.Row(y), static_cast<size_t>(v.Width))) p |= 0xFF000000u;
  }
  bitmap = std::move(pixels);
}

std::string MakeImageFileName(const TDibSection& bitmap, int saveIndex, const std::string& folder,
                              const std::string& separator, const std::string& name) {
  return MakeImageFileName(bitmap.Handle(), nullptr, saveIndex, folder, separator, name);
}

}  // namespace qv
