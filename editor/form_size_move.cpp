#include "editor/form_size_move.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

#include "app/message_texts.h"

namespace qv {

bool SizeMoveApplied = false;

namespace {

// The text with its first "%d" replaced by the number. A translation's texts are
// no format strings: any other '%' (a stray "%s" or "%n") stays as written.
std::string FillNumber(std::string_view text, int64_t value) {
  std::string out(text);
  if (const size_t at = out.find("%d"); at != std::string::npos)
    out.replace(at, 2, std::to_string(value));
  return out;
}

}  // namespace

int SizeFieldValue(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
  value = std::llabs(value);
  return value > INT32_MAX ? 0 : static_cast<int>(value);
}

std::vector<std::string> SizeMoveMessages(TFormShowMode mode, const TResultForm& values,
                                          int limitWidth, int limitHeight) {
  std::vector<std::string> messages;
  // 64-bit sums: a field holds at most four digits, the limits are any size.
  const int64_t x = values.X, y = values.Y, w = values.W, h = values.H;
  if (mode != TFormShowMode::fsmXY) {
    if (w < 1) messages.push_back(WidthCanGreaterThanZero);
    if (h < 1) messages.push_back(HeightCanGreaterThanZero);
    if (w > limitWidth) messages.push_back(FillNumber(WidthNotGreaterThanScreenW, limitWidth));
    if (h > limitHeight) messages.push_back(FillNumber(HeightNotGreaterThanScreenH, limitHeight));
  }
  if (mode != TFormShowMode::fsmSize) {
    if (x + w > limitWidth && w <= limitWidth)
      messages.push_back(FillNumber(LeftOutScreen, limitWidth - w));
    if (y + h > limitHeight && h <= limitHeight)
      messages.push_back(FillNumber(TopOutScreen, limitHeight - h));
  }
  return messages;
}

int SinglePanelTop(int formHeight, int captionHeight, int topPanelTop, int topPanelHeight,
                   int panelHeight) {
  return (formHeight - captionHeight - topPanelHeight - panelHeight) / 2 + topPanelTop +
         topPanelHeight;
}

}  // namespace qv
