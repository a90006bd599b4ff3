#pragma once
// File and folder names on the real file system, clock and locale.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/file_names.h"

namespace qv {

bool FileExists(const std::string& path);
// A file or a folder.
bool PathExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates the folder with all missing parents; throws EOSError on failure.
void ForceDirectories(const std::string& folder);
// The same for a folder that pictures are saved into; its failure names the folder
// (SaveFolderUnusable), so that the user knows what to choose anew in the settings.
void ForceSaveFolder(const std::string& folder);

// The folder of the running program, without a trailing delimiter.
std::string GetProgramFolder();

// Now, in the user's locale (short date, time format).
TDateTimeTexts NowDateTimeTexts();
std::string MakeFileNamePrefix(std::string_view prefix);
std::string DateTimeStamp();
std::string FormatFileSize(int64_t size);

// The shell folder of a CSIDL, or "" when the shell does not know it.
std::string GetSpecialFolderPath(int csidl, bool create);
// These throw when the local application-data folder is unknown; the last two
// create their folder (EOSError on failure).
std::string GetLocalTempFolder();
std::string GetAppTempFolder();
std::string GetGIFFramesFolder();

// `createFolder` makes the folder as ForceSaveFolder does.
std::string GetUniqueFileName(const std::string& folder, std::string_view name,
                              std::string_view separator, bool createFolder,
                              std::string_view extension);
// Waits for the clock to move on while the stamp's folder exists.
std::string GetUniqueFolderName(const std::string& folder, std::string_view name,
                                bool createFolder);

}  // namespace qv
