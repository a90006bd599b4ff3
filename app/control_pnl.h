#pragma once
// The settings dialog's decisions without windows: the checks of OK and their
// messages, the typed GIF output size, the monitor map's geometry and the list of
// installed browsers as the registry describes them.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_globals.h"
#include "app/hotkeys.h"
#include "app/monitor_layout.h"

namespace qv {

// --- GIF page tables.
struct TGIFMode {
  uint8_t Mode;
  std::string_view Text;
};
inline constexpr std::array<TGIFMode, 7> GIFDitherModes{{
    {0, "Nearest"},
    {1, "Floyd Steinberg"},
    {2, "Stucki"},
    {3, "Sierra"},
    {4, "Jarvis, Judice & Ninke"},
    {5, "Stevenson & Arche"},
    {6, "Burkes"},
}};
inline constexpr std::array<TGIFMode, 9> GIFColorReductions{{
    {1, "Windows20"},
    {2, "Windows256"},
    {3, "WindowsGray"},
    {4, "Monochrome"},
    {5, "GrayScale"},
    {6, "Netscape"},
    {7, "Quantize"},
    {8, "QuantizeWindows"},
    {9, "Palette"},
}};

// --- The typed output size.
// What a typed size must be: one to four digits a side around a lower-case x, blanks
// allowed around each part ("800x600", "1280x0720", " 640 x 360 ").
inline constexpr std::string_view kOutputSizePattern = "^ *\\d{1,4} *x *\\d{1,4} *$";
// The whole text matches kOutputSizePattern (PCRE2).
bool OutputSizeTextMatches(std::string_view text);
// The packed size (width low word, height high word) of a typed size, or nothing
// when it is refused: no match of the pattern, or a size outside IsAllowedGIFOutputSize.
// Every size the dialog stores reads back as itself.
std::optional<uint32_t> ParseTypedOutputSize(std::string_view text);
// The typed size is written as a size should be, with no side 0, but holds more than
// IsAllowedGIFOutputSize allows: it is refused for its size, not for how it is written.
bool TypedOutputSizeTooLarge(std::string_view text);

// --- Monitors.
// The 1-based numbers of the unselected monitors that overlap the bounding
// rectangle of the selected ones (touching edges do not count), in list order.
std::vector<int16_t> FindIntersectingMonitors(std::span<const TMonitorGeometry> monitors);
// "2. ,3. ve 4. " for 2, 3 and 4.
std::string IntersectMonsToText(std::span<const int16_t> numbers);
// The refusal's wording has no language-file key.
std::string IntersectingMonitorsMessage(std::span<const int16_t> numbers);

// --- The checks of OK, in their order; the first that fails stops the rest.
enum class TSettingsFault {
  sfNone,
  sfEmptyHotkey,
  sfPlainKeyHotkey,
  sfDuplicateHotkey,
  sfNoMonitor,
  sfIntersectingMonitors,
  sfInvalidOutputSize,
  sfInvalidRecordTime,
  sfInvalidLoopCount
};

struct TSettingsFormInput {
  std::array<uint32_t, hkCount> Hotkeys{};  // by THotkeyId: key shl 16 or modifiers
  std::array<bool, hkCount> HotkeyEnabled{};
  std::vector<TMonitorGeometry> Monitors;  // Selected: the tiles' check boxes
  int OutputSizeItemIndex = 0;             // -1: a typed size
  std::string OutputSizeText;
  std::string RecordTimeText = "12";  // seconds, as typed
  std::string LoopCountText = "1";
  bool LoopCountUsed = true;  // its field is enabled
};

struct TSettingsCheck {
  TSettingsFault Fault = TSettingsFault::sfNone;
  std::string Message;           // the warning to show when Fault is set
  uint32_t TypedOutputSize = 0;  // the parsed size when one was typed and accepted
  int RecordTime = 0;            // the accepted values of the two fields
  int LoopCount = 0;             // 0 when not used
};

TSettingsCheck CheckSettingsForm(const TSettingsFormInput& input);

// --- The monitor map of the Monitors page.
struct TMonitorTile {
  TRect Bounds;  // in the panel
  int16_t lIndent = 0;
  int16_t tIndent = 0;
};
struct TMonitorMap {
  double ScaleFactor = 0.1;
  std::vector<TMonitorTile> Tiles;  // in list order
};
// The tiles of the monitors scaled into a panel of this size, centred, with an
// 8-pixel gap after each monitor that adjoins another on its left or above.
TMonitorMap ComputeMonitorMap(std::span<const TMonitorGeometry> monitors, int panelWidth,
                              int panelHeight);

// --- Installed browsers.
inline constexpr std::string_view kStartMenuInternetKey = "\\SOFTWARE\\Clients\\StartMenuInternet";

struct TInstalledBrowser {
  std::string BrowserName;
  std::string BrowserPath;  // the open command as registered
  bool Default = false;
  int16_t ImgIndex = -1;
};
using TInstalledBrowserList = std::vector<TInstalledBrowser>;

// The registry as the browser list reads it.
class IBrowserRegistry {
 public:
  virtual ~IBrowserRegistry() = default;
  // The default value of a key, or nothing when the key cannot be opened.
  virtual std::optional<std::string> DefaultValue(bool localMachine, std::string_view key) = 0;
  // The names of a key's sub-keys (HKEY_LOCAL_MACHINE), or nothing when it is
  // missing or unreadable.
  virtual std::optional<std::vector<std::string>> SubKeyNames(std::string_view key) = 0;
};

// The index of the browser's icon, -1 for a browser the dialog has none for.
int16_t GetBrowserImageIndex(std::string_view name);
// The default browser's display name, or its key name when it has none.
std::string GetDefaultBrowserName(IBrowserRegistry& registry);
// Every registered browser with a display name and an open command; empty when
// the registry holds no browser list at all (the default browser is used then).
TInstalledBrowserList ReadInstalledBrowsers(IBrowserRegistry& registry);

struct TBrowserComboItems {
  std::vector<std::string> Captions;
  int ItemIndex = -1;  // the stored browser, else the first
};
TBrowserComboItems BrowserComboItems(TInstalledBrowserList& browsers, std::string_view defaultName,
                                     std::string_view storedName);
// The path OK stores for a chosen browser: its command without double quotes.
std::string BrowserPathFromCommand(std::string_view command);

// --- The Links page's link history and the host's deletion, which the online part
// provides.
struct TLinkEntry {
  std::string Link;
  std::string DeleteHash;
  std::string Title;
  std::string Date;  // as the grid shows it
};

// The history file is there but cannot be read: what the user is told, with why.
class ELinkHistoryUnreadable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// hdGone: the host no longer has the image.
enum class THostDeleteResult { hdDeleted, hdGone, hdNotDeleted, hdConnectionError, hdCancelled };

struct THostDeleteReply {
  THostDeleteResult Result = THostDeleteResult::hdCancelled;
  std::string Message;  // what the user is told: the host's answer; empty for a cancel
};

class IControlPnlLinks {
 public:
  virtual ~IControlPnlLinks() = default;
  // The history file's records in file order; a date that does not read as one
  // becomes the time of loading. Throws when the file's folder cannot be made, and
  // ELinkHistoryUnreadable when the file cannot be read (another program holds it).
  virtual std::vector<TLinkEntry> LoadLinkHistory() = 0;
  virtual void UpdateLinkTitle(const std::string& link, const std::string& title) = 0;
  virtual void DeleteLinkFromFile(const std::string& link) = 0;
  // False for a hash the host cannot be asked about (none, or not the host's form).
  virtual bool CanDeleteOnHost(const std::string& deleteHash) = 0;
  // Blocks (the message loop runs) until the host has answered, or ends the request
  // as cancelled as soon as `cancelled` holds.
  virtual THostDeleteReply DeleteImageFromHost(const std::string& deleteHash,
                                               const std::function<bool()>& cancelled) = 0;
  virtual void OpenLink(const std::string& link) = 0;
};

// The footer's update check, which the online part provides.
class IControlPnlUpdates {
 public:
  virtual ~IControlPnlUpdates() = default;
  // Starts a check of the version document; its end arrives later, on the main
  // thread, as one of the three reports (a failure with its reason). False when none
  // started (the update manager runs a check or a download).
  virtual bool CheckForUpdate(std::function<void(const TUpgradeInfo&)> newVersion,
                              std::function<void()> noUpdates,
                              std::function<void(const std::string&)> failed) = 0;
  // Opens the download window for the setup at `link`; false, with no window opened,
  // while the update manager is busy.
  virtual bool DownloadUpdating(const std::string& link) = 0;
};

}  // namespace qv
