#pragma once
// How the program names its files and folders. The clock, the locale's date and
// time texts and the file system are handed in, so the rules run anywhere;
// file_names_win.h binds them to the system.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

// Characters that never reach a generated name's date or time part.
inline constexpr std::string_view kPathChars = "\\/:*?\"<>|.";
inline constexpr std::string_view kProductWord = "Qvarlix";

// Every occurrence of each of `chars` in `text` becomes `replacement` (may be empty).
std::string ReplaceChars(std::string_view chars, std::string_view text,
                         std::string_view replacement);

// Today's date and the time of now as the user's locale writes them.
struct TDateTimeTexts {
  std::string Date;
  std::string Time;
};

// Date and/or time as CheckAddDateInf and CheckAddTimeInf say, joined by "-",
// path characters removed.
std::string DateTimeSuffix(const TDateTimeTexts& now);
// Date "_" time, path characters replaced by "-".
std::string DateTimeStamp(const TDateTimeTexts& now);
// prefix + "Qvarlix" + ("_" + DateTimeSuffix when the date or time is on).
std::string MakeFileNamePrefix(std::string_view prefix, const TDateTimeTexts& now);

std::string IncludeTrailingPathDelimiter(std::string_view folder);
std::string ExcludeTrailingPathDelimiter(std::string_view folder);
// Parts joined with exactly one backslash between them, none at the end.
std::string JoinPath(std::string_view folder, std::string_view name);

using TPathExists = std::function<bool(const std::string& path)>;

// folder\ + name + separator + n + extension for the first n from 1 that does not exist.
std::string FirstFreeFileName(std::string_view folder, std::string_view name,
                              std::string_view separator, std::string_view extension,
                              const TPathExists& exists);

// folder\ + name ("_" when the trimmed name is not blank) + stamp, asking `now` for
// a new stamp until no such folder exists; `wait` runs between tries.
std::string FirstFreeFolderName(std::string_view folder, std::string_view name,
                                const std::function<TDateTimeTexts()>& now,
                                const TPathExists& exists, const std::function<void()>& wait);

// The program's temporary folders below the local application-data folder. An
// unknown (blank) application-data folder throws rather than yielding names at
// the root of the current drive.
std::string LocalTempFolderOf(std::string_view localAppData);
std::string AppTempFolderOf(std::string_view localAppData);
std::string GIFFramesFolderOf(std::string_view localAppData);

// "0.0" and a unit (Byte, KB, ... YB) with the locale's decimal separator.
std::string FormatFileSize(int64_t size, std::string_view decimalSeparator);

}  // namespace qv
