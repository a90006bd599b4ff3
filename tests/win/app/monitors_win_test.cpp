/*
 * Checks the list of the system's monitors and the file data.bin that remembers which of them are
 * selected. RefreshMonitorList fills Monitors, CheckMonitorLayoutFile compares the file with that
 * list and either loads it into SavedMonRects or rebuilds it, and CalcSelectedMonitorsBounds then
 * derives the selected area from SavedMonRects. The calls must come in that order, and they share
 * their results through globals, which the fixture resets. The file cases cover missing, damaged,
 * outdated, huge and locked files; a last test needs a display with two monitors.
 */
#include "app/monitors_win.h"

#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/text/wide_win.h"
#include "tests/support/test_paths.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

// Windows puts the primary monitor's upper left corner at the origin, so its size is also its
// right and bottom edge.
RECT Primary() {
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

class MonitorList : public ::testing::Test {
 protected:
  void SetUp() override { FreeMonitors(); }
  void TearDown() override {
    FreeMonitors();
    SavedMonRects.clear();
  }
  // The rebuilt layout: every monitor, only the primary selected.
  static TRects PrimaryOnly() {
    TRects rects;
    for (const auto& m : Monitors->Data) {
      const RECT& r = m->MonitorInfoEx.rcMonitor;
      // The fifth value is the Selected flag, true just for the monitor that the system marks as
      // primary.
      rects.push_back({r.left, r.top, r.right, r.bottom,
                       (m->MonitorInfoEx.dwFlags & MONITORINFOF_PRIMARY) != 0});
    }
    return rects;
  }
  // Must stay ahead of Folder and File: members are initialised in the order of declaration, and
  // both take their paths from it.
  test::TTempFolder Temp;
  const std::string Folder = Temp.Utf8();
  const std::string File = Temp.File("data.bin");
  int Warnings = 0;
  TLayoutSaveFailed CountWarnings() {
    // The callback holds a pointer to the fixture, so it may be used only while the test runs.
    return [this] { ++Warnings; };
  }
};

TEST_F(MonitorList, EnumerationNumbersTheSystemsMonitorsFromOne) {
  RefreshMonitorList();
  ASSERT_TRUE(Monitors);
  const int count = GetSystemMetrics(SM_CMONITORS);
  ASSERT_EQ(static_cast<int>(Monitors->Data.size()), count);
  EXPECT_EQ(Monitors->Count, count);
  int primaries = 0;
  for (int i = 0; i < count; ++i) {
    const TMonitorsData& m = *Monitors->Data[static_cast<size_t>(i)];
    // Index counts from 1 while Data counts from 0, so Data[0] carries Index 1.
    EXPECT_EQ(m.Index, i + 1);
    // Each entry points back to the list that holds it.
    EXPECT_EQ(m.l, Monitors.get());
    EXPECT_EQ(m.dc, nullptr);
    EXPECT_EQ(m.MonitorInfoEx.cbSize, sizeof(MONITORINFOEXW));
    EXPECT_TRUE(EqualRect(&m.r, &m.MonitorInfoEx.rcMonitor));
    EXPECT_FALSE(m.Selected);
    if (m.MonitorInfoEx.dwFlags & MONITORINFOF_PRIMARY) {
      ++primaries;
      const RECT p = Primary();
      EXPECT_TRUE(EqualRect(&m.MonitorInfoEx.rcMonitor, &p));
    }
  }
  EXPECT_EQ(primaries, 1);
}

TEST_F(MonitorList, ARefreshReplacesTheEntries) {
  RefreshMonitorList();
  // These values are set by hand so that the second refresh has something to lose; an entry
  // carried over would still show them.
  Monitors->Data[0]->Selected = true;
  Monitors->Data[0]->lIndent = 7;
  ScaleMonitorRects(*Monitors, 0.5);
  EXPECT_DOUBLE_EQ(Monitors->Data[0]->ScaledSize.Right,
                   0.5 * Monitors->Data[0]->MonitorInfoEx.rcMonitor.right);
  RefreshMonitorList();
  // An unchanged count shows that the new entries replaced the old ones and were not appended to
  // them.
  EXPECT_EQ(Monitors->Count, GetSystemMetrics(SM_CMONITORS));
  EXPECT_EQ(static_cast<int>(Monitors->Data.size()), Monitors->Count);
  EXPECT_FALSE(Monitors->Data[0]->Selected);
  EXPECT_EQ(Monitors->Data[0]->lIndent, 0);
  EXPECT_EQ(Monitors->Data[0]->ScaledSize.Right, 0.0);
}

TEST_F(MonitorList, PrimaryAreaNeedsAnEnumeration) {
  // The inner handler checks the message and throws again, so the outer macro can still check the
  // type.
  EXPECT_THROW(
      {
        try {
          GetPrimaryMonitorArea();
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Mons not assigned");
          throw;
        }
      },
      std::runtime_error);
  RefreshMonitorList();
  GetPrimaryMonitorArea();
  const RECT p = Primary();
  EXPECT_EQ(PrimaryMonitorLeft, p.left);
  EXPECT_EQ(PrimaryMonitorTop, p.top);
  // Width can be compared with the right edge because the primary starts at 0.
  EXPECT_EQ(PrimaryMonitorWidth, p.right);
  EXPECT_EQ(PrimaryMonitorHeight, p.bottom);
}

TEST_F(MonitorList, AMissingFileIsRebuiltWithThePrimaryAndWritten) {
  RefreshMonitorList();
  // True means that the layout had to be rebuilt, false that the file was accepted as it is.
  EXPECT_TRUE(CheckMonitorLayoutFile(Folder, CountWarnings()));
  EXPECT_EQ(SavedMonRects, PrimaryOnly());
  EXPECT_EQ(test::ReadBytes<Bytes>(File), EncodeMonRects(PrimaryOnly()));
  EXPECT_EQ(Warnings, 0);
  ASSERT_TRUE(CalcSelectedMonitorsBounds());
  EXPECT_EQ(GetSelectedAreaRect(), (TRect{0, 0, Primary().right, Primary().bottom}));
}

TEST_F(MonitorList, AMatchingFileKeepsTheSelectionAndItsTrailingBytes) {
  RefreshMonitorList();
  TRects layout = PrimaryOnly();
  Bytes data = EncodeMonRects(layout);
  // The file starts with a count of 4 bytes, and a record holds four coordinates of 4 bytes and
  // then the flag. The first record's flag is therefore at 4 + 16 = 20, and any value but zero
  // there reads as selected.
  data[20] = 2;  // "selected" written by someone else
  data.insert(data.end(), {0xDE, 0xAD});
  test::WriteBytes(File, data);
  EXPECT_FALSE(CheckMonitorLayoutFile(Folder, CountWarnings()));
  EXPECT_EQ(SavedMonRects, layout);
  // An accepted file is left untouched, with its odd flag and the two extra bytes.
  EXPECT_EQ(test::ReadBytes<Bytes>(File), data);  // not rewritten
  // The next write stores 1 and nothing behind the records.
  ASSERT_TRUE(SaveRectsToFile(File, SavedMonRects));
  EXPECT_EQ(test::ReadBytes<Bytes>(File), EncodeMonRects(layout));
}

TEST_F(MonitorList, HostileOrStaleFilesAreRebuilt) {
  RefreshMonitorList();
  TRects nothingSelected = PrimaryOnly();
  for (auto& r : nothingSelected) r.Selected = false;
  TRects moved = PrimaryOnly();
  // One pixel of difference is enough to make the saved layout outdated.
  moved[0].Right += 1;
  TRects extra = PrimaryOnly();
  extra.push_back({5000, 0, 6000, 1000, true});
  const struct {
    const char* name;
    Bytes data;
  } cases[] = {
      {"empty", {}},
      {"count 0", {0, 0, 0, 0}},
      {"count $7FFFFFFF", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
      {"nothing selected", EncodeMonRects(nothingSelected)},
      {"a moved monitor", EncodeMonRects(moved)},
      {"one monitor more", EncodeMonRects(extra)},
  };
  for (const auto& c : cases) {
    // Each round overwrites the valid file that the round before it left behind, so no case
    // depends on another.
    test::WriteBytes(File, c.data);
    EXPECT_TRUE(CheckMonitorLayoutFile(Folder, CountWarnings())) << c.name;
    EXPECT_EQ(SavedMonRects, PrimaryOnly()) << c.name;
    EXPECT_EQ(test::ReadBytes<Bytes>(File), EncodeMonRects(PrimaryOnly())) << c.name;
  }
  EXPECT_EQ(Warnings, 0);
}

// The highest the process's memory has been, as the system counts it.
size_t PeakBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  // Both figures are peaks that never fall, so memory that was taken and already given back still
  // shows. They cover the whole process, which is why callers compare a reading from before with
  // one from after.
  return std::max(counters.PeakWorkingSetSize, counters.PeakPagefileUsage);
}

// A file of `size` bytes, all zero but its count: no disk is used for the rest.
void WriteSparseLayout(const std::string& file, int32_t count, uint64_t size) {
  HANDLE h = CreateFileW(ToWide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // A failed ASSERT in a helper leaves just the helper; the test that called it goes on.
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, &count, sizeof count, &written, nullptr);
  LARGE_INTEGER end;
  // The file pointer is moved to the wanted size and the file's end set there, so the length grows
  // without the records being written.
  end.QuadPart = static_cast<LONGLONG>(size);
  EXPECT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h));
  CloseHandle(h);
}

// A count that the file's size backs is still refused before a byte of it is held
// when it is not the number of monitors: it could never match them.
TEST_F(MonitorList, AHugeCountIsRefusedBeforeItsRecordsAreRead) {
  RefreshMonitorList();
  const struct {
    const char* name;
    int32_t count;
  } cases[] = {{"100,000,000 records (2 GB)", 100'000'000},
               {"the largest count (43 GB)", INT32_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The count is widened before it is multiplied, as the larger product does not fit in 32 bits:
    // 20 * 2,147,483,647 + 4 is 42,949,672,944. The smaller file has 2,000,000,004 bytes.
    WriteSparseLayout(File, c.count, 4 + 20 * uint64_t(c.count));
    const size_t peak = PeakBytes();
    const DWORD start = GetTickCount();
    EXPECT_TRUE(CheckMonitorLayoutFile(Folder, CountWarnings()));
    // The unsigned difference stays right even if the tick counter wraps to zero in between.
    EXPECT_LT(GetTickCount() - start, 1000u);
    // The allowance is 100 MiB, far below the 2 GB that even the smaller case would need if its
    // records were held.
    EXPECT_LT(PeakBytes(), peak + (size_t{100} << 20)) << "held the records";
    EXPECT_EQ(SavedMonRects, PrimaryOnly());
    EXPECT_EQ(test::ReadBytes<Bytes>(File), EncodeMonRects(PrimaryOnly()));
  }
  EXPECT_EQ(Warnings, 0);
}

TEST_F(MonitorList, ALockedFileIsRebuiltInMemoryWithAWarning) {
  RefreshMonitorList();
  TRects layout = PrimaryOnly();
  test::WriteBytes(File, EncodeMonRects(layout));
  // Share mode 0 makes every other attempt to open the file fail until this handle is closed, for
  // reading as well as for writing.
  HANDLE lock = CreateFileW(ToWide(File).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  TRects read;
  EXPECT_FALSE(LoadRectsFromFile(File, read));
  EXPECT_TRUE(CheckMonitorLayoutFile(Folder, CountWarnings()));
  CloseHandle(lock);
  // The file can be neither read nor written, yet the caller is warned once, and the layout in
  // memory is usable all the same.
  EXPECT_EQ(Warnings, 1);
  EXPECT_EQ(SavedMonRects, PrimaryOnly());
}

// Two monitors, as tests/win/app/two_monitors.sh arranges them under Xephyr
// (Xinerama heads; Wine moves the primary to the origin and enumerates it first).
struct TLayout {
  // The value of QV_MONITOR_LAYOUT that selects this arrangement.
  const char* name;
  RECT primary, second;
};
const TLayout kLayouts[] = {
    {"side", {0, 0, 1280, 800}, {1280, 0, 2304, 768}},
    {"left", {0, 0, 1024, 768}, {-1280, 0, 0, 800}},
    {"above", {0, 0, 1024, 768}, {0, -800, 1280, 0}},
};

// Gives null both when the variable is not set and when its value names no known layout; the test
// is skipped in either case.
const TLayout* RequestedLayout() {
  const char* name = std::getenv("QV_MONITOR_LAYOUT");
  if (!name) return nullptr;
  for (const TLayout& l : kLayouts)
    if (std::string(name) == l.name) return &l;
  return nullptr;
}

TEST_F(MonitorList, TwoMonitorLayout) {
  const TLayout* layout = RequestedLayout();
  if (!layout) GTEST_SKIP() << "needs the two-monitor display of two_monitors.sh";
  RefreshMonitorList();
  ASSERT_EQ(Monitors->Count, 2);
  const RECT& first = Monitors->Data[0]->MonitorInfoEx.rcMonitor;
  const RECT& second = Monitors->Data[1]->MonitorInfoEx.rcMonitor;
  EXPECT_TRUE(EqualRect(&first, &layout->primary)) << layout->name;
  EXPECT_TRUE(EqualRect(&second, &layout->second)) << layout->name;
  EXPECT_EQ(Monitors->Data[0]->MonitorInfoEx.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
  EXPECT_EQ(Monitors->Data[1]->Index, 2);
  GetPrimaryMonitorArea();
  EXPECT_EQ(PrimaryMonitorWidth, layout->primary.right - layout->primary.left);

  // First start: the primary alone.
  ASSERT_TRUE(CheckMonitorLayoutFile(Folder, CountWarnings()));
  ASSERT_TRUE(CalcSelectedMonitorsBounds());
  const RECT& p = layout->primary;
  EXPECT_EQ(GetSelectedAreaRect(), (TRect{p.left, p.top, p.right, p.bottom}));

  // The settings dialog selects the second monitor alone; it survives a restart.
  Monitors->Data[1]->Selected = true;
  // Carries the list's Selected flags over into SavedMonRects, which is what gets written next.
  ASSERT_EQ(FillMonitorRects(false), 2);
  ASSERT_TRUE(SaveRectsToFile(File, SavedMonRects));
  // A refresh clears Selected in the list, so the selection found afterwards can only have come
  // from the file.
  RefreshMonitorList();
  EXPECT_FALSE(CheckMonitorLayoutFile(Folder, CountWarnings()));
  ASSERT_TRUE(CalcSelectedMonitorsBounds());
  const RECT& s = layout->second;
  EXPECT_EQ(GetSelectedAreaRect(), (TRect{s.left, s.top, s.right, s.bottom}));
  // The height follows the selected monitor and not the primary: in the "side" layout it is 768,
  // not 800.
  EXPECT_EQ(OriginMonitorHeight, s.bottom - s.top);

  // Both: the bounding box, starting left of or above the primary where the second is.
  SavedMonRects[0].Selected = true;
  ASSERT_TRUE(CalcSelectedMonitorsBounds());
  RECT both;
  // For "left" the union is {-1280, 0, 1024, 800} and for "above" {0, -800, 1280, 768}, so the
  // selected area must cope with negative origins.
  UnionRect(&both, &p, &s);
  EXPECT_EQ(GetSelectedAreaRect(), (TRect{both.left, both.top, both.right, both.bottom}));
  EXPECT_EQ(Warnings, 0);
}

}  // namespace
}  // namespace qv
