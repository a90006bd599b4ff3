#include "recording/gif/gif_reader_win.h"

#include <stdexcept>

#include "platform/text/wide_win.h"
#include "recording/gif/frame_conversion_win.h"
#include "recording/gif/gif_image_win.h"

namespace qv {

namespace {

// Copied out at once: the clipboard's block is not ours to keep locked while parsing.
std::vector<uint8_t> CopyGlobalBlock(HGLOBAL block) {
  const SIZE_T size = GlobalSize(block);
  const void* data = size ? GlobalLock(block) : nullptr;
  if (!data) RaiseGIFError(gif_text::UnsupportedClipboardFormat);
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::vector<uint8_t> copy(bytes, bytes + size);
  GlobalUnlock(block);
  return copy;
}

}  // namespace

void LoadFromClipboardFormat(TGIFImage& image, UINT aFormat, HANDLE aData, HPALETTE /*APalette*/) {
  if (!aData) aData = GetClipboardData(aFormat);
  if (!aData) RaiseGIFError(gif_text::UnsupportedClipboardFormat);
  if (aFormat != 0 && aFormat == GIFClipboardFormat()) {
    // A global block may be larger than what was put in it; the reader stops at the trailer.
    TMemoryByteStream stream(CopyGlobalBlock(static_cast<HGLOBAL>(aData)));
    image.LoadFromStream(stream);
  } else if (aFormat == CF_BITMAP) {
    image.Clear();
    AddBitmap(image, static_cast<HBITMAP>(aData));
  } else {
    RaiseGIFError(gif_text::UnsupportedClipboardFormat);
  }
}

void LoadFromResourceName(TGIFImage& image, HINSTANCE instance, const std::wstring& resName) {
  HRSRC resource = FindResourceW(instance, resName.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL loaded = resource ? LoadResource(instance, resource) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) throw std::runtime_error("Resource " + FromWide(resName) + " not found");
  const auto* bytes = static_cast<const uint8_t*>(data);
  TMemoryByteStream stream(std::vector<uint8_t>(bytes, bytes + SizeofResource(instance, resource)));
  image.LoadFromStream(stream);
}

}  // namespace qv
