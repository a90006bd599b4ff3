/*
 * Builds names and paths by plain string work and takes everything that varies as an argument,
 * apart from the two settings that switch the date and time parts on. The path helpers build on
 * each other: joining adds one delimiter and trims the end, and the temporary folders are chained
 * joins starting from one checked root. The searches for a free name make a candidate, ask the
 * caller's test about it and go on until the test says no.
 */
#include "app/file_names.h"

#include <cmath>
#include <stdexcept>

#include "app/settings_store.h"
#include "platform/text/ascii.h"

namespace qv {

std::string ReplaceChars(std::string_view chars, std::string_view text,
                         std::string_view replacement) {
  // The set is ASCII and UTF-8 continuation bytes never are, so bytes will do.
  std::string result(text);
  // Makes one pass per character, so a replacement holding a later character of the set would
  // itself be replaced. The callers here pass "" or "-", and neither contains a character of
  // kPathChars.
  for (char c : chars) {
    std::string next;
    next.reserve(result.size());
    for (char t : result) {
      if (t == c)
        next += replacement;
      else
        next += t;
    }
    result = std::move(next);
  }
  return result;
}

std::string DateTimeSuffix(const TDateTimeTexts& now) {
  std::string text = CheckAddDateInf ? now.Date : std::string();
  // The "-" is not in kPathChars and so survives the filter below; a time of "9:05:07" comes out
  // as "90507".
  if (CheckAddDateInf && CheckAddTimeInf) text += '-';
  if (CheckAddTimeInf) text += now.Time;
  return ReplaceChars(kPathChars, text, "");
}

std::string DateTimeStamp(const TDateTimeTexts& now) {
  return ReplaceChars(kPathChars, now.Date + "_" + now.Time, "-");
}

std::string MakeFileNamePrefix(std::string_view prefix, const TDateTimeTexts& now) {
  std::string name(prefix);
  name += kProductWord;
  if (CheckAddDateInf || CheckAddTimeInf) name += '_';
  name += DateTimeSuffix(now);
  return name;
}

std::string IncludeTrailingPathDelimiter(std::string_view folder) {
  std::string result(folder);
  // An empty folder becomes a lone backslash, the root of the current drive.
  if (result.empty() || result.back() != '\\') result += '\\';
  return result;
}

// Strips every trailing backslash, so a drive root "C:\" becomes "C:".
std::string ExcludeTrailingPathDelimiter(std::string_view folder) {
  while (!folder.empty() && folder.back() == '\\') folder.remove_suffix(1);
  return std::string(folder);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  while (!name.empty() && name.front() == '\\') name.remove_prefix(1);
  return ExcludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(folder) + std::string(name));
}

std::string FirstFreeFileName(std::string_view folder, std::string_view name,
                              std::string_view separator, std::string_view extension,
                              const TPathExists& exists) {
  const std::string base =
      IncludeTrailingPathDelimiter(folder) + std::string(name) + std::string(separator);
  // For "shot", "_" and ".png" this tries shot_1.png, then shot_2.png; a gap left by a deleted
  // file is filled first.
  for (uint64_t n = 1;; ++n) {
    std::string candidate = base + std::to_string(n) + std::string(extension);
    if (!exists(candidate)) return candidate;
  }
}

std::string FirstFreeFolderName(std::string_view folder, std::string_view name,
                                const std::function<TDateTimeTexts()>& now,
                                const TPathExists& exists, const std::function<void()>& wait) {
  const std::string base =
      IncludeTrailingPathDelimiter(folder) + std::string(name) + (IsBlank(name) ? "" : "_");
  for (;;) {
    // The clock is read anew in each round, since only a changed stamp can end the loop.
    std::string candidate = base + DateTimeStamp(now());
    if (!exists(candidate)) return candidate;
    if (wait) wait();
  }
}

std::string LocalTempFolderOf(std::string_view localAppData) {
  // The other two folder functions come through here, so this one check covers them too.
  if (IsBlank(localAppData))
    throw std::runtime_error("The local application data folder cannot be determined.");
  return JoinPath(localAppData, "Temp");
}

std::string AppTempFolderOf(std::string_view localAppData) {
  return JoinPath(LocalTempFolderOf(localAppData), "Quenvarlix\\Temp");
}

std::string GIFFramesFolderOf(std::string_view localAppData) {
  return JoinPath(AppTempFolderOf(localAppData), "GIF\\Frames");
}

std::string FormatFileSize(int64_t size, std::string_view decimalSeparator) {
  static constexpr const char* kUnits[] = {"Byte", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
  // The smallest i with size <= 1024^(i+1); int64 reaches EB at most.
  int unit = 0;
  double limit = 1024.0;
  // The comparison is strict: 1024 stays "1024.0 Byte" and 1536 becomes "1.5 KB". Negative sizes
  // stay in bytes.
  while (static_cast<double>(size) > limit && unit < 8) {
    ++unit;
    limit *= 1024.0;
  }
  const double value = static_cast<double>(size) / std::ldexp(1.0, 10 * unit);
  // "0.0" rounds halves away from zero.
  const auto tenths = static_cast<int64_t>(std::llround(value * 10.0));
  const int64_t whole = (tenths < 0 ? -tenths : tenths) / 10;
  const int64_t fraction = (tenths < 0 ? -tenths : tenths) % 10;
  std::string text = tenths < 0 ? "-" : "";
  text += std::to_string(whole);
  text += decimalSeparator;
  text += std::to_string(fraction);
  text += ' ';
  text += kUnits[unit];
  return text;
}

}  // namespace qv
