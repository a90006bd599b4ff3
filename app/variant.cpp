/*
 * Reads a variant as a whole number or as text, taking the field its kind fills.
 */
#include "app/variant.h"

#include <cmath>
#include <limits>

namespace qv {

int64_t TVariant::AsInt64() const {
  if (IsFloatKind() || Type == TVarType::varDate) {
    if (!std::isfinite(Float) || Float >= 9.2e18 || Float <= -9.2e18) return 0;
    return static_cast<int64_t>(std::llround(Float));
  }
  // Integer division drops the fraction: 19999 (1.9999) gives 1, where a double 1.9999 rounds to
  // 2.
  if (Type == TVarType::varCurrency) return Int / 10000;
  if (IsStringKind()) return 0;
  return Int;
}

std::string TVariant::AsString() const {
  if (IsStringKind()) return Str;
  if (IsIntegerKind() || Type == TVarType::varBoolean) return std::to_string(Int);
  return {};
}

}  // namespace qv
