#pragma once
// Running a console program hidden, the WebP converter, and the shell: opening,
// showing in a folder, a file's context menu, deleting, the taskbar.

#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "app/shell_operations.h"

namespace qv {

// A failed COM or shell call: the system's text for the HRESULT.
class EOleSysError : public std::runtime_error {
 public:
  explicit EOleSysError(HRESULT code);
  HRESULT ErrorCode;
};

struct TConsoleResult {
  bool Started = false;
  uint32_t ExitCode = 0;
  std::string Output;  // standard output and error, from the ANSI code page
};

// Starts `program` (a full path; no command interpreter) hidden with each argument
// quoted, in `workingFolder`, and waits for it without a time limit. A program
// that cannot be started gives Started = false and nothing else.
TConsoleResult RunConsoleCommand(const std::string& program, std::span<const std::string> arguments,
                                 const std::string& workingFolder);

inline constexpr const char* kWebPEncoderName = "cwebp.exe";

// A free name beside `destination`, for writing its new contents in full before
// they replace it (ReplaceWithFinished): a failure never costs the old file.
std::string TempSiblingName(const std::string& destination);
// Deletes the program's own files of that kind (IsOwnTempSiblingName) in the destination's
// folder that are older than this run of the program: what a crash or a power cut left
// between the write and the rename. One still held open stays.
void RemoveStaleTempSiblings(const std::string& destination);
// Moves the finished file over the destination; on failure the finished file goes
// and EOSError is thrown.
void ReplaceWithFinished(const std::string& finished, const std::string& destination);

// Converts the temporary PNG into the WebP file with cwebp.exe of `encoderFolder`
// (the program's folder), run from that folder, and deletes the PNG. Throws
// "cwebp.exe file not found" when the encoder is missing (the PNG is left alone);
// a conversion that fails (exit code, no or an empty file) deletes the PNG and
// what it wrote, and throws naming the WebP file; a file of that name that was
// there before stays as it was. The caller keeps the picture.
void ConvertPngToWebP(const std::string& pngFile, const std::string& webpFile,
                      const std::string& encoderFolder);

// The shell's default verb, normal window.
void ExecuteFile(const std::string& fileName);
bool OpenFolderAndSelect(const std::string& fileName);
// Shows the file's shell menu at a client point of `window` and runs the choice.
// Throws EOleSysError when the file's folder or name cannot be parsed.
void ShowShellContextMenu(const std::string& fileName, int x, int y, HWND window);

// Deletes a file or a folder with its content, permanently and silently. Refuses
// (false) anything but a path inside the program's temporary folder.
bool DeleteFileOrFolder(const std::string& path);

// The taskbar's edge and rectangle; false when there is no taskbar to ask.
bool GetTaskbarPos(APPBARDATA& data);
// Moves the window to the primary monitor's bottom-right corner, clear of the
// taskbar (PrimaryMonitor* must be set).
void PlaceFormNearTaskbar(HWND window);

}  // namespace qv
