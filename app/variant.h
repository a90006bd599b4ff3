#pragma once
// The loosely typed value that registry reads and writes pass around: its kind
// decides how raw data is read and how a value is stored.

#include <cstdint>
#include <string>

namespace qv {

enum class TVarType {
  varEmpty,
  varNull,
  varError,
  varShortInt,
  varByte,
  varSmallint,
  varWord,
  varInteger,
  varLongWord,
  varInt64,
  varUInt64,
  varSingle,
  varDouble,
  varCurrency,
  varDate,
  varBoolean,
  varString,
  varUString,
};

struct TVariant {
  TVarType Type = TVarType::varEmpty;
  int64_t Int = 0;   // integer kinds, Boolean (0/1), currency (scaled by 10000)
  double Float = 0;  // single, double, date
  std::string Str;   // string kinds, UTF-8

  static TVariant Integer(int64_t v, TVarType type = TVarType::varInteger) {
    TVariant r;
    r.Type = type;
    r.Int = v;
    return r;
  }
  static TVariant Boolean(bool v) { return Integer(v ? 1 : 0, TVarType::varBoolean); }
  static TVariant Floating(double v, TVarType type = TVarType::varDouble) {
    TVariant r;
    r.Type = type;
    r.Float = v;
    return r;
  }
  static TVariant String(std::string v) {
    TVariant r;
    r.Type = TVarType::varUString;
    r.Str = std::move(v);
    return r;
  }

  bool IsIntegerKind() const {
    return Type >= TVarType::varShortInt && Type <= TVarType::varUInt64;
  }
  bool IsStringKind() const { return Type == TVarType::varString || Type == TVarType::varUString; }
  bool IsFloatKind() const { return Type == TVarType::varSingle || Type == TVarType::varDouble; }

  // Narrowing as the settings variables take it: truncation, never a range error.
  int64_t AsInt64() const;
  bool AsBool() const { return AsInt64() != 0; }
  std::string AsString() const;
};

}  // namespace qv
