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

std::FILE* OpenFile(const fs::path& Path, bool ForWriting) {
#ifdef _WIN32
  return _wfopen(Path.c_str(), ForWriting ? L"wb" : L"rb");
#else
  return std::fopen(Path.c_str(), ForWriting ? "wb" : "rb");
#endif
}

// Unique enough for a file that lives only while one save runs.
std::string TempSuffix() {
  static std::atomic<std::uint32_t> Counter{0};
  const auto Ticks =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const std::uint64_t Mix = Ticks ^ (std::uint64_t{Counter.fetch_add(1)} << 40) ^
                            reinterpret_cast<std::uintptr_t>(&Counter);
  char Text[24];
  std::snprintf(Text, sizeof Text, "%016llx", static_cast<unsigned long long>(Mix));
  return Text;
}

}  // namespace

std::int64_t ByteStream::Size() {
  const std::int64_t Here = Position();
  const std::int64_t End = Seek(0, SeekOrigin::End);
  Seek(Here, SeekOrigin::Begin);
  return End;
}

std::size_t MemoryByteStream::Read(void* Buffer, std::size_t Count) {
  if (FPosition >= FBytes.size()) return 0;
  const std::size_t N = std::min(Count, FBytes.size() - FPosition);
  std::memcpy(Buffer, FBytes.data() + FPosition, N);
  FPosition += N;
  return N;
}

void MemoryByteStream::Write(const void* Buffer, std::size_t Count) {
  if (Count == 0) return;
  const auto* Bytes = static_cast<const std::uint8_t*>(Buffer);
  if (FPosition == FBytes.size()) {
    FBytes.insert(FBytes.end(), Bytes, Bytes + Count);
  } else {
    if (FPosition + Count > FBytes.size()) FBytes.resize(FPosition + Count);
    std::memcpy(FBytes.data() + FPosition, Bytes, Count);
  }
  FPosition += Count;
}

std::int64_t MemoryByteStream::Seek(std::int64_t Offset, SeekOrigin Origin) {
  std::int64_t Base = 0;
  if (Origin == SeekOrigin::Current) Base = static_cast<std::int64_t>(FPosition);
  if (Origin == SeekOrigin::End) Base = static_cast<std::int64_t>(FBytes.size());
  const std::int64_t Target = Base + Offset;
  if (Target < 0) throw ByteStreamError("Stream seek error");
  // Seeking past the end is allowed; a later write fills the gap with zeros.
  if (static_cast<std::uint64_t>(Target) > FBytes.size()) FBytes.resize(Target);
  FPosition = static_cast<std::size_t>(Target);
  return Target;
}

std::vector<std::uint8_t> MemoryByteStream::TakeBytes() {
  FPosition = 0;
  return std::move(FBytes);
}

FileByteStream::FileByteStream(const std::string& FileName, Mode OpenMode) : FFileName(FileName) {
  FFile = OpenFile(PathFromUtf8(FileName), OpenMode == Mode::Create);
  if (!FFile) {
    throw ByteStreamError(
        (OpenMode == Mode::Create ? "Cannot create file \"" : "Cannot open file \"") + FileName +
        "\"");
  }
}

FileByteStream::~FileByteStream() {
  if (FFile) std::fclose(FFile);
}

std::size_t FileByteStream::Read(void* Buffer, std::size_t Count) {
  return std::fread(Buffer, 1, Count, FFile);
}

void FileByteStream::Write(const void* Buffer, std::size_t Count) {
  if (std::fwrite(Buffer, 1, Count, FFile) != Count) throw ByteStreamError("Stream write error");
}

std::int64_t FileByteStream::Seek(std::int64_t Offset, SeekOrigin Origin) {
  const int Whence = Origin == SeekOrigin::Begin
                         ? SEEK_SET
                         : (Origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END);
#ifdef _WIN32
  const bool Ok = _fseeki64(FFile, Offset, Whence) == 0;
  const std::int64_t Pos = _ftelli64(FFile);
#else
  const bool Ok = fseeko(FFile, static_cast<off_t>(Offset), Whence) == 0;
  const std::int64_t Pos = ftello(FFile);
#endif
  if (!Ok || Pos < 0) throw ByteStreamError("Stream seek error");
  return Pos;
}

void FileByteStream::Close() {
  if (!FFile) return;
  std::FILE* F = FFile;
  FFile = nullptr;
  const bool Flushed = std::fflush(F) == 0 && !std::ferror(F);
  if (std::fclose(F) != 0 || !Flushed) throw ByteStreamError("Stream write error");
}

void SaveToFileReplacing(const std::string& FileName,
                         const std::function<void(ByteStream&)>& Writer) {
  // Beside the target, so that the rename stays on one volume.
  const std::string TempName = FileName + "." + TempSuffix() + ".tmp";
  std::FILE* Probe = OpenFile(PathFromUtf8(TempName), true);
  if (!Probe) throw ByteStreamError("Cannot create file \"" + FileName + "\"");
  std::fclose(Probe);
  try {
    // Scoped inside the try, so the file is closed before the handler removes it.
    FileByteStream Stream(TempName, FileByteStream::Mode::Create);
    Writer(Stream);
    Stream.Close();
    std::error_code Error;
    fs::rename(PathFromUtf8(TempName), PathFromUtf8(FileName), Error);
    if (Error) throw ByteStreamError("Cannot create file \"" + FileName + "\"");
  } catch (...) {
    std::error_code Ignored;
    fs::remove(PathFromUtf8(TempName), Ignored);
    throw;
  }
}

}  // namespace qv
