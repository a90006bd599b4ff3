#include "app/image_files_win.h"

#include <span>

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "app/file_names.h"
#include "app/file_names_win.h"
#include "app/image_encoding_win.h"
#include "app/message_texts.h"
#include "app/shell_operations.h"
#include "app/shell_operations_win.h"
#include "platform/graphics/gdi_objects_win.h"
#include "platform/os/sys_error_win.h"
#include "platform/text/format.h"
#include "platform/text/wide_win.h"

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

namespace {

// The user is told which file could not be written, and why.
[[noreturn]] void ThrowSaveError(const std::string& fileName, DWORD error) {
  throw std::runtime_error(FormatText(SaveFileError, {fileName, EOSError(error).what()}));
}

}  // namespace

namespace {

constexpr size_t kWriteBufferBytes = 256 * 1024;

}  // namespace

namespace {

// The name of a new file, once the program's stale files beside it have gone.
const std::string& AfterStaleSiblings(const std::string& fileName) {
  RemoveStaleTempSiblings(fileName);
  return fileName;
}

}  // namespace

TNewFileWriter::TNewFileWriter(const std::string& fileName)
    : FFileName(AfterStaleSiblings(fileName)),
      FPartial(TempSiblingName(fileName)),
      FFile(CreateFileW(ToWide(FPartial).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr)) {
  if (FFile == INVALID_HANDLE_VALUE) throw EOSError(GetLastError());
}

TNewFileWriter::~TNewFileWriter() {
  if (FFile == INVALID_HANDLE_VALUE) return;
  CloseHandle(FFile);
  DeleteFileW(ToWide(FPartial).c_str());
}

void TNewFileWriter::Write(const uint8_t* data, size_t count) {
  if (count == 0) return;
  if (FUsed + count > kWriteBufferBytes) Flush();
  if (count >= kWriteBufferBytes) {
    WriteThrough(data, count);
    return;
  }
  if (!FBuffer) FBuffer = TSystemBlock(kWriteBufferBytes);
  if (!FBuffer) throw std::bad_alloc();
  std::memcpy(FBuffer.Data() + FUsed, data, count);
  FUsed += count;
}

void TNewFileWriter::Close() {
  if (FFile == INVALID_HANDLE_VALUE) return;
  Flush();
  const HANDLE file = std::exchange(FFile, INVALID_HANDLE_VALUE);
  // On the disk before it takes the name: the move is written through, the data is not,
  // and after a power cut the name would hold what never arrived.
  const bool flushed = FlushFileBuffers(file) != FALSE;
  const DWORD flushError = flushed ? 0 : GetLastError();
  if (!CloseHandle(file) || !flushed) {
    const DWORD error = flushed ? GetLastError() : flushError;
    DeleteFileW(ToWide(FPartial).c_str());
    throw EOSError(error);
  }
}

void TNewFileWriter::Finish() {
  Close();
  ReplaceWithFinished(FPartial, FFileName);
}

void TNewFileWriter::Flush() {
  WriteThrough(FBuffer.Data(), FUsed);
  FUsed = 0;
}

void TNewFileWriter::WriteThrough(const uint8_t* data, size_t count) {
  if (count == 0) return;  // an empty buffer's flush
  DWORD error = 0;
  const bool wrote =
      WriteAll({data, count}, [&](const uint8_t* piece, uint32_t size, uint32_t& written) {
        DWORD n = 0;
        const bool ok = WriteFile(FFile, piece, size, &n, nullptr) != FALSE;
        written = n;
        if (!ok || n == 0) error = ok ? ERROR_DISK_FULL : GetLastError();
        return ok;
      });
  if (!wrote) throw EOSError(error ? error : ERROR_WRITE_FAULT);
  FWritten += static_cast<int64_t>(count);
}

void WriteNewFile(const std::string& fileName, const std::function<void(TNewFileWriter&)>& write) {
  std::optional<TNewFileWriter> file;
  try {
    file.emplace(fileName);
    write(*file);
    file->Close();
  } catch (const EOSError& e) {
    ThrowSaveError(fileName, e.Code);
  }
  file->Finish();
}

void WriteFileBytes(const std::string& fileName, const std::vector<uint8_t>& bytes) {
  WriteNewFile(fileName, [&](TNewFileWriter& file) { file.Write(bytes.data(), bytes.size()); });
}

std::string TempPngName() {
  return GetUniqueFileName(GetAppTempFolder(), MakeFileNamePrefix(""), "_", true, ".png");
}

void SaveAsWebP(const std::function<std::string()>& writePng, const std::string& webpFile) {
  if (!FileExists(JoinPath(GetProgramFolder(), kWebPEncoderName)))
    throw std::runtime_error("cwebp.exe file not found");
  const std::string png = writePng();
  struct TRemove {
    const std::string& File;
    ~TRemove() { DeleteFileW(ToWide(File).c_str()); }
  } remove{png};
  if (!FileExists(png)) throw std::runtime_error("image file not found.");
  ConvertPngToWebP(png, webpFile, GetProgramFolder());
}

}  // namespace qv
