#pragma once
// The program's settings: one variable per registry value under
// HKEY_CURRENT_USER "\Software\Qvarlix\", their defaults, the fixes applied on
// load and the tables of allowed GIF values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/lang_list.h"
#include "app/variant.h"

namespace qv {

inline constexpr std::string_view kSettingsKey = "\\Software\\Qvarlix\\";
inline constexpr std::string_view kRunKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kRunValueName = "Qvarlix";
inline constexpr uint32_t WM_LANGUAGE_CHANGED = 1126;

// --- Hotkeys: virtual key in the high word, modifier bits (Alt 1, Ctrl 2, Shift 4, Win 8) low.
extern uint32_t HKeyTakeScrShot;
extern bool CheckTakeScrShot;
extern uint32_t HKeyNowScrSave;
extern bool CheckNowScrSave;
extern uint32_t HKeyNowGetScrLink;
extern bool CheckNowGetScrLink;
extern uint32_t HKeyGIFCapture;
extern bool CheckHKeyGIFCapture;
extern uint32_t HKeyGIFStopAndSave;
extern bool CheckHKeyGIFStopAndSave;
extern uint32_t HKeyGIFPauseAndResume;
extern bool CheckHKeyGIFPauseAndResume;

extern std::string LangCode;

// --- General settings, in load order.
extern bool CheckStartupWin;
extern bool SilentMode;  // read from "StartSilentMod"; never written by the program
extern bool CheckMouseShow;
extern bool CheckAfterGetLink;
extern bool CheckCopyLink;
extern bool CheckCloseLinkWindow;
extern bool CheckOpenLink;
extern bool CheckNotLinkSave;
extern bool CheckAskAlwaysSavePath;
extern bool CheckSaveGIF;
extern bool CheckUploadGIF;
extern bool CheckUseColorQuantizationAndDithering;
extern bool CheckRemoveDuplicateFrames;
extern bool CheckInfinityGIFLoop;
extern bool CheckLoopedGIFAnimation;
extern bool CheckGIFMouseShow;
extern bool CheckUseCountDown;
extern bool CheckAfterGetOpenLink;
extern bool CheckAddDateInf;
extern bool CheckAddTimeInf;
extern bool CheckPlaySound;
extern std::string BrowserName;
extern std::string BrowserPath;
extern uint8_t FilterIndex;  // save type: 1 GIF, 2 PNG, 3 JPEG, 4 BMP, 5 WebP
extern uint8_t FileType;     // upload format: 0 JPEG, 1 PNG
extern uint8_t JPEGQuality;
extern std::string SavePath;

// --- GIF settings. The 8-bit ones are signed: 128..255 count as below the lower limit.
extern int8_t GIFDither;
extern int8_t GIFColorReduction;
extern int8_t GIFRecordTime;  // seconds
extern uint32_t GIFFrameColor;
extern uint16_t GIFLoopCount;
extern int8_t GIFFPSValue;
extern uint32_t GIFOutputSize;  // width in the low word, height in the high word; 0 = own size
extern int8_t GIFFilterType;

// The image host's API client id: written at installation, never by the program.
// It is a credential: never log it or put it into a message.
extern std::string ImageHostClientID;
// The image service's upload server, its web site and the image host's API: "name" or
// "name:port", always over https. The service's two have no built-in value.
extern std::string UploadServerHost;
extern std::string ServiceSiteHost;
extern std::string ImageHostAPIHost;
inline constexpr std::string_view kDefaultImageHostAPIHost = "api.imgur.com";
// The downloaded setup program's signer: its certificate's full subject ("CN=…, O=…,
// C=…") or SHA-1 or SHA-256 thumbprint. Written at installation, never by the program;
// without it no setup is started.
extern std::string UpdatePublisher;

// --- Tables.
inline constexpr std::array<uint8_t, 8> GIFFPSValues{1, 5, 7, 10, 15, 20, 24, 25};

// A GIF output size holds at most the pixels of the list's largest, 1920 x 1080, in any
// shape (1080 x 1920 too): its frames are what the 32-bit program and the temp disk are
// sized for (a larger one took gigabytes a second). No side is longer than 8192.
inline constexpr uint32_t kGIFMaxOutputPixels = 1920u * 1080u;
inline constexpr uint32_t kGIFMaxOutputSide = 8192;
// Width and height both 1 or more, each side and the area within their limits.
constexpr bool IsAllowedGIFOutputSize(uint32_t width, uint32_t height) {
  return width >= 1 && height >= 1 && width <= kGIFMaxOutputSide && height <= kGIFMaxOutputSide &&
         uint64_t{width} * height <= kGIFMaxOutputPixels;
}

struct TGIFOutputSize {
  uint16_t Width;
  uint16_t Height;
  uint32_t Packed() const { return uint32_t{Width} | (uint32_t{Height} << 16); }
};
inline constexpr std::array<TGIFOutputSize, 12> GIFOutputSizes{{
    {0, 0},
    {1920, 1080},
    {1536, 864},
    {1440, 810},
    {1280, 720},
    {1152, 648},
    {1096, 616},
    {960, 540},
    {852, 480},
    {768, 432},
    {696, 392},
    {640, 360},
}};

struct TGIFFilterType {
  std::string_view Name;
  std::string_view Text;
  uint8_t Value;
};
inline constexpr std::array<TGIFFilterType, 2> GIFFilterTypes{{
    {"NearestFilter", "Nearest", 0},
    {"LinearFilter", "Linear", 1},
}};

struct TGIFSettingDefaults {
  int8_t Dither = 0;
  int8_t ColorReduction = 6;
  int8_t RecordTime = 12;
  uint32_t FrameColor = 0x00987551;
  uint16_t LoopCount = 1;
  int8_t FPSValue = 20;
  uint32_t OutputSize = 0;
  int8_t FilterType = 0;
};
inline constexpr TGIFSettingDefaults GIFSettingDefaults{};

// --- Reading.
// Where values come from: the registry in the program, a table in tests.
class ISettingsSource {
 public:
  virtual ~ISettingsSource() = default;
  // The value converted to `type` as ReadRegistryValue does, or `def` when missing.
  virtual TVariant Read(std::string_view name, TVarType type, const TVariant& def) = 0;
};

// Converts a value's raw data by `type`, whatever its registry type: bytes beyond
// the data count as zero; strings end at the data's end or the first NUL.
TVariant ConvertRegistryData(const uint8_t* data, size_t size, TVarType type, const TVariant& def);

// The groups of the start-up order, each with its fixes on load.
void ReadHotkeySettings(ISettingsSource& source);
void ReadLangCodeSetting(ISettingsSource& source, std::string_view defaultCode);
// `programFolder` ends with a path separator; it gives SavePath's default, which
// also replaces a stored SavePath holding control characters. False when it did.
bool ReadGeneralSettings(ISettingsSource& source, std::string_view programFolder);
// The eight GIF settings and ImageHostClientID; apply ValidateGIFSettings afterwards.
void ReadGIFSettings(ISettingsSource& source);
void ValidateGIFSettings();

// The start-up default of a Boolean setting (the six hotkey flags included); the
// settings dialog's check boxes default to it, so that an untouched OK keeps it.
bool BooleanSettingDefault(std::string_view name);

// Puts every variable back to its built-in default (SavePath for `programFolder`).
void ResetSettingsToDefaults(std::string_view programFolder);

// --- Language-change notification: window handles, in registration order.
extern std::vector<intptr_t> NotifyWindows;
void RegisterNotifyWindow(intptr_t handle);

}  // namespace qv
