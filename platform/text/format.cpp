/*
 * Fills %s and %d placeholders from a list of typed arguments in order, jumping from one percent
 * sign to the next; a placeholder without a fitting argument stays in the text as written.
 */
#include "platform/text/format.h"

#include <charconv>

namespace qv {

std::string FormatText(std::string_view format, std::initializer_list<TFormatArg> args) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  auto next = args.begin();
  size_t i = 0;
  while (i < format.size()) {
    const size_t percent = format.find('%', i);
    // A percent sign at the very end has no type after it and is copied as text.
    if (percent == std::string_view::npos || percent + 1 == format.size()) {
      out.append(format.substr(i));
      break;
    }
    out.append(format.substr(i, percent - i));
    const char type = format[percent + 1];
    i = percent + 2;
    if (type == '%') {
      out += '%';
      continue;
    }
    if (type != 's' && type != 'd') {
      out += '%';  // not a placeholder: the character after it is copied as text
      --i;
      continue;
    }
    // An argument is used up even when its kind does not fit, so later ones stay aligned: "%d %s"
    // with the texts "a" and "b" gives "%d b".
    const TFormatArg* arg = next != args.end() ? next++ : nullptr;
    if (arg != nullptr && type == 's' && arg->FKind == TFormatArg::TKind::fkText) {
      out.append(arg->FText);
    } else if (arg != nullptr && type == 'd' && arg->FKind != TFormatArg::TKind::fkText) {
      char digits[24];
      const auto result = arg->FKind == TFormatArg::TKind::fkSigned
                              ? std::to_chars(digits, digits + sizeof digits, arg->FSigned)
                              : std::to_chars(digits, digits + sizeof digits, arg->FUnsigned);
      // to_chars writes no terminator; result.ptr marks the end of the digits.
      out.append(digits, result.ptr);
    } else {
      out.append(format.substr(percent, 2));
    }
  }
  return out;
}

}  // namespace qv
