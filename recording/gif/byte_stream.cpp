/*
 * Seekable streams over memory and over C files, and a save that replaces its target only after a
 * complete write. Position and Size are built on Seek, so each stream's Seek must return the
 * resulting position. SaveToFileReplacing writes through a TFileByteStream under a temporary name,
 * closes it and then renames it. A written file counts as complete only after Close has returned,
 * because the destructor reports no error.
 */
#include "recording/gif/byte_stream.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/text/paths.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

std::FILE* OpenFile(const fs::path& path, bool forWriting) {
#ifdef _WIN32
  return _wfopen(path.c_str(), forWriting ? L"wb" : L"rb");
#else
  return std::fopen(path.c_str(), forWriting ? "wb" : "rb");
#endif
}

// Unique enough for a file that lives only while one save runs.
std::string TempSuffix() {
  static std::atomic<uint32_t> counter{0};
  const auto ticks =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // The counter keeps two calls within one clock tick apart, and its address can differ between
  // processes.
  const uint64_t mix =
      ticks ^ (uint64_t{counter.fetch_add(1)} << 40) ^ reinterpret_cast<uintptr_t>(&counter);
  // Holds 16 hex digits and the terminator.
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(mix));
  return text;
}

}  // namespace

int64_t TByteStream::Size() {
  const int64_t here = Position();
  // Moves the real position to the end and back, so nothing else may use the stream meanwhile.
  const int64_t end = Seek(0, SeekOrigin::End);
  Seek(here, SeekOrigin::Begin);
  return end;
}

size_t TMemoryByteStream::Read(void* buffer, size_t count) {
  // Also keeps the unsigned subtraction below from wrapping.
  if (FPosition >= FBytes.size()) return 0;
  const size_t n = std::min(count, FBytes.size() - FPosition);
  std::memcpy(buffer, FBytes.data() + FPosition, n);
  FPosition += n;
  return n;
}

void TMemoryByteStream::Write(const void* buffer, size_t count) {
  // Returns before memcpy can see a null buffer.
  if (count == 0) return;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  if (FPosition == FBytes.size()) {
    FBytes.insert(FBytes.end(), bytes, bytes + count);
  } else {
    // Overwrites what is there and grows only by the rest: 5 bytes written at position 8 of 10
    // make the size 13.
    if (FPosition + count > FBytes.size()) FBytes.resize(FPosition + count);
    std::memcpy(FBytes.data() + FPosition, bytes, count);
  }
  FPosition += count;
}

int64_t TMemoryByteStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = 0;
  if (origin == SeekOrigin::Current) base = static_cast<int64_t>(FPosition);
  if (origin == SeekOrigin::End) base = static_cast<int64_t>(FBytes.size());
  const int64_t target = base + offset;
  if (target < 0) throw EByteStreamError("Stream seek error");
  // Seeking past the end is allowed; a later write fills the gap with zeros.
  if (static_cast<uint64_t>(target) > FBytes.size()) FBytes.resize(target);
  // The vector has grown to the target by now, so the position never lies beyond its end, and Size
  // reports the larger value even before a write.
  FPosition = static_cast<size_t>(target);
  return target;
}

std::vector<uint8_t> TMemoryByteStream::TakeBytes() {
  // The bytes leave with the caller; the stream is then empty and can be filled again from
  // position 0.
  FPosition = 0;
  return std::move(FBytes);
}

TFileByteStream::TFileByteStream(const std::string& fileName, Mode openMode) : FFileName(fileName) {
  // Create empties an existing file at once; SaveToFileReplacing avoids that for its target by
  // using another name.
  FFile = OpenFile(PathFromUtf8(fileName), openMode == Mode::Create);
  if (!FFile) {
    throw EByteStreamError(
        (openMode == Mode::Create ? "Cannot create file \"" : "Cannot open file \"") + fileName +
        "\"");
  }
}

TFileByteStream::~TFileByteStream() {
  if (FFile) std::fclose(FFile);
}

size_t TFileByteStream::Read(void* buffer, size_t count) {
  return std::fread(buffer, 1, count, FFile);
}

void TFileByteStream::Write(const void* buffer, size_t count) {
  // Success may only mean that the bytes reached the buffer; a disk error can appear as late as
  // Close.
  if (std::fwrite(buffer, 1, count, FFile) != count) throw EByteStreamError("Stream write error");
}

int64_t TFileByteStream::Seek(int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::Begin
                         ? SEEK_SET
                         : (origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END);
#ifdef _WIN32
  // The 64-bit calls are needed because long, which fseek takes, has 32 bits on Windows.
  const bool ok = _fseeki64(FFile, offset, whence) == 0;
  const int64_t pos = _ftelli64(FFile);
#else
  const bool ok = fseeko(FFile, static_cast<off_t>(offset), whence) == 0;
  const int64_t pos = ftello(FFile);
#endif
  if (!ok || pos < 0) throw EByteStreamError("Stream seek error");
  return pos;
}

void TFileByteStream::Close() {
  if (!FFile) return;
  std::FILE* f = FFile;
  // Cleared before anything can throw, so neither the destructor nor a second Close closes the
  // file again.
  FFile = nullptr;
  // ferror also catches a failure left over from an earlier write.
  const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
  // fclose comes first in the condition, so the file is closed even when the flush failed.
  if (std::fclose(f) != 0 || !flushed) throw EByteStreamError("Stream write error");
}

void SaveToFileReplacing(const std::string& fileName,
                         const std::function<void(TByteStream&)>& writer) {
  // Beside the target, so that the rename stays on one volume.
  const std::string tempName = fileName + "." + TempSuffix() + ".tmp";
  // Tried first, so that a folder that cannot be written is reported under the caller's file name
  // and not the temporary one. It stands before the try, as there is nothing to remove yet.
  std::FILE* probe = OpenFile(PathFromUtf8(tempName), true);
  if (!probe) throw EByteStreamError("Cannot create file \"" + fileName + "\"");
  std::fclose(probe);
  try {
    // Scoped inside the try, so the file is closed before the handler removes it.
    TFileByteStream stream(tempName, TFileByteStream::Mode::Create);
    writer(stream);
    // Must precede the rename: it throws if buffered data cannot be written, and the target then
    // stays untouched.
    stream.Close();
    std::error_code error;
    fs::rename(PathFromUtf8(tempName), PathFromUtf8(fileName), error);
    if (error) throw EByteStreamError("Cannot create file \"" + fileName + "\"");
  } catch (...) {
    // With an error code, a failed removal cannot replace the exception being passed on.
    std::error_code ignored;
    fs::remove(PathFromUtf8(tempName), ignored);
    throw;
  }
}

}  // namespace qv
