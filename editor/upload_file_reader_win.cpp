#include "editor/upload_file_reader_win.h"

#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "app/exif_orientation.h"
#include "app/image_encoding_win.h"
#include "editor/editor_commands.h"
#include "platform/os/com_scope_win.h"
#include "platform/os/stream_position.h"
#include "platform/os/sys_error_win.h"
#include "platform/text/wide_win.h"
#include "recording/gif/gif_reader.h"

namespace qv {

using Microsoft::WRL::ComPtr;

namespace {

using TStopped = std::function<bool()>;

// Read in slices, so that a stop is seen within one of them.
constexpr DWORD kReadSlice = DWORD{4} << 20;

class THandle {
 public:
  explicit THandle(HANDLE h) : FHandle(h) {}
  ~THandle() {
    if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  HANDLE Get() const { return FHandle; }

 private:
  HANDLE FHandle;
};

// The file's bytes (empty once stopped), or the system's reason why they cannot be read.
// Said, not thrown: see Read.
DWORD ReadFileBytes(const std::string& fileName, const TStopped& stopped,
                    std::vector<uint8_t>& bytes) {
  const THandle file(CreateFileW(ToWide(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) return GetLastError();
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size)) return GetLastError();
  if (size.QuadPart > kMaxUploadFileSize) return ERROR_FILE_TOO_LARGE;
  bytes.resize(static_cast<size_t>(size.QuadPart));
  for (size_t done = 0; done < bytes.size();) {
    if (stopped()) return ERROR_SUCCESS;
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(kReadSlice, bytes.size() - done));
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes.data() + done, wanted, &read, nullptr)) return GetLastError();
    if (read == 0) return ERROR_HANDLE_EOF;  // shorter than it said
    done += read;
  }
  return ERROR_SUCCESS;
}

// A COM stream over bytes in memory whose reads and writes fail once `stopped`
// holds: a decode or an encode that runs through it ends at its next access
// instead of running on for seconds after nobody wants it.
class TStoppableStream final : public IStream {
 public:
  TStoppableStream(std::vector<uint8_t> bytes, TStopped stopped)
      : FBytes(std::move(bytes)), FStopped(std::move(stopped)) {}

  std::vector<uint8_t> TakeBytes() {
    FPosition = 0;
    return std::move(FBytes);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    if (id == IID_IUnknown || id == IID_ISequentialStream || id == IID_IStream) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++FReferences; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --FReferences;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* got) override {
    if (got) *got = 0;
    if (FStopped()) return E_ABORT;
    const size_t left = FPosition < FBytes.size() ? FBytes.size() - FPosition : 0;
    const ULONG n = static_cast<ULONG>(std::min<size_t>(count, left));
    if (n) memcpy(buffer, FBytes.data() + FPosition, n);
    FPosition += n;
    if (got) *got = n;
    return S_OK;  // short at the end, as the system's memory streams read
  }
  HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override {
    if (written) *written = 0;
    if (FStopped()) return E_ABORT;
    if (!StreamRoomFor(FPosition, count, FBytes.max_size())) return STG_E_MEDIUMFULL;
    try {
      if (FBytes.size() < FPosition + count) FBytes.resize(FPosition + count);
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    if (count) memcpy(FBytes.data() + FPosition, buffer, count);
    FPosition += count;
    if (written) *written = count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                 ULARGE_INTEGER* position) override {
    int64_t base = 0;
    if (origin == STREAM_SEEK_CUR)
      base = static_cast<int64_t>(FPosition);
    else if (origin == STREAM_SEEK_END)
      base = static_cast<int64_t>(FBytes.size());
    else if (origin != STREAM_SEEK_SET)
      return STG_E_INVALIDFUNCTION;
    const std::optional<uint64_t> to =
        StreamSeekTarget(static_cast<uint64_t>(base), move.QuadPart, FBytes.max_size());
    if (!to) return STG_E_INVALIDFUNCTION;
    FPosition = static_cast<size_t>(*to);
    if (position) position->QuadPart = FPosition;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override {
    if (size.QuadPart > FBytes.max_size()) return STG_E_MEDIUMFULL;
    try {
      FBytes.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = FBytes.size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                   ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  ~TStoppableStream() = default;

  std::atomic<ULONG> FReferences{1};
  std::vector<uint8_t> FBytes;
  size_t FPosition = 0;
  const TStopped FStopped;
};

ComPtr<TStoppableStream> NewStream(std::vector<uint8_t> bytes, TStopped stopped) {
  ComPtr<TStoppableStream> stream;
  // Its one reference taken over as it is (MinGW's Attach would add one more).
  *stream.ReleaseAndGetAddressOf() = new TStoppableStream(std::move(bytes), std::move(stopped));
  return stream;
}

// What turns the stored pixels of each EXIF orientation into the picture as shown: a
// quarter turn clockwise, then a mirror. Apart, since Wine's GDI+ mirrors a combined
// turn-and-mirror before it turns.
struct TShownAs {
  Gdiplus::RotateFlipType Turn, Mirror;
};
constexpr Gdiplus::RotateFlipType kNone = Gdiplus::RotateNoneFlipNone;
constexpr TShownAs kShownAs[9] = {
    {kNone, kNone},
    {kNone, kNone},
    {kNone, Gdiplus::RotateNoneFlipX},
    {Gdiplus::Rotate180FlipNone, kNone},
    {kNone, Gdiplus::RotateNoneFlipY},
    {Gdiplus::Rotate90FlipNone, Gdiplus::RotateNoneFlipX},  // transposed
    {Gdiplus::Rotate90FlipNone, kNone},
    {Gdiplus::Rotate90FlipNone, Gdiplus::RotateNoneFlipY},  // transversed
    {Gdiplus::Rotate270FlipNone, kNone}};

// The bitmap as its orientation shows it.
Gdiplus::Status TurnAsShown(Gdiplus::Bitmap& picture, int orientation) {
  for (const Gdiplus::RotateFlipType step :
       {kShownAs[orientation].Turn, kShownAs[orientation].Mirror})
    if (step != kNone)
      if (const Gdiplus::Status status = picture.RotateFlip(step); status != Gdiplus::Ok)
        return status;
  return Gdiplus::Ok;
}

// A GIF whose frames cannot be counted goes as PNG like any other picture.
int GIFFramesOf(const std::string& fileName) {
  try {
    return GIFFrameCount(fileName);
  } catch (...) {
    return 0;
  }
}

}  // namespace

TUploadFileReader::TUploadFileReader(std::string fileName, TMainThreadDispatcher& dispatcher)
    : TThread(dispatcher), FFileName(std::move(fileName)) {
  SetName("Upload file reader");
}

TUploadFileReader::~TUploadFileReader() {
  Stop();
  if (!FPicture.File.empty()) DeleteFileW(ToWide(FPicture.File).c_str());
}

TUploadPicture TUploadFileReader::TakePicture() {
  if (FError) std::rethrow_exception(FError);
  return std::exchange(FPicture, {});
}

void TUploadFileReader::Execute() {
  try {
    const TComScope com(COINIT_MULTITHREADED);  // for the codecs that are COM objects underneath
    std::string unreadable;
    FPicture = Read(unreadable);
    if (!unreadable.empty()) FError = std::make_exception_ptr(EUploadFileUnreadable(unreadable));
  } catch (...) {
    FError = std::current_exception();
  }
}

// A file that is no picture is common (any file can be chosen): it is said through
// `unreadable`, not thrown. Wine crashes a program run under a debugger (the end-to-end
// tests) when that throw unwinds this frame.
TUploadPicture TUploadFileReader::Read(std::string& unreadable) const {
  const TStopped stopped = [this] { return Terminated(); };
  std::vector<uint8_t> bytes;
  if (const DWORD error = ReadFileBytes(FFileName, stopped, bytes); error != ERROR_SUCCESS) {
    unreadable = EOSError(error).what();
    return {};
  }
  if (stopped()) return {};
  const int orientation = JpegExifOrientation(bytes);
  const ComPtr<TStoppableStream> source = NewStream(std::move(bytes), stopped);
  auto picture = std::make_unique<Gdiplus::Bitmap>(source.Get(), FALSE);
  if (stopped()) return {};
  if (const Gdiplus::Status status = picture->GetLastStatus(); status != Gdiplus::Ok) {
    unreadable = GdiPlusFailure(status).what();
    return {};
  }
  if (UploadsFileUnchanged(FFileName, GIFFramesOf(FFileName))) {
    picture.reset();
    return Written(source->TakeBytes(), TUploadType::utGIF);
  }
  // Upright, as every viewer shows a camera's photo: the PNG has no tag to say it.
  if (orientation != 1) {
    const Gdiplus::Status turned = TurnAsShown(*picture, orientation);
    if (stopped()) return {};
    if (turned != Gdiplus::Ok) throw GdiPlusFailure(turned);
  }
  const CLSID png = ImageEncoderClsid("image/png");
  const ComPtr<TStoppableStream> encoded = NewStream({}, stopped);
  const Gdiplus::Status status = picture->Save(encoded.Get(), &png, nullptr);
  if (stopped()) return {};
  if (status != Gdiplus::Ok) throw GdiPlusFailure(status);
  return Written(encoded->TakeBytes(), TUploadType::utPreDefined);
}

TUploadPicture TUploadFileReader::Written(std::vector<uint8_t> bytes, TUploadType type) const {
  if (Terminated()) return {};
  const TGuidExt kind =
      type == TUploadType::utGIF ? TGuidExt{".gif", "image/gif"} : UploadTypeOfPicture(bytes);
  TUploadPicture picture{SaveStreamToTempFile(bytes, kind.Ext), kind.ExtGuid, type};
  // Given up while it was written: nobody will take it.
  if (Terminated()) DeleteFileW(ToWide(std::exchange(picture.File, {})).c_str());
  return picture;
}

}  // namespace qv
