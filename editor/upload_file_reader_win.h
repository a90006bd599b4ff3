#pragma once
// The picture file chosen for an upload, read and made ready on a thread of its own:
// a GIF of more than one frame goes as its own bytes, every other picture as PNG. A
// camera photo takes seconds to decode and encode, which the main thread cannot
// spend. Every GDI+ object of the work is made and freed on that thread.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "online/upload_screen.h"
#include "platform/threading/thread.h"

namespace qv {

// What is uploaded: a new file in the program's temporary folder, written on the reader's
// thread (tens of megabytes would hold the main thread up to a second), and how it goes.
struct TUploadPicture {
  std::string File;
  std::string MimeType;
  TUploadType Type = TUploadType::utPreDefined;
};

// Thrown by Picture when the file cannot be read or holds no picture.
class EUploadFileUnreadable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TUploadFileReader final : public TThread {
 public:
  explicit TUploadFileReader(std::string fileName,
                             TMainThreadDispatcher& dispatcher = MainThread());
  // Stops the work at its next read or write of the picture's bytes and waits for it; a
  // file it wrote and nobody took is deleted.
  ~TUploadFileReader() override;

  // Once Finished: the picture, or what made it fail thrown (EUploadFileUnreadable
  // for a file that holds no picture). Its file is the caller's from then on.
  TUploadPicture TakePicture();

 protected:
  void Execute() override;

 private:
  TUploadPicture Read(std::string& unreadable) const;
  // The bytes to a new temporary file; none once stopped.
  TUploadPicture Written(std::vector<uint8_t> bytes, TUploadType type) const;

  const std::string FFileName;
  TUploadPicture FPicture;
  std::exception_ptr FError;
};

}  // namespace qv
