/*
 * Decides, without touching a window, whether the settings dialog's input may be stored and how
 * its monitor map and browser list look. CheckSettingsForm serves OK: it runs the hotkey, monitor,
 * output size and number checks in a fixed order and returns either the first fault with its
 * message or the parsed values. ComputeMonitorMap scales the screens, adds gaps and centres the
 * result. The browser functions reach the registry through IBrowserRegistry and turn what they
 * find into captions and a selected index. Nothing is kept between calls except the compiled size
 * pattern.
 */
#include "app/control_pnl.h"

#include <pcre2.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <memory>
#include <utility>

#include "app/message_texts.h"
#include "app/settings_store.h"
#include "platform/text/ascii.h"
#include "platform/text/format.h"

namespace qv {

namespace {

struct TCodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct TMatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Compiled on the first call and reused until the program ends. A failed compile leaves null,
// which OutputSizeTextMatches turns into no match.
const pcre2_code* OutputSizeRegex() {
  static const std::unique_ptr<pcre2_code, TCodeDeleter> code = [] {
    int error = 0;
    PCRE2_SIZE offset = 0;
    return std::unique_ptr<pcre2_code, TCodeDeleter>(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kOutputSizePattern.data()),
                      kOutputSizePattern.size(), 0, &error, &offset, nullptr));
  }();
  return code.get();
}

// The side as a number, 0 for anything that is not one (or does not fit).
uint32_t SideValue(std::string_view text) {
  text = TrimBlank(text);
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// Accepts a whole decimal number from low to high, both included, with blanks around it. For the
// range 2 to 12, " 12 " gives 12, while "13", "5s", "+5" and an empty text give nothing.
std::optional<int> NumberIn(std::string_view text, int low, int high) {
  text = TrimBlank(text);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
      value > high)
    return std::nullopt;
  return value;
}

// Rounds half to even, as the map's layout rounds.
int RoundEven(double value) {
  return static_cast<int>(std::nearbyint(value));
}

// W and H are the layout's size. CX and CY compare how far it reaches right of and below the
// origin with how far it reaches left of and above it, which ComputeMonitorMap needs for centring.
struct TScaledLayout {
  int W = 0, H = 0, CX = 0, CY = 0;
};

TScaledLayout ScaledLayout(std::span<const TMonitorGeometry> monitors, double factor) {
  int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
  for (const TMonitorGeometry& m : monitors) {
    for (int x : {RoundEven(m.Left * factor), RoundEven(m.Right * factor)}) {
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
    }
    for (int y : {RoundEven(m.Top * factor), RoundEven(m.Bottom * factor)}) {
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  // With the origin inside the layout, |maxX| - |minX| equals maxX + minX, twice the layout's
  // centre. Scaled edges from -192 to 128 give W 320 and CX -64: the centre lies at -32.
  return {maxX - minX, maxY - minY, std::abs(maxX) - std::abs(minX),
          std::abs(maxY) - std::abs(minY)};
}

}  // namespace

bool OutputSizeTextMatches(std::string_view text) {
  const pcre2_code* code = OutputSizeRegex();
  if (!code) return false;
  const std::unique_ptr<pcre2_match_data, TMatchDataDeleter> data(
      pcre2_match_data_create_from_pattern(code, nullptr));
  return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data.get(),
                     nullptr) >= 0;
}

namespace {

// Width and height of a text that matches the pattern; nothing for any other.
std::optional<std::pair<uint32_t, uint32_t>> TypedSides(std::string_view text) {
  if (!OutputSizeTextMatches(text)) return std::nullopt;
  std::string lower(TrimBlank(text));
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
  const size_t x = lower.find('x');
  // The pattern has matched, so there is an x and each side has at most four digits. The largest
  // value is 9999, which also fits the 16 bits used by ParseTypedOutputSize.
  return std::pair{SideValue(std::string_view(lower).substr(0, x)),
                   SideValue(std::string_view(lower).substr(x + 1))};
}

}  // namespace

std::optional<uint32_t> ParseTypedOutputSize(std::string_view text) {
  const auto sides = TypedSides(text);
  if (!sides || !IsAllowedGIFOutputSize(sides->first, sides->second)) return std::nullopt;
  // Width goes in the low word and height in the high one: 1280x720 packs to 0x02D00500.
  return TGIFOutputSize{uint16_t(sides->first), uint16_t(sides->second)}.Packed();
}

bool TypedOutputSizeTooLarge(std::string_view text) {
  const auto sides = TypedSides(text);
  // A side of 0 matches the pattern too but is left to the message for an invalid size, so "0x600"
  // is not called too large.
  return sides && sides->first >= 1 && sides->second >= 1 &&
         !IsAllowedGIFOutputSize(sides->first, sides->second);
}

// Two passes: the first grows one rectangle around the selected monitors, the second tests the
// others against it. With three screens of 1920 pixels side by side and the outer two selected,
// the bounds run from 0 to 5760 and number 2 is returned. With none selected the list is empty.
std::vector<int16_t> FindIntersectingMonitors(std::span<const TMonitorGeometry> monitors) {
  std::optional<TRect> bounds;
  for (const TMonitorGeometry& m : monitors) {
    if (!m.Selected) continue;
    const TRect r{m.Left, m.Top, m.Right, m.Bottom};
    if (!bounds) {
      bounds = r;
    } else {
      bounds = TRect{std::min(bounds->Left, r.Left), std::min(bounds->Top, r.Top),
                     std::max(bounds->Right, r.Right), std::max(bounds->Bottom, r.Bottom)};
    }
  }
  std::vector<int16_t> numbers;
  if (!bounds) return numbers;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const TMonitorGeometry& m = monitors[i];
    if (!m.Selected && bounds->Intersects({m.Left, m.Top, m.Right, m.Bottom}))
      numbers.push_back(int16_t(i + 1));
  }
  return numbers;
}

std::string IntersectMonsToText(std::span<const int16_t> numbers) {
  std::string text;
  for (size_t i = 0; i < numbers.size(); ++i) {
    text += std::to_string(numbers[i]) + ". ";
    // The last but one number is followed by "ve", earlier ones by a comma and the last by
    // nothing: 2 and 3 give "2. ve 3. ".
    if (i + 2 == numbers.size()) {
      text += "ve ";
    } else if (i + 1 < numbers.size()) {
      text += ",";
    }
  }
  return text;
}

std::string IntersectingMonitorsMessage(std::span<const int16_t> numbers) {
  return FormatText(
      "%s Monitör seçtiğiniz monitörler ile kesiştiğinden, bu monitörleri de seçmeniz gerekir.",
      {IntersectMonsToText(numbers)});
}

TSettingsCheck CheckSettingsForm(const TSettingsFormInput& input) {
  static constexpr std::array<THotkeyId, hkCount> kEmptyOrder{hkTakeScrShot,       hkNowScrSave,
                                                              hkNowGetScrLink,     hkGIFStopAndSave,
                                                              hkGIFPauseAndResume, hkGIFCapture};
  for (THotkeyId id : kEmptyOrder) {
    // Zero stands for no hotkey, which is refused only while its box is checked.
    if (input.HotkeyEnabled[id] && input.Hotkeys[id] == 0)
      return {TSettingsFault::sfEmptyHotkey, HotkeyInvalidStr};
  }
  // A plain typing key would be taken from every program; the unchecked ones too, so
  // that what is stored always loads as itself.
  if (std::any_of(input.Hotkeys.begin(), input.Hotkeys.end(),
                  [](uint32_t v) { return v != 0 && !IsUsableGlobalHotkey(v); }))
    return {TSettingsFault::sfPlainKeyHotkey, HotkeyNeedsModifier};
  // The unchecked ones too: enabling one later must not clash.
  if (HasDuplicateValues(input.Hotkeys))
    return {TSettingsFault::sfDuplicateHotkey, HotkeyAlreadyUsed};
  // Has to come before the crossing test: without a selection there are no bounds, and that test
  // would pass.
  if (std::none_of(input.Monitors.begin(), input.Monitors.end(),
                   [](const TMonitorGeometry& m) { return m.Selected; }))
    return {TSettingsFault::sfNoMonitor, MonitorAnyNoSelectedWarning};
  const std::vector<int16_t> crossing = FindIntersectingMonitors(input.Monitors);
  if (!crossing.empty())
    return {TSettingsFault::sfIntersectingMonitors, IntersectingMonitorsMessage(crossing)};
  TSettingsCheck check;
  if (input.OutputSizeItemIndex < 0) {
    const std::optional<uint32_t> size = ParseTypedOutputSize(input.OutputSizeText);
    if (!size)
      return {TSettingsFault::sfInvalidOutputSize, TypedOutputSizeTooLarge(input.OutputSizeText)
                                                       ? OutputSizeTooLarge
                                                       : InvalidOutputSize};
    check.TypedOutputSize = *size;
  }
  // A typed number outside its range is said so, not silently replaced.
  const std::optional<int> seconds = NumberIn(input.RecordTimeText, 2, 12);
  if (!seconds) return {TSettingsFault::sfInvalidRecordTime, InvalidRecordTime};
  check.RecordTime = *seconds;
  // A disabled field is not read, so a leftover text there cannot block OK; LoopCount then stays
  // 0.
  if (input.LoopCountUsed) {
    const std::optional<int> loops = NumberIn(input.LoopCountText, 0, 100);
    if (!loops) return {TSettingsFault::sfInvalidLoopCount, InvalidLoopCount};
    check.LoopCount = *loops;
  }
  return check;
}

// The map starts at a tenth of real size and shrinks only when that is too large for the panel.
// Three 1920x1080 screens in a row need 576 pixels; indents of 0, 8 and 16 leave 550 - 10 - 16 =
// 524 in a 550-pixel panel, and 524 / 5760 = 0.0909 is cut to 0.09.
TMonitorMap ComputeMonitorMap(std::span<const TMonitorGeometry> monitors, int panelWidth,
                              int panelHeight) {
  TMonitorMap map;
  if (monitors.empty()) return map;
  map.Tiles.resize(monitors.size());
  TScaledLayout layout = ScaledLayout(monitors, map.ScaleFactor);
  // A monitor right of (below) another is moved on by that one's indent plus 8.
  for (size_t i = 0; i < monitors.size(); ++i) {
    for (size_t j = 0; j < monitors.size(); ++j) {
      if (monitors[j].Right == monitors[i].Left) {
        map.Tiles[i].lIndent = int16_t(map.Tiles[j].lIndent + 8);
        break;
      }
    }
    for (size_t j = 0; j < monitors.size(); ++j) {
      if (monitors[j].Bottom == monitors[i].Top) {
        map.Tiles[i].tIndent = int16_t(map.Tiles[j].tIndent + 8);
        break;
      }
    }
  }
  int maxL = 0, maxT = 0;
  for (const TMonitorTile& t : map.Tiles) {
    maxL = std::max<int>(maxL, t.lIndent);
    maxT = std::max<int>(maxT, t.tIndent);
  }
  const int aw = panelWidth - 10 - maxL;
  const int ah = panelHeight - 10 - maxT;
  const bool tooWide = layout.W > aw, tooHigh = layout.H > ah;
  if (tooWide || tooHigh) {
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (const TMonitorGeometry& m : monitors) {
      minX = std::min(minX, m.Left);
      maxX = std::max(maxX, m.Right);
      minY = std::min(minY, m.Top);
      maxY = std::max(maxY, m.Bottom);
    }
    const double uw = double(maxX) - minX, uh = double(maxY) - minY;
    double ratio;
    if (tooWide && tooHigh) {
      ratio = layout.W < layout.H ? ah / uh : aw / uw;
    } else {
      ratio = tooWide ? aw / uw : ah / uh;
    }
    // Two decimals, never rounded up, so that the layout fits.
    map.ScaleFactor = std::floor(ratio * 100 + 1e-9) / 100;
    layout = ScaledLayout(monitors, map.ScaleFactor);
  }
  // Puts the layout's centre on the panel's. Two screens at -192 to 0 and 0 to 192 have CX 0; in a
  // 550-pixel panel aw is 532 and the origin lands at 271. With the gap of 8 the tiles run from 79
  // to 471, 79 pixels from either edge.
  const int ox = RoundEven((aw - layout.CX) / 2.0 + 10 / 2.0);
  const int oy = RoundEven((ah - layout.CY) / 2.0 + 10 / 2.0);
  const double f = map.ScaleFactor;
  for (size_t i = 0; i < monitors.size(); ++i) {
    const TMonitorGeometry& m = monitors[i];
    TMonitorTile& t = map.Tiles[i];
    const int tw = RoundEven(m.Right * f - m.Left * f);
    const int th = RoundEven(m.Bottom * f - m.Top * f);
    t.Bounds = TRect::Bounds(RoundEven(m.Left * f) + ox + t.lIndent,
                             RoundEven(m.Top * f) + oy + t.tIndent, tw, th);
  }
  return map;
}

// The index is also the position in the dialog's icon list, so both orders must match. The
// comparison ignores ASCII case.
int16_t GetBrowserImageIndex(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kNames{
      "Mozilla Firefox", "Google Chrome", "Internet Explorer", "Opera Stable", "Safari", "Yandex"};
  for (size_t i = 0; i < kNames.size(); ++i)
    if (SameTextAscii(kNames[i], name)) return int16_t(i);
  return -1;
}

std::string GetDefaultBrowserName(IBrowserRegistry& registry) {
  std::optional<std::string> keyName = registry.DefaultValue(false, kStartMenuInternetKey);
  // The user's own choice comes first; the machine's is asked only when the user's key cannot be
  // opened.
  if (!keyName) keyName = registry.DefaultValue(true, kStartMenuInternetKey);
  if (!keyName || keyName->empty()) return {};
  const std::optional<std::string> display =
      registry.DefaultValue(true, std::string(kStartMenuInternetKey) + "\\" + *keyName);
  return display ? *display : *keyName;
}

TInstalledBrowserList ReadInstalledBrowsers(IBrowserRegistry& registry) {
  TInstalledBrowserList list;
  const std::optional<std::vector<std::string>> names = registry.SubKeyNames(kStartMenuInternetKey);
  if (!names) return list;
  for (const std::string& name : *names) {
    const std::string key =
        std::string(kStartMenuInternetKey) + "\\" + std::string(TrimBlank(name));
    const std::optional<std::string> display = registry.DefaultValue(true, key);
    if (!display) continue;
    const std::optional<std::string> command =
        registry.DefaultValue(true, key + "\\shell\\open\\command");
    if (!command) continue;
    list.push_back({*display, *command, false, GetBrowserImageIndex(*display)});
  }
  return list;
}

// Also writes each entry's Default flag. The mark is added to the caption alone, so BrowserName
// stays what gets stored and compared. Captions keep the list's order, so a combo index is an
// index into browsers.
TBrowserComboItems BrowserComboItems(TInstalledBrowserList& browsers, std::string_view defaultName,
                                     std::string_view storedName) {
  TBrowserComboItems items;
  for (TInstalledBrowser& b : browsers) {
    b.Default = SameTextAscii(b.BrowserName, defaultName);
    items.Captions.push_back(b.Default ? b.BrowserName + " (Default)" : b.BrowserName);
  }
  if (browsers.empty()) return items;
  items.ItemIndex = 0;
  for (size_t i = 0; i < browsers.size(); ++i) {
    if (SameTextAscii(browsers[i].BrowserName, storedName)) {
      items.ItemIndex = int(i);
      break;
    }
  }
  return items;
}

// The quotes go but arguments stay: "C:\Web\b.exe" -url becomes C:\Web\b.exe -url.
std::string BrowserPathFromCommand(std::string_view command) {
  std::string path;
  for (char c : command)
    if (c != '"') path += c;
  return path;
}

}  // namespace qv
