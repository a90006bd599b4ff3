#pragma once
// The GIF capture screen's decisions that need no window: the after-save kinds and
// what a predefined one stands for, the recording's set-up from the GIF settings, the
// system keys the selecting screen swallows, the job row's percent text, the frames
// folder it may delete and the delete hash it may keep.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/ui/geometry.h"
#include "recording/engine/ippi_resizer.h"
#include "recording/engine/recorder_types.h"
#include "recording/gif/gif_types.h"

namespace qv {

enum TEnumAfterSave : uint8_t { asNone, asSave, asUpload, asPreDefin };
// One bit per kind: asNone bit 0, asSave bit 1, asUpload bit 2, asPreDefin bit 3.
using TSetAfterSave = uint8_t;

constexpr TSetAfterSave AfterSaveSet(std::initializer_list<TEnumAfterSave> kinds) {
  TSetAfterSave set = 0;
  for (TEnumAfterSave kind : kinds) set = static_cast<TSetAfterSave>(set | 1u << kind);
  return set;
}
constexpr bool InAfterSave(TSetAfterSave set, TEnumAfterSave kind) {
  return (set >> kind & 1u) != 0;
}

// [asPreDefin] becomes what the settings say at this moment, so that a change in the
// settings dialog during the recording cannot leave it with nothing to do; a set
// without it is kept. Nothing (0) when neither setting is on.
TSetAfterSave ResolveAfterSave(TSetAfterSave set, bool checkSaveGIF, bool checkUploadGIF);

// What the end of encoding does with a resolved set.
enum class TGIFFinishStep { gfsNone, gfsSave, gfsUpload, gfsSaveAndUpload };
TGIFFinishStep FinishStepFor(TSetAfterSave set);

// Everything the screen hands to its recorder, grabber, optimizer and encoder.
struct TGIFRecordingSetup {
  TRect Area;        // the selection cut to the monitor, monitor coordinates
  TRect ClientArea;  // what the grabber gets
  TRect FrameArea;   // the recorded area on the screen, for the recording frame
  TSize OutputSize;
  TIPPIFilter FilterType = fNearest;
  int FramePerSecond = 0;
  int RecordTime = 0;  // ms
  TColorReduction GIFColorReduction = rmNone;
  TDitherMode GIFDitherMode = dmNearest;
  bool UseColorQuantizationDithering = false;
  bool UseLoop = true;
  uint16_t LoopCount = 0;
  TOptimizerMode OptimizerMode = omVFR;
  bool ShowMouse = false;
};

// From the GIF settings now in force. `selection` is relative to `monitor` (screen
// coordinates); the desktop-duplication grabber takes monitor coordinates, GDI the
// virtual screen's.
TGIFRecordingSetup MakeRecordingSetup(const TRect& selection, const TRect& monitor,
                                      bool duplication);

// The temp disk a recording takes: one 32-bit frame file of the output size for each frame
// that differs from the one before it (repeats are never written), so only the screen
// decides how much of the record time's frames reach the disk.
uint64_t FrameFileBytes(TSize outputSize);
// What a recording leaves free on the temp disk: the files of a second of frames, which the
// grab may queue before the disk is looked at again, and room for the system.
uint64_t RecordingDiskReserve(TSize outputSize, int framesPerSecond);
// The room without which a recording cannot even begin: the reserve and the frames of its
// first seconds (of all of it when it is shorter).
uint64_t RecordingStartBytes(TSize outputSize, int framesPerSecond, int recordTimeMs);

// What the encode of a recording holds in memory for each frame it keeps: the frame's 8-bit
// pixels in the GIF image until the save, and as much again when the GIF is made in memory
// for an upload.
uint64_t EncodeFrameBytes(TSize outputSize, bool gifInMemory);
// What the encode needs beside its frames: the frame files and pixels its threads read and
// convert, the frames prepared ahead and compressed by the save, a second of frames the grab
// may queue before the recording is looked at again, and room for the program.
uint64_t EncodeMemoryReserve(TSize outputSize, int framesPerSecond, int helpers);
// The whole seconds of frames, each one differing, that `freeBytes` holds above the reserve:
// how long a recording can last before the disk watch stops it.
int RecordingRoomSeconds(TSize outputSize, int framesPerSecond, uint64_t freeBytes);

// The keys a low-level keyboard hook swallows while the area is chosen: Ctrl+Esc,
// Alt+Tab, Alt+Esc and the Windows keys, down and up alike.
bool IsSwallowedSystemKey(uint32_t vkCode, uint32_t flags, bool ctrlDown);

// "12.5%": one decimal, halves away from zero, the locale's separator.
std::string PercentText(double percent, std::string_view decimalSeparator);

// Only a strict subfolder of the program's frames folder may be deleted with its
// content: nothing blank, relative, or at or above that folder.
bool IsRecordingFramesFolder(std::string_view folder, std::string_view framesFolder);

// The server's delete hash goes into a request path later: kept only when it is
// letters and digits, else dropped.
std::string HistoryDeleteHash(std::string_view deleteHash);

}  // namespace qv
