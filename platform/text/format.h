#pragma once
// Fills the placeholders of a text that may come from the language file. Unlike
// printf, the text can never make the program read an argument it was not given:
// "%s" takes a text argument, "%d" an integer one, "%%" is a percent sign. The n-th
// placeholder takes the n-th argument; a placeholder without an argument of its
// kind, or any other use of "%", stays in the result as written. Extra arguments
// are ignored.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qv {

class TFormatArg {
 public:
  TFormatArg(std::string_view text) : FKind(TKind::fkText), FText(text) {}
  TFormatArg(const char* text) : FKind(TKind::fkText), FText(text) {}
  TFormatArg(const std::string& text) : FKind(TKind::fkText), FText(text) {}
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
           !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>)
      TFormatArg(T value) {
    if constexpr (std::signed_integral<T>) {
      FKind = TKind::fkSigned;
      FSigned = value;
    } else {
      FKind = TKind::fkUnsigned;
      FUnsigned = value;
    }
  }

 private:
  friend std::string FormatText(std::string_view format, std::initializer_list<TFormatArg> args);
  enum class TKind { fkText, fkSigned, fkUnsigned };
  TKind FKind;
  std::string_view FText;
  int64_t FSigned = 0;
  uint64_t FUnsigned = 0;
};

std::string FormatText(std::string_view format, std::initializer_list<TFormatArg> args);

}  // namespace qv
