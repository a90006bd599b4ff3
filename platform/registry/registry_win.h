#pragma once
// A registry key cursor on one root key with fixed access rights.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TRegistry {
 public:
  explicit TRegistry(REGSAM access);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return root_; }
  void SetRootKey(HKEY root);

  // `path` is taken from the root key; leading and trailing separators are ignored.
  bool OpenKey(std::string_view path, bool canCreate);
  void CloseKey();
  bool HasCurrentKey() const { return current_ != nullptr; }

  // The value's raw data; nullopt when it does not exist. Throws EOSError when it
  // exists but cannot be read.
  std::optional<std::vector<uint8_t>> ReadRawData(std::string_view name) const;

  // Each throws EOSError on failure.
  void WriteInteger(std::string_view name, int32_t value);
  void WriteBool(std::string_view name, bool value);
  void WriteString(std::string_view name, std::string_view value);
  void WriteFloat(std::string_view name, double value);      // REG_BINARY, 8 bytes
  void WriteCurrency(std::string_view name, int64_t value);  // REG_BINARY, 8 bytes
  void WriteDateTime(std::string_view name, double value);   // REG_BINARY, 8 bytes
  bool DeleteValue(std::string_view name);

 private:
  void WriteRaw(std::string_view name, DWORD type, const void* data, DWORD size);

  REGSAM access_;
  HKEY root_ = HKEY_CURRENT_USER;
  HKEY current_ = nullptr;
};

}  // namespace qv
