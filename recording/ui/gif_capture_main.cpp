/*
 * Holds the capture screen's rules as functions that keep no state of their own.
 * MakeRecordingSetup reads the global settings once and returns a copy, so later changes to them
 * do not reach a set-up already made. The disk and memory estimates build on the size of one
 * frame, count in 64 bits and take negative rates as 0. The last functions decide which keys to
 * swallow and which text, folder and hash to let through.
 */
#include "recording/ui/gif_capture_main.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/settings_store.h"
#include "app/shell_operations.h"
#include "online/upload_validation.h"
#include "platform/text/ascii.h"
#include "recording/ui/gif_area_geometry.h"

namespace qv {

TSetAfterSave ResolveAfterSave(TSetAfterSave set, bool checkSaveGIF, bool checkUploadGIF) {
  if (!InAfterSave(set, asPreDefin)) return set;
  // The predefined kind overrides the others in the set. With both settings on, the result is bits
  // 1 and 2, that is 6.
  TSetAfterSave resolved = 0;
  if (checkSaveGIF) resolved |= AfterSaveSet({asSave});
  if (checkUploadGIF) resolved |= AfterSaveSet({asUpload});
  return resolved;
}

TGIFFinishStep FinishStepFor(TSetAfterSave set) {
  // asNone and an unresolved asPreDefin both lead to gfsNone, so the set must be resolved first.
  const bool save = InAfterSave(set, asSave), upload = InAfterSave(set, asUpload);
  if (save && upload) return TGIFFinishStep::gfsSaveAndUpload;
  if (upload) return TGIFFinishStep::gfsUpload;
  if (save) return TGIFFinishStep::gfsSave;
  return TGIFFinishStep::gfsNone;
}

TGIFRecordingSetup MakeRecordingSetup(const TRect& selection, const TRect& monitor,
                                      bool duplication) {
  TGIFRecordingSetup s;
  s.Area = ClampAreaToMonitor(selection, monitor.Width(), monitor.Height());
  // On a monitor that starts at 1920, an area at 100 has its frame at 2020.
  s.FrameArea = TRect::Bounds(monitor.Left + s.Area.Left, monitor.Top + s.Area.Top, s.Area.Width(),
                              s.Area.Height());
  s.ClientArea = duplication ? s.Area : s.FrameArea;
  // One number holds both sizes: width in the low 16 bits, height above them. 0 keeps the area's
  // own size.
  if (GIFOutputSize != 0)
    s.OutputSize = {static_cast<int>(GIFOutputSize & 0xFFFF),
                    static_cast<int>(GIFOutputSize >> 16)};
  else
    s.OutputSize = {s.Area.Width(), s.Area.Height()};
  s.FilterType = GIFFilterType == 1 ? fLinear : fNearest;
  s.FramePerSecond = GIFFPSValue;
  s.RecordTime = GIFRecordTime * 1000;
  // The setting is the list's index; the list starts at rmWindows20.
  s.GIFColorReduction = static_cast<TColorReduction>(GIFColorReduction + 1);
  s.GIFDitherMode = static_cast<TDitherMode>(GIFDither);
  s.UseColorQuantizationDithering = CheckUseColorQuantizationAndDithering;
  s.UseLoop = CheckLoopedGIFAnimation;
  // A loop count of 0 stands for endless repetition.
  s.LoopCount = CheckInfinityGIFLoop ? 0 : GIFLoopCount;
  s.OptimizerMode = CheckRemoveDuplicateFrames ? omVFR : omCFR;
  s.ShowMouse = CheckGIFMouseShow;
  return s;
}

uint64_t FrameFileBytes(TSize outputSize) {
  if (outputSize.cx <= 0 || outputSize.cy <= 0) return 0;
  constexpr uint64_t kBitmapHeader = 14 + 40;
  // Rows of 32-bit pixels need no padding: 100 by 50 gives 54 + 20000 = 20054 bytes. The casts
  // come before the product so that it cannot overflow an int.
  return kBitmapHeader + uint64_t(outputSize.cx) * 4u * uint64_t(outputSize.cy);
}

uint64_t RecordingDiskReserve(TSize outputSize, int framesPerSecond) {
  constexpr uint64_t kSystemRoom = uint64_t{32} << 20;
  return kSystemRoom + FrameFileBytes(outputSize) * uint64_t(std::max(framesPerSecond, 0));
}

uint64_t RecordingStartBytes(TSize outputSize, int framesPerSecond, int recordTimeMs) {
  constexpr int kFirstMs = 3000;
  const int ms = std::clamp(recordTimeMs, 0, kFirstMs);
  const int fps = std::max(framesPerSecond, 0);
  // The first frame comes at the start, one more at every tick after it.
  const uint64_t frames = uint64_t(fps) * uint64_t(ms) / 1000u + 1u;
  // At 10 frames a second and 5000 ms, the time is cut to 3000 ms: 31 frames, on top of the 10 in
  // the reserve.
  return RecordingDiskReserve(outputSize, fps) + FrameFileBytes(outputSize) * frames;
}

uint64_t EncodeFrameBytes(TSize outputSize, bool gifInMemory) {
  if (outputSize.cx <= 0 || outputSize.cy <= 0) return 0;
  const uint64_t pixels = uint64_t(outputSize.cx) * uint64_t(outputSize.cy);
  return gifInMemory ? 2 * pixels : pixels;
}

uint64_t EncodeMemoryReserve(TSize outputSize, int framesPerSecond, int helpers) {
  constexpr uint64_t kProgramRoom = uint64_t{64} << 20;
  // The helpers and the thread that hands them work.
  const uint64_t threads = uint64_t(std::max(helpers, 0)) + 1;
  // With 3 helpers at 10 frames a second, this is 4 frame files and 3 * 4 + 10 = 22 frames of
  // 8-bit pixels, plus the fixed room.
  return kProgramRoom + FrameFileBytes(outputSize) * threads +
         EncodeFrameBytes(outputSize, false) *
             (3 * threads + uint64_t(std::max(framesPerSecond, 0)));
}

int RecordingRoomSeconds(TSize outputSize, int framesPerSecond, uint64_t freeBytes) {
  const uint64_t reserve = RecordingDiskReserve(outputSize, framesPerSecond);
  const uint64_t perSecond = FrameFileBytes(outputSize) * uint64_t(std::max(framesPerSecond, 0));
  constexpr int kUnlimited = std::numeric_limits<int>::max();
  // Must come before the division below, which would otherwise divide by 0.
  if (perSecond == 0) return kUnlimited;  // nothing is written
  // The numbers are unsigned: less free space than the reserve would wrap round to a huge rest.
  if (freeBytes <= reserve) return 0;
  // Limited while still in 64 bits, so the cast to int cannot overflow.
  return static_cast<int>(std::min<uint64_t>((freeBytes - reserve) / perSecond, kUnlimited));
}

bool IsSwallowedSystemKey(uint32_t vkCode, uint32_t flags, bool ctrlDown) {
  constexpr uint32_t kEscape = 0x1B, kTab = 0x09, kLeftWin = 91, kRightWin = 92;
  constexpr uint32_t kAltDown = 0x20;  // LLKHF_ALTDOWN
  // The hook's flags tell of Alt but not of Ctrl, which the caller has to pass in.
  const bool alt = (flags & kAltDown) != 0;
  return (vkCode == kEscape && (ctrlDown || alt)) || (vkCode == kTab && alt) ||
         vkCode == kLeftWin || vkCode == kRightWin;
}

std::string PercentText(double percent, std::string_view decimalSeparator) {
  // Rounded to tenths before it is split, so that 99.96 carries over to 100.0, and -0.04 becomes
  // 0.0 without a minus sign.
  const auto tenths = static_cast<int64_t>(std::llround(percent * 10.0));
  const int64_t magnitude = tenths < 0 ? -tenths : tenths;
  std::string text = tenths < 0 ? "-" : "";
  text += std::to_string(magnitude / 10);
  text += decimalSeparator;
  text += std::to_string(magnitude % 10);
  text += '%';
  return text;
}

bool IsRecordingFramesFolder(std::string_view folder, std::string_view framesFolder) {
  const std::string_view trimmed = TrimBlank(folder);
  // Blank paths are ruled out before the path check; the folder is compared without the blanks
  // around it.
  return !trimmed.empty() && !IsBlank(framesFolder) && IsDeletablePath(trimmed, framesFolder);
}

std::string HistoryDeleteHash(std::string_view deleteHash) {
  // An unfit hash is dropped whole, not shortened to its valid part; the caller gets an empty
  // string.
  return IsValidDeleteHash(deleteHash) ? std::string(deleteHash) : std::string();
}

}  // namespace qv
