#pragma once
// Window captures and image files on the platform's bitmap type; encoded bytes to a
// file, and the WebP save through the external encoder.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/dib_section_win.h"
#include "platform/os/system_blocks.h"

namespace qv {

// The window's pixels, frame included, as opaque pixels in `bitmap` (resized to the
// window). Throws EOSError for a window that does not exist.
void CaptureWindow(HWND window, TDibSection& bitmap);

// A unique name in `folder` (created when missing) for the save format, and the
// bitmap saved there through GDI+; returns the name.
std::string MakeImageFileName(const TDibSection& bitmap, int saveIndex, const std::string& folder,
                              const std::string& separator, const std::string& name);

// A new file written in pieces, through a buffer, into a file beside its name that takes
// the name only in Finish: a large file is never whole in memory, and a failure never costs
// the old file nor leaves half a new one. Throws EOSError with the system's reason.
class TNewFileWriter {
 public:
  explicit TNewFileWriter(const std::string& fileName);
  TNewFileWriter(const TNewFileWriter&) = delete;
  TNewFileWriter& operator=(const TNewFileWriter&) = delete;
  ~TNewFileWriter();

  void Write(const uint8_t* data, size_t count);
  int64_t Written() const { return FWritten + static_cast<int64_t>(FUsed); }
  // Writes what is buffered and closes the file, which is removed when that fails.
  void Close();
  // Closes, then gives the finished file its name.
  void Finish();

 private:
  void Flush();
  void WriteThrough(const uint8_t* data, size_t count);

  const std::string FFileName;
  const std::string FPartial;
  HANDLE FFile;
  TSystemBlock FBuffer;  // only once a piece smaller than it comes
  size_t FUsed = 0;
  int64_t FWritten = 0;
};

// Writes the whole file, or throws and leaves the file as it was before: the bytes go to a
// file beside it that replaces it only once complete. A failed write throws the message that
// names the file and the system's reason; a finished file that cannot take the name, EOSError.
void WriteFileBytes(const std::string& fileName, const std::vector<uint8_t>& bytes);
// The same with the bytes that `write` gives the writer.
void WriteNewFile(const std::string& fileName, const std::function<void(TNewFileWriter&)>& write);

// A unique Qvarlix_<n>.png name in the program's temporary folder.
std::string TempPngName();

// The WebP save: cwebp.exe of the program's folder is looked for before anything is
// written ("cwebp.exe file not found"), `writePng` writes the picture as a temporary
// PNG and returns its name, the encoder converts it, and the PNG goes on every path.
void SaveAsWebP(const std::function<std::string()>& writePng, const std::string& webpFile);

}  // namespace qv
