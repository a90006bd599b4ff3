#pragma once
// The enumerated monitors of the desktop and the monitor-layout file on disk.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/monitor_layout.h"

namespace qv {

// A monitor rectangle times a scale factor (four edges, not a size).
struct TSizeF {
  double Left = 0;
  double Right = 0;
  double Top = 0;
  double Bottom = 0;
};

struct TMonitorEnum;

struct TMonitorsData {
  HMONITOR hm = nullptr;
  HDC dc = nullptr;  // the enumeration runs without a DC
  RECT r{};          // as the enumeration reported it
  TMonitorEnum* l = nullptr;
  MONITORINFOEXW MonitorInfoEx{};
  TSizeF ScaledSize;
  int16_t lIndent = 0;  // offsets of the monitor's tile in the settings dialog's map
  int16_t tIndent = 0;
  int16_t Index = 0;  // place in the enumeration, from 1
  bool Selected = false;
};
using PMonitorsData = TMonitorsData*;

// Entries stay at their addresses until the next enumeration replaces them.
struct TMonitorEnum {
  bool FirstCall = false;
  int Count = 0;
  std::vector<std::unique_ptr<TMonitorsData>> Data;
};

extern std::unique_ptr<TMonitorEnum> Monitors;

void EnumerateMonitors(TMonitorEnum& monitors);
BOOL CALLBACK MonitorEnumProc(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data);
void ScaleMonitorRects(TMonitorEnum& monitors, double factor);

void RefreshMonitorList();
void FreeMonitors();
// The monitors of `monitors` (Monitors when null) as the layout code sees them.
std::vector<TMonitorGeometry> MonitorGeometries(const TMonitorEnum* monitors = nullptr);
// Fills SavedMonRects from Monitors; returns the number of records.
int FillMonitorRects(bool primaryOnly);
// Throws std::runtime_error("Mons not assigned") before any enumeration.
void GetPrimaryMonitorArea();

// Read and written with exclusive sharing; false on any failure (missing, short,
// locked, impossible count, a count other than `expectedCount` when one is given).
bool LoadRectsFromFile(const std::string& fileName, TRects& rects,
                       std::optional<int32_t> expectedCount = std::nullopt);
bool SaveRectsToFile(const std::string& fileName, const TRects& rects);

// Called when a rebuilt layout could not be written.
using TLayoutSaveFailed = std::function<void()>;
// The warning box without owner: MonitorSettingsSaveDiscError in WarningMsg.
void ShowMonitorLayoutSaveWarning();

// Reads "data.bin" in `settingsFolder`, rebuilds and writes it when it is missing,
// unreadable or does not match Monitors, and leaves the layout in force in
// SavedMonRects. Returns true when the file was rebuilt.
bool CheckMonitorLayoutFile(const std::string& settingsFolder,
                            const TLayoutSaveFailed& onSaveFailed = ShowMonitorLayoutSaveWarning);

}  // namespace qv
