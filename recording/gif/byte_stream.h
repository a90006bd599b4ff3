#pragma once
// Seekable byte streams for the codec: memory and files, plus the safe file save that writes
// to a temporary name beside the target and renames it into place only on success.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv {

// A failure of the stream itself (not of the data it carries).
class EByteStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class SeekOrigin { Begin, Current, End };

class TByteStream {
 public:
  TByteStream() = default;
  TByteStream(const TByteStream&) = delete;
  TByteStream& operator=(const TByteStream&) = delete;
  virtual ~TByteStream() = default;

  // Reads up to Count bytes; returns how many were read (0 at the end).
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Writes all Count bytes or throws EByteStreamError.
  virtual void Write(const void* buffer, size_t count) = 0;
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;

  int64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(int64_t pos) { Seek(pos, SeekOrigin::Begin); }
  int64_t Size();
};

class TMemoryByteStream final : public TByteStream {
 public:
  TMemoryByteStream() = default;
  explicit TMemoryByteStream(std::vector<uint8_t> bytes) : FBytes(std::move(bytes)) {}

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;

  const std::vector<uint8_t>& Bytes() const { return FBytes; }
  std::vector<uint8_t> TakeBytes();

 private:
  std::vector<uint8_t> FBytes;
  size_t FPosition = 0;
};

// A file opened by UTF-8 name; buffered.
class TFileByteStream final : public TByteStream {
 public:
  enum class Mode { Read, Create };
  TFileByteStream(const std::string& fileName, Mode openMode);
  ~TFileByteStream() override;

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  // Flushes and closes; throws when buffered data cannot be written.
  void Close();

 private:
  std::FILE* FFile = nullptr;
  std::string FFileName;
};

// Calls Writer on a new file that becomes FileName only when Writer returns; on any failure
// the partial file is removed, FileName is left as it was, and the error passes on.
void SaveToFileReplacing(const std::string& fileName,
                         const std::function<void(TByteStream&)>& writer);

}  // namespace qv
