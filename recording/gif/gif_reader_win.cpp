#include "recording/gif/gif_reader_win.h"

#include "recording/gif/frame_conversion_win.h"
#include "recording/gif/gif_image_win.h"

namespace qv {

namespace {

// Copied out at once: the clipboard's block is not ours to keep locked while parsing.
std::vector<uint8_t> CopyGlobalBlock(HGLOBAL Block) {
  const SIZE_T Size = GlobalSize(Block);
  const void* Data = Size ? GlobalLock(Block) : nullptr;
  if (!Data) RaiseGIFError(gif_text::UnsupportedClipboardFormat);
  const auto* Bytes = static_cast<const uint8_t*>(Data);
  std::vector<uint8_t> Copy(Bytes, Bytes + Size);
  GlobalUnlock(Block);
  return Copy;
}

}  // namespace

void LoadFromClipboardFormat(TGIFImage& Image, UINT AFormat, HANDLE AData, HPALETTE /*APalette*/) {
  if (!AData) AData = GetClipboardData(AFormat);
  if (!AData) RaiseGIFError(gif_text::UnsupportedClipboardFormat);
  if (AFormat != 0 && AFormat == GIFClipboardFormat()) {
    // A global block may be larger than what was put in it; the reader stops at the trailer.
    MemoryByteStream Stream(CopyGlobalBlock(static_cast<HGLOBAL>(AData)));
    Image.LoadFromStream(Stream);
  } else if (AFormat == CF_BITMAP) {
    Image.Clear();
    AddBitmap(Image, static_cast<HBITMAP>(AData));
  } else {
    RaiseGIFError(gif_text::UnsupportedClipboardFormat);
  }
}

}  // namespace qv
