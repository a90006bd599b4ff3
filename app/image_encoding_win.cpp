#include "app/image_encoding_win.h"

#include <shlwapi.h>
#include <wrl/client.h>

#include <algorithm>

#include "app/file_names_win.h"
#include "app/image_files_win.h"
#include "app/settings_store.h"
#include "platform/os/memory_stream_win.h"
#include "platform/os/sys_error_win.h"
#include "platform/text/ascii.h"
#include "platform/text/wide_win.h"

namespace qv {

using Microsoft::WRL::ComPtr;

namespace {

void GdiCheck(Gdiplus::Status status) {
  if (status != Gdiplus::Ok) throw GdiPlusFailure(status);
}

// The GIF encoder gets an 8-bit halftone copy of a bitmap with more colours. That
// is what it makes of such a bitmap itself, except in Wine, whose encoder writes a
// broken file and reports Ok.
std::unique_ptr<Gdiplus::Bitmap> IndexedForGIF(Gdiplus::Bitmap& bitmap,
                                               const std::string& mimeType) {
  if (mimeType != "image/gif" || Gdiplus::IsIndexedPixelFormat(bitmap.GetPixelFormat())) return {};
  std::unique_ptr<Gdiplus::Bitmap> indexed(bitmap.Clone(0, 0, static_cast<INT>(bitmap.GetWidth()),
                                                        static_cast<INT>(bitmap.GetHeight()),
                                                        PixelFormat8bppIndexed));
  if (!indexed) throw GdiPlusFailure(Gdiplus::OutOfMemory);
  GdiCheck(indexed->GetLastStatus());
  return indexed;
}

// The bitmap to the file when its name is not blank, else into the stream
// (emptied first) when there is one.
void SaveImage(Gdiplus::Bitmap& bitmap, const std::string& mimeType,
               const Gdiplus::EncoderParameters* parameters, const std::string& fileName,
               std::vector<uint8_t>* stream) {
  if (IsBlank(fileName) && !stream) return;
  const std::unique_ptr<Gdiplus::Bitmap> indexed = IndexedForGIF(bitmap, mimeType);
  Gdiplus::Bitmap& image = indexed ? *indexed : bitmap;
  const CLSID encoder = ImageEncoderClsid(mimeType);
  const ComPtr<TMemoryStream> memory = TMemoryStream::New();
  if (!IsBlank(fileName)) {
    // Encoded in memory and written by us: a file that cannot be written is named with
    // the system's reason, where GDI+ only says "GenericError".
    GdiCheck(image.Save(memory.Get(), &encoder, parameters));
    WriteNewFile(fileName, [&](TNewFileWriter& file) {
      memory->ForEachBlock(
          [&](std::span<const uint8_t> block) { file.Write(block.data(), block.size()); });
    });
  } else {
    stream->clear();
    GdiCheck(image.Save(memory.Get(), &encoder, parameters));
    *stream = memory->TakeBytes();
  }
}

}  // namespace

CLSID ImageEncoderClsid(const std::string& mimeType) {
  UINT count = 0, size = 0;
  GdiCheck(Gdiplus::GetImageEncodersSize(&count, &size));
  std::vector<uint8_t> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (size > 0) GdiCheck(Gdiplus::GetImageEncoders(count, size, codecs));
  const std::wstring wanted = ToWide(mimeType);
  for (UINT i = 0; i < count; ++i)
    if (codecs[i].MimeType && wanted == codecs[i].MimeType) return codecs[i].Clsid;
  throw std::runtime_error("GDI+ has no image encoder for \"" + mimeType + "\"");
}

std::string GdiPlusStatusName(Gdiplus::Status status) {
  static constexpr const char* kNames[] = {"Ok",
                                           "GenericError",
                                           "InvalidParameter",
                                           "OutOfMemory",
                                           "ObjectBusy",
                                           "InsufficientBuffer",
                                           "NotImplemented",
                                           "Win32Error",
                                           "WrongState",
                                           "Aborted",
                                           "FileNotFound",
                                           "ValueOverflow",
                                           "AccessDenied",
                                           "UnknownImageFormat",
                                           "FontFamilyNotFound",
                                           "FontStyleNotFound",
                                           "NotTrueTypeFont",
                                           "UnsupportedGdiplusVersion",
                                           "GdiplusNotInitialized",
                                           "PropertyNotFound",
                                           "PropertyNotSupported",
                                           "ProfileNotFound"};
  const auto i = static_cast<size_t>(status);
  const std::string number = std::to_string(static_cast<int>(status));
  return i < std::size(kNames) ? std::string(kNames[i]) + " (" + number + ")" : number;
}

EGdiPlusError GdiPlusFailure(Gdiplus::Status status) {
  return EGdiPlusError(status, "GDI+ error " + GdiPlusStatusName(status));
}

bool EncodeGPImage(std::unique_ptr<Gdiplus::Bitmap>& bitmap, const std::string& mimeType,
                   const std::string& fileName, std::vector<uint8_t>* stream) {
  const std::unique_ptr<Gdiplus::Bitmap> owned = std::move(bitmap);
  if (!owned) return false;
  // GDI+'s block holds one parameter, as many as any type takes.
  const std::vector<TEncoderParameter> wanted = EncoderParametersFor(mimeType, JPEGQuality);
  Gdiplus::EncoderParameters parameters{};
  std::vector<ULONG> values;
  if (!wanted.empty()) {
    const TEncoderParameter& w = wanted.front();
    values.assign(w.Values.begin(), w.Values.end());
    Gdiplus::EncoderParameter& p = parameters.Parameter[0];
    p.Guid = GUID{w.Guid.Data1, w.Guid.Data2, w.Guid.Data3, {}};
    std::copy(w.Guid.Data4.begin(), w.Guid.Data4.end(), p.Guid.Data4);
    p.Type = w.Type;
    p.NumberOfValues = static_cast<ULONG>(values.size());
    p.Value = values.data();
    parameters.Count = 1;
  }
  SaveImage(*owned, mimeType, parameters.Count ? &parameters : nullptr, fileName, stream);
  return true;
}

std::unique_ptr<Gdiplus::Bitmap> DecodeImageStream(const std::vector<uint8_t>& stream) {
  // GDI+ keeps its own reference to the memory stream and reads it lazily. The new
  // stream's one reference is taken over as it is: MinGW's ComPtr::Attach adds one
  // more, and the stream with its copy of the bytes would never be freed.
  ComPtr<IStream> memory;
  *memory.ReleaseAndGetAddressOf() =
      SHCreateMemStream(stream.empty() ? nullptr : stream.data(), static_cast<UINT>(stream.size()));
  if (!memory) throw std::runtime_error("Out of memory");
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(memory.Get(), FALSE);
  GdiCheck(bitmap->GetLastStatus());
  return bitmap;
}

void ReEncodeImageStream(std::vector<uint8_t>& stream, const TGuidExt& type,
                         const std::string& fileName) {
  std::unique_ptr<Gdiplus::Bitmap> bitmap = DecodeImageStream(stream);
  EncodeGPImage(bitmap, type.ExtGuid, fileName, &stream);
}

bool ResizeImageStream(std::vector<uint8_t>& stream, const std::string& mimeType,
                       const std::string& fileName, int width, int height) {
  if (width <= 0 || height <= 0) throw std::runtime_error("New size must be greater than zero.");
  Gdiplus::Bitmap resized(width, height, PixelFormat32bppARGB);
  GdiCheck(resized.GetLastStatus());
  {
    const std::unique_ptr<Gdiplus::Bitmap> source = DecodeImageStream(stream);
    Gdiplus::Graphics graphics(&resized);
    GdiCheck(graphics.GetLastStatus());
    GdiCheck(graphics.DrawImage(source.get(), Gdiplus::Rect(0, 0, width, height), 0, 0,
                                static_cast<INT>(source->GetWidth()),
                                static_cast<INT>(source->GetHeight()), Gdiplus::UnitPixel));
  }
  SaveImage(resized, mimeType, nullptr, fileName, &stream);
  return true;
}

void SaveBitmapByMimeType(HBITMAP bitmap, HPALETTE palette, const TGuidExt& type,
                          const std::string& fileName) {
  auto image = std::make_unique<Gdiplus::Bitmap>(bitmap, palette);
  GdiCheck(image->GetLastStatus());
  EncodeGPImage(image, type.ExtGuid, fileName, nullptr);
}

std::unique_ptr<Gdiplus::Bitmap> ApplyImageAttributes(Gdiplus::Image& image,
                                                      const Gdiplus::ImageAttributes& attributes) {
  const auto width = static_cast<INT>(image.GetWidth());
  const auto height = static_cast<INT>(image.GetHeight());
  auto result = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppPARGB);
  GdiCheck(result->GetLastStatus());
  Gdiplus::Graphics graphics(result.get());
  GdiCheck(graphics.DrawImage(&image, Gdiplus::Rect(0, 0, width, height), 0, 0, width, height,
                              Gdiplus::UnitPixel, &attributes));
  return result;
}

std::string SaveStreamToTempFile(const std::vector<uint8_t>& stream, const std::string& extension) {
  const std::string prefix = MakeFileNamePrefix("Tmp_");
  const std::string fileName = GetUniqueFileName(GetAppTempFolder(), prefix, "_", true, extension);
  // Every byte or an error: a cut picture must not be uploaded as a success.
  WriteFileBytes(fileName, stream);
  if (!FileExists(fileName)) throw std::runtime_error("Temp file for upload could not be created");
  return fileName;
}

int64_t GetFileSizeByName(const std::string& fileName) {
  HANDLE file = CreateFileW(ToWide(fileName).c_str(), 0, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  LARGE_INTEGER size{};
  const BOOL ok = GetFileSizeEx(file, &size);
  CloseHandle(file);
  return ok ? size.QuadPart : -1;
}

std::string MakeImageFileName(HBITMAP bitmap, HPALETTE palette, int saveIndex,
                              const std::string& folder, const std::string& separator,
                              const std::string& name) {
  const TGuidExt type = GetImageTypeInfo(saveIndex);
  std::string fileName = GetUniqueFileName(folder, name, separator, true, type.Ext);
  const size_t dot = fileName.find_last_of(".\\");
  if (dot == std::string::npos || fileName[dot] != '.') fileName += type.Ext;
  SaveBitmapByMimeType(bitmap, palette, type, fileName);
  return fileName;
}

}  // namespace qv
