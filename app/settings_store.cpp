/*
 * Fills the global settings variables from an ISettingsSource and replaces values outside their
 * allowed range by the built-in defaults. Two tables tie registry names to variables and defaults,
 * so loading, resetting and default lookup work from the same rows. Small typed helpers ask the
 * source for a value and narrow it to the variable's width before any range is tested. The GIF
 * values are stored unchecked first, so ValidateGIFSettings has to run after ReadGIFSettings.
 * Corrections stay in memory: nothing here writes back to the source.
 */
#include "app/settings_store.h"

#include <algorithm>
#include <cstring>

#include "app/hotkeys.h"
#include "platform/text/utf.h"

namespace qv {

// Without initialisers, these variables start as zero, false or empty, which is not the same as
// their defaults: JPEGQuality is 0, not 75, until ReadGeneralSettings or ResetSettingsToDefaults
// has run.
uint32_t HKeyTakeScrShot;
bool CheckTakeScrShot;
uint32_t HKeyNowScrSave;
bool CheckNowScrSave;
uint32_t HKeyNowGetScrLink;
bool CheckNowGetScrLink;
uint32_t HKeyGIFCapture;
bool CheckHKeyGIFCapture;
uint32_t HKeyGIFStopAndSave;
bool CheckHKeyGIFStopAndSave;
uint32_t HKeyGIFPauseAndResume;
bool CheckHKeyGIFPauseAndResume;
std::string LangCode;
bool CheckStartupWin;
bool SilentMode;
bool CheckMouseShow;
bool CheckAfterGetLink;
bool CheckCopyLink;
bool CheckCloseLinkWindow;
bool CheckOpenLink;
bool CheckNotLinkSave;
bool CheckAskAlwaysSavePath;
bool CheckSaveGIF;
bool CheckUploadGIF;
bool CheckUseColorQuantizationAndDithering;
bool CheckRemoveDuplicateFrames;
bool CheckInfinityGIFLoop;
bool CheckLoopedGIFAnimation;
bool CheckGIFMouseShow;
bool CheckUseCountDown;
bool CheckAfterGetOpenLink;
bool CheckAddDateInf;
bool CheckAddTimeInf;
bool CheckPlaySound;
std::string BrowserName;
std::string BrowserPath;
uint8_t FilterIndex;
uint8_t FileType;
uint8_t JPEGQuality;
std::string SavePath;
int8_t GIFDither;
int8_t GIFColorReduction;
int8_t GIFRecordTime;
uint32_t GIFFrameColor;
uint16_t GIFLoopCount;
int8_t GIFFPSValue;
uint32_t GIFOutputSize;
int8_t GIFFilterType;
std::string ImageHostClientID;
std::string UploadServerHost;
std::string ServiceSiteHost;
std::string UpdatePublisher;
std::string ImageHostAPIHost;
std::vector<intptr_t> NotifyWindows;

namespace {

// One row joins a hotkey's two registry values to the variables they fill. The pointers lead to
// globals, so they stay valid for the whole run.
struct THotkeySetting {
  std::string_view HKeyName;
  uint32_t* HKey;
  uint32_t Default;
  std::string_view CheckName;
  bool* Check;
};

// A new row is loaded and reset without further code. Example of a default: 0x2C0003 is virtual
// key 0x2C (Print Screen) with modifier bits 3, which is Alt 1 plus Ctrl 2.
const THotkeySetting kHotkeys[] = {
    {"HKeyTakeScrShot", &HKeyTakeScrShot, 0x2C0000, "CheckTakeScrShot", &CheckTakeScrShot},
    {"HKeyNowScrSave", &HKeyNowScrSave, 0x2C0002, "CheckNowScrSave", &CheckNowScrSave},
    {"HKeyNowGetScrLink", &HKeyNowGetScrLink, 0x2C0004, "CheckNowGetScrLink", &CheckNowGetScrLink},
    {"HKeyGIFCapture", &HKeyGIFCapture, 0x2C0003, "CheckHKeyGIFCapture", &CheckHKeyGIFCapture},
    {"HKeyGIFStopAndSave", &HKeyGIFStopAndSave, 0x780000, "CheckHKeyGIFStopAndSave",
     &CheckHKeyGIFStopAndSave},
    {"HKeyGIFPauseAndResume", &HKeyGIFPauseAndResume, 0x790000, "CheckHKeyGIFPauseAndResume",
     &CheckHKeyGIFPauseAndResume},
};

struct TBoolSetting {
  std::string_view Name;
  bool* Var;
  bool Default;
};

// In load order, from CheckStartupWin to CheckPlaySound.
const TBoolSetting kBooleans[] = {
    {"CheckStartupWin", &CheckStartupWin, true},
    {"StartSilentMod", &SilentMode, false},
    {"CheckMouseShow", &CheckMouseShow, true},
    {"CheckAfterGetLink", &CheckAfterGetLink, true},
    {"CheckCopyLink", &CheckCopyLink, false},
    {"CheckCloseLinkWindow", &CheckCloseLinkWindow, false},
    {"CheckOpenLink", &CheckOpenLink, true},
    {"CheckNotLinkSave", &CheckNotLinkSave, false},
    {"CheckAskAlwaysSavePath", &CheckAskAlwaysSavePath, true},
    {"CheckSaveGIF", &CheckSaveGIF, false},
    {"CheckUploadGIF", &CheckUploadGIF, true},
    {"CheckUseColorQuantizationAndDithering", &CheckUseColorQuantizationAndDithering, false},
    {"CheckRemoveDuplicateFrames", &CheckRemoveDuplicateFrames, true},
    {"CheckInfinityGIFLoop", &CheckInfinityGIFLoop, true},
    {"CheckLoopedGIFAnimation", &CheckLoopedGIFAnimation, true},
    {"CheckGIFMouseShow", &CheckGIFMouseShow, true},
    {"CheckUseCountDown", &CheckUseCountDown, true},
    {"CheckAfterGetOpenLink", &CheckAfterGetOpenLink, false},
    {"CheckAddDateInf", &CheckAddDateInf, false},
    {"CheckAddTimeInf", &CheckAddTimeInf, false},
    {"CheckPlaySound", &CheckPlaySound, true},
};

// These three serve for a missing value, for one out of range and for a reset, so each must itself
// pass the range test in ReadGeneralSettings.
constexpr uint8_t kDefaultFilterIndex = 2;
constexpr uint8_t kDefaultFileType = 0;
constexpr uint8_t kDefaultJPEGQuality = 75;

std::string DefaultSavePath(std::string_view programFolder) {
  // No separator is added: "C:\App\" gives "C:\App\Screen Images", but "C:\App" would give
  // "C:\AppScreen Images".
  return std::string(programFolder) + "Screen Images";
}

uint32_t ReadInt32(ISettingsSource& source, std::string_view name, int64_t def) {
  // The value may arrive as a signed number; the cast restores its bits, so -1 becomes 0xFFFFFFFF
  // again. Colours and packed sizes rely on this.
  return static_cast<uint32_t>(
      source.Read(name, TVarType::varInteger, TVariant::Integer(def)).AsInt64());
}

bool ReadBool(ISettingsSource& source, std::string_view name, bool def) {
  return source.Read(name, TVarType::varBoolean, TVariant::Boolean(def)).AsBool();
}

// 8-bit settings take the low byte of what was read (a stored 258 is 2).
uint8_t ReadByte(ISettingsSource& source, std::string_view name, int64_t def) {
  return static_cast<uint8_t>(
      source.Read(name, TVarType::varByte, TVariant::Integer(def, TVarType::varByte)).AsInt64());
}

int8_t ReadShortInt(ISettingsSource& source, std::string_view name, int64_t def) {
  // Going through the byte first makes a stored 200 become -56, which the lower limits in
  // ValidateGIFSettings then reject.
  return static_cast<int8_t>(ReadByte(source, name, def));
}

std::string ReadString(ISettingsSource& source, std::string_view name, std::string def) {
  return source.Read(name, TVarType::varUString, TVariant::String(std::move(def))).AsString();
}

template <typename T>
T LoadLE(const uint8_t* p) {
  // Copying avoids a misaligned or wrongly typed read through p. The caller must provide sizeof(T)
  // readable bytes.
  T v;
  std::memcpy(&v, p, sizeof v);  // both targets are little-endian, like the registry data
  return v;
}

}  // namespace

// The requested type alone decides how the bytes are read. Only an unhandled type returns def;
// empty data of a handled type gives zero, false or an empty string instead.
TVariant ConvertRegistryData(const uint8_t* data, size_t size, TVarType type, const TVariant& def) {
  // Zero padding covers every fixed-size read of short data.
  uint8_t head[8] = {};
  // The size test keeps a possibly null pointer away from memcpy, and the limit keeps long data
  // inside head. Two bytes 02 01 read as varInteger give 258.
  if (size > 0) std::memcpy(head, data, std::min<size_t>(size, sizeof head));
  switch (type) {
    case TVarType::varShortInt:
    case TVarType::varByte:
    case TVarType::varSmallint:
    case TVarType::varWord:
    case TVarType::varInteger:
    case TVarType::varInt64:
    case TVarType::varUInt64:
      return TVariant::Integer(LoadLE<int32_t>(head), type);
    case TVarType::varLongWord:
      // Unsigned here, so FF FF FF FF is 4294967295, where the signed cases above give -1.
      return TVariant::Integer(LoadLE<uint32_t>(head), type);
    case TVarType::varSingle:
      return TVariant::Floating(LoadLE<float>(head), type);
    case TVarType::varDouble:
      return TVariant::Floating(LoadLE<double>(head), type);
    case TVarType::varCurrency:
      return TVariant::Integer(LoadLE<int64_t>(head), type);
    case TVarType::varBoolean:
      // Only the first byte counts: a DWORD 1 is stored as 01 00 00 00 and gives true.
      return TVariant::Boolean(head[0] != 0);
    case TVarType::varString:
    case TVarType::varUString: {
      std::u16string text;
      // Testing i + 1 keeps the second byte in range and drops an odd last one: 5 bytes give two
      // units. Writing size - 1 instead would wrap around for size 0.
      for (size_t i = 0; i + 1 < size; i += 2) {
        const auto c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == 0) break;
        text += c;
      }
      TVariant r = TVariant::String(Utf16ToUtf8(text));
      // The same construction serves both string types, so the type asked for is set afterwards.
      r.Type = type;
      return r;
    }
    default:
      return def;
  }
}

void ReadHotkeySettings(ISettingsSource& source) {
  // A value that cannot be registered, or would take a typing key, is the default's.
  for (const auto& h : kHotkeys) {
    // The flag is read before the key is decided, because UsableHotkeyOr needs both.
    const uint32_t stored = ReadInt32(source, h.HKeyName, h.Default);
    *h.Check = ReadBool(source, h.CheckName, true);
    *h.HKey = UsableHotkeyOr(stored, *h.Check, h.Default);
  }
}

void ReadLangCodeSetting(ISettingsSource& source, std::string_view defaultCode) {
  LangCode = ReadString(source, "LangCode", std::string(defaultCode));
  // The fallback is not checked itself, so defaultCode must be a supported code. LoadSettings
  // creates the language manager from the result, so this has to run first.
  if (!IsSupportedLangCode(LangCode)) LangCode = std::string(defaultCode);
}

// The result reports on SavePath alone; LoadSettings turns false into a start-up warning. Other
// corrected values are replaced silently.
bool ReadGeneralSettings(ISettingsSource& source, std::string_view programFolder) {
  for (const auto& b : kBooleans) *b.Var = ReadBool(source, b.Name, b.Default);
  BrowserName = ReadString(source, "BrowserName", "");
  BrowserPath = ReadString(source, "BrowserPath", "");
  FilterIndex = ReadByte(source, "FilterIndex", kDefaultFilterIndex);
  if (FilterIndex < 1 || FilterIndex > 5) FilterIndex = kDefaultFilterIndex;
  FileType = ReadByte(source, "FileType", kDefaultFileType);
  if (FileType > 1) FileType = kDefaultFileType;
  JPEGQuality = ReadByte(source, "JPEGQuality", kDefaultJPEGQuality);
  // An outside value goes to the default, not to the nearest limit: 30 becomes 75, not 40.
  if (JPEGQuality < 40 || JPEGQuality > 100) JPEGQuality = kDefaultJPEGQuality;
  SavePath = ReadString(source, "SavePath", DefaultSavePath(programFolder));
  // No folder name holds one (a number stored in its place reads so), and the user
  // could not even see which folder is meant.
  const bool usable = std::none_of(SavePath.begin(), SavePath.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  if (!usable) SavePath = DefaultSavePath(programFolder);
  return usable;
}

void ReadGIFSettings(ISettingsSource& source) {
  const auto& d = GIFSettingDefaults;
  GIFDither = ReadShortInt(source, "GIFDither", d.Dither);
  GIFColorReduction = ReadShortInt(source, "GIFColorReduction", d.ColorReduction);
  GIFRecordTime = ReadShortInt(source, "GIFRecordTime", d.RecordTime);
  GIFFrameColor = ReadInt32(source, "GIFFrameColor", d.FrameColor);
  // Narrowing comes before the limit test, so a stored 65537 counts as 1 and passes.
  GIFLoopCount = static_cast<uint16_t>(ReadInt32(source, "GIFLoopCount", d.LoopCount));
  GIFFPSValue = ReadShortInt(source, "GIFFPSValue", d.FPSValue);
  GIFOutputSize = ReadInt32(source, "GIFOutputSize", d.OutputSize);
  GIFFilterType = ReadShortInt(source, "GIFFilterType", d.FilterType);
  ImageHostClientID = ReadString(source, "ImageHostClientID", "");
  UploadServerHost = ReadString(source, "UploadServerHost", "");
  ServiceSiteHost = ReadString(source, "ServiceSiteHost", "");
  ImageHostAPIHost = ReadString(source, "ImageHostAPIHost", std::string(kDefaultImageHostAPIHost));
  UpdatePublisher = ReadString(source, "UpdatePublisher", "");
}

// Works on the variables in place. The defaults pass their own tests, so a second call changes
// nothing.
void ValidateGIFSettings() {
  const auto& d = GIFSettingDefaults;
  if (GIFDither < 0 || GIFDither > 6) GIFDither = d.Dither;
  if (GIFColorReduction < 0 || GIFColorReduction > 8) GIFColorReduction = d.ColorReduction;
  if (GIFRecordTime < 2 || GIFRecordTime > 12) GIFRecordTime = d.RecordTime;
  if (GIFLoopCount > 100) GIFLoopCount = d.LoopCount;
  // Only listed rates are accepted, without rounding to a neighbour: 12 becomes 20, not 10.
  if (std::find(GIFFPSValues.begin(), GIFFPSValues.end(), GIFFPSValue) == GIFFPSValues.end())
    GIFFPSValue = d.FPSValue;
  if (std::none_of(GIFFilterTypes.begin(), GIFFilterTypes.end(),
                   [](const TGIFFilterType& f) { return f.Value == GIFFilterType; }))
    GIFFilterType = d.FilterType;
  const uint32_t width = GIFOutputSize & 0xFFFF;
  const uint32_t height = GIFOutputSize >> 16;
  // 1280 x 720 is packed as 0x02D00500. Zero is let through first because it means own size, which
  // the size test would refuse; a width with height 0 is refused and becomes the default.
  if (GIFOutputSize != 0 && !IsAllowedGIFOutputSize(width, height)) GIFOutputSize = d.OutputSize;
}

// Looks up the registry name, not the variable's: "StartSilentMod" gives false, while "SilentMode"
// is in no row and falls through to true.
bool BooleanSettingDefault(std::string_view name) {
  for (const auto& b : kBooleans)
    if (b.Name == name) return b.Default;
  // Must agree with the true that ReadHotkeySettings and ResetSettingsToDefaults use for those
  // flags.
  return true;  // the hotkey flags
}

// Changes only the variables, not the stored values. NotifyWindows is left alone, since it holds
// registrations rather than settings.
void ResetSettingsToDefaults(std::string_view programFolder) {
  for (const auto& h : kHotkeys) {
    *h.HKey = h.Default;
    *h.Check = true;
  }
  // There is no built-in language here: the default comes from the caller of ReadLangCodeSetting,
  // so the code stays empty until that runs.
  LangCode.clear();
  for (const auto& b : kBooleans) *b.Var = b.Default;
  BrowserName.clear();
  BrowserPath.clear();
  FilterIndex = kDefaultFilterIndex;
  FileType = kDefaultFileType;
  JPEGQuality = kDefaultJPEGQuality;
  SavePath = DefaultSavePath(programFolder);
  const auto& d = GIFSettingDefaults;
  GIFDither = d.Dither;
  GIFColorReduction = d.ColorReduction;
  GIFRecordTime = d.RecordTime;
  GIFFrameColor = d.FrameColor;
  GIFLoopCount = d.LoopCount;
  GIFFPSValue = d.FPSValue;
  GIFOutputSize = d.OutputSize;
  GIFFilterType = d.FilterType;
  ImageHostClientID.clear();
  UploadServerHost.clear();
  ServiceSiteHost.clear();
  ImageHostAPIHost = kDefaultImageHostAPIHost;
  UpdatePublisher.clear();
}

void RegisterNotifyWindow(intptr_t handle) {
  // Duplicates are not filtered: a handle registered twice is listed twice. FinalizeMainUnit
  // empties the list.
  NotifyWindows.push_back(handle);
}

}  // namespace qv
