/*
 * Collects the monitors Windows reports into the Monitors list, turns them into plain geometries
 * and keeps the layout file in step with them. RefreshMonitorList has to run first, since the
 * layout check and FillMonitorRects draw on that list and GetPrimaryMonitorArea throws without it.
 * CheckMonitorLayoutFile then reads the file, lets CheckMonitorLayout choose between its records
 * and a rebuilt layout, stores the result in SavedMonRects and writes the file again if it was
 * rebuilt.
 */
#include "app/monitors_win.h"

#include <algorithm>
#include <stdexcept>

#include "app/file_names.h"
#include "app/message_texts.h"
#include "platform/text/wide_win.h"

namespace qv {

// Null before the first RefreshMonitorList and after FreeMonitors. A refresh keeps the list object
// but replaces its entries, so no pointer to an entry should be held across one.
std::unique_ptr<TMonitorEnum> Monitors;

namespace {

struct THandleCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};
using TFileHandle = std::unique_ptr<void, THandleCloser>;

TFileHandle OpenExclusive(const std::string& fileName, DWORD access, DWORD disposition) {
  // Share mode 0 keeps others from opening the file while this handle is open, and makes the call
  // fail if it is already open elsewhere.
  HANDLE h = CreateFileW(ToWide(fileName).c_str(), access, 0, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null. Mapping it to null lets callers
  // test the pointer and keeps the deleter from running on it.
  return TFileHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

bool ReadExactly(HANDLE h, uint8_t* data, uint64_t size) {
  while (size > 0) {
    // ReadFile takes a 32-bit length, so larger sizes go in pieces of 1 MiB: 2.5 MiB is asked for
    // as 1, 1 and 0.5.
    const DWORD piece = static_cast<DWORD>(std::min<uint64_t>(size, 1u << 20));
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with 0 bytes; without the second test the loop
    // would never end.
    if (!ReadFile(h, data, piece, &got, nullptr) || got == 0) return false;
    data += got;
    size -= got;
  }
  return true;
}

}  // namespace

BOOL CALLBACK MonitorEnumProc(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data) {
  // No exception may pass through the Windows code that calls this; FALSE ends the enumeration
  // instead.
  try {
    auto& list = *reinterpret_cast<TMonitorEnum*>(data);
    if (list.FirstCall) {
      list.Count = 0;
      list.Data.clear();
      list.FirstCall = false;
    }
    auto entry = std::make_unique<TMonitorsData>();
    entry->hm = monitor;
    entry->dc = dc;
    entry->r = *rect;
    entry->l = &list;
    // Numbered from 1, because Count is raised only after the entry is stored.
    entry->Index = static_cast<int16_t>(list.Count + 1);
    list.Data.push_back(std::move(entry));
    ++list.Count;
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

void EnumerateMonitors(TMonitorEnum& monitors) {
  monitors.FirstCall = true;
  // The call returns only after the last callback, so the loop below sees the complete list.
  EnumDisplayMonitors(nullptr, nullptr, MonitorEnumProc, reinterpret_cast<LPARAM>(&monitors));
  for (auto& m : monitors.Data) {
    m->MonitorInfoEx = MONITORINFOEXW{};
    // GetMonitorInfoW tells from cbSize that it is given the extended structure, so this must be
    // set before the call.
    m->MonitorInfoEx.cbSize = sizeof(MONITORINFOEXW);
    GetMonitorInfoW(m->hm, &m->MonitorInfoEx);
    m->ScaledSize = {};
    m->lIndent = 0;
    m->tIndent = 0;
    // Each refresh drops the working selection.
    m->Selected = false;
  }
}

void ScaleMonitorRects(TMonitorEnum& monitors, double factor) {
  for (auto& m : monitors.Data) {
    const RECT& r = m->MonitorInfoEx.rcMonitor;
    // The order is left, right, top, bottom, not that of RECT. With factor 0.1 a 1920 x 1080
    // monitor at the origin gives 0, 192, 0, 108.
    m->ScaledSize = {factor * r.left, factor * r.right, factor * r.top, factor * r.bottom};
  }
}

void RefreshMonitorList() {
  if (!Monitors) Monitors = std::make_unique<TMonitorEnum>();
  EnumerateMonitors(*Monitors);
}

void FreeMonitors() {
  Monitors.reset();
}

std::vector<TMonitorGeometry> MonitorGeometries(const TMonitorEnum* monitors) {
  // Null stands for the global list; if that is missing too, the result is empty.
  if (!monitors) monitors = Monitors.get();
  std::vector<TMonitorGeometry> result;
  if (!monitors) return result;
  for (const auto& m : monitors->Data) {
    const RECT& r = m->MonitorInfoEx.rcMonitor;
    result.push_back({r.left, r.top, r.right, r.bottom,
                      (m->MonitorInfoEx.dwFlags & MONITORINFOF_PRIMARY) != 0, m->Selected});
  }
  return result;
}

int FillMonitorRects(bool primaryOnly) {
  SavedMonRects = BuildMonRects(MonitorGeometries(), primaryOnly);
  return static_cast<int>(SavedMonRects.size());
}

void GetPrimaryMonitorArea() {
  if (!Monitors) throw std::runtime_error("Mons not assigned");
  for (const auto& m : Monitors->Data) {
    if (m->MonitorInfoEx.dwFlags != MONITORINFOF_PRIMARY) continue;
    const RECT& r = m->MonitorInfoEx.rcMonitor;
    PrimaryMonitorLeft = r.left;
    PrimaryMonitorTop = r.top;
    PrimaryMonitorWidth = r.right - r.left;
    PrimaryMonitorHeight = r.bottom - r.top;
    return;
  }
}

bool LoadRectsFromFile(const std::string& fileName, TRects& rects,
                       std::optional<int32_t> expectedCount) {
  try {
    TFileHandle file = OpenExclusive(fileName, GENERIC_READ, OPEN_EXISTING);
    LARGE_INTEGER fileSize{};
    if (!file || !GetFileSizeEx(file.get(), &fileSize)) return false;
    uint8_t header[4];
    if (!ReadExactly(file.get(), header, sizeof header)) return false;
    const int32_t count =
        static_cast<int32_t>(uint32_t{header[0]} | uint32_t{header[1]} << 8 |
                             uint32_t{header[2]} << 16 | uint32_t{header[3]} << 24);
    // Both checks come before anything is allocated: a count the file's size backs can
    // still be far more than there are monitors, and could never match them.
    if (expectedCount && count != *expectedCount) return false;
    // The size follows from the count, not from the file's length, so bytes after the last record
    // are never read.
    const std::optional<uint64_t> size =
        MonRectsDataSize(count, static_cast<uint64_t>(fileSize.QuadPart));
    if (!size) return false;
    std::vector<uint8_t> data(static_cast<size_t>(*size));
    std::copy(header, header + 4, data.begin());
    // The header is already consumed, so reading goes on at byte 4; for two monitors 40 bytes
    // remain.
    if (!ReadExactly(file.get(), data.data() + 4, *size - 4)) return false;
    std::optional<TRects> decoded = DecodeMonRects(data);
    if (!decoded) return false;
    // Assigned only after every check has passed: a failed load leaves the caller's records
    // untouched.
    rects = std::move(*decoded);
    return true;
  } catch (...) {
    return false;  // out of memory, say: the file is rebuilt like any unusable one
  }
}

bool SaveRectsToFile(const std::string& fileName, const TRects& rects) {
  TFileHandle file = OpenExclusive(fileName, GENERIC_WRITE, CREATE_ALWAYS);
  if (!file) return false;
  const std::vector<uint8_t> data = EncodeMonRects(rects);
  DWORD written = 0;
  // A write that stores fewer bytes than asked for counts as a failure too.
  return WriteFile(file.get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
         written == data.size();
}

void ShowMonitorLayoutSaveWarning() {
  MessageBoxW(nullptr, ToWide(MonitorSettingsSaveDiscError).c_str(), ToWide(WarningMsg).c_str(),
              MB_OK | MB_ICONWARNING);
}

bool CheckMonitorLayoutFile(const std::string& settingsFolder,
                            const TLayoutSaveFailed& onSaveFailed) {
  SavedMonRects.clear();
  const std::string fileName =
      IncludeTrailingPathDelimiter(settingsFolder) + kMonitorLayoutFileName;
  // Starts out holding an empty list so that the loader has something to fill; the reset after a
  // failed load tells CheckMonitorLayout that there are no records.
  std::optional<TRects> read(std::in_place);
  const std::vector<TMonitorGeometry> monitors = MonitorGeometries();
  if (!LoadRectsFromFile(fileName, *read, static_cast<int32_t>(monitors.size()))) read.reset();
  TLayoutCheck check = CheckMonitorLayout(std::move(read), monitors);
  SavedMonRects = std::move(check.Rects);
  // The rebuilt layout stays in force in memory even if saving fails; the result says whether it
  // was rebuilt, not whether it was saved.
  if (check.Rebuilt && !SaveRectsToFile(fileName, SavedMonRects) && onSaveFailed) onSaveFailed();
  return check.Rebuilt;
}

}  // namespace qv
