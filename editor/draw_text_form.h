#pragma once
// The text dialog's rules that need no window: the sizes its list offers, which
// keys the size box takes, and the font size a typed text stands for.

#include <string_view>

namespace qv {

inline constexpr int kFontSizeListFirst = 8;
inline constexpr int kFontSizeListLast = 30;
// A size that is no number, or less than 1, means this one.
inline constexpr int kFontSizeDefault = 8;
// Larger sizes are cut to this one: a text object's surface is its measured text,
// and glyphs tens of thousands of pixels high cannot be allocated.
inline constexpr int kFontSizeMax = 500;
inline constexpr int kTextFontSizeAtCreation = 14;

// The digits and backspace reach the size box; every other character is dropped.
bool IsFontSizeKey(wchar_t key);

// The size a text in the size box stands for: its decimal number, kFontSizeDefault
// when it is not one or is below 1, at most kFontSizeMax.
int FontSizeFromText(std::string_view text);

}  // namespace qv
