#include "editor/draw_text_form.h"

namespace qv {

bool IsFontSizeKey(wchar_t key) {
  return (key >= L'0' && key <= L'9') || key == L'\b';
}

int FontSizeFromText(std::string_view text) {
  if (text.empty()) return kFontSizeDefault;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return kFontSizeDefault;
    // Past the cap the exact value no longer matters, and it cannot overflow.
    if (value <= kFontSizeMax) value = value * 10 + (c - '0');
  }
  if (value < 1) return kFontSizeDefault;
  return value > kFontSizeMax ? kFontSizeMax : static_cast<int>(value);
}

}  // namespace qv
