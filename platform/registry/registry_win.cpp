/*
 * Holds at most one open key below a root key and reads or writes its values. OpenKey must have
 * succeeded before a value can be reached. The typed writers only choose a registry type and a
 * byte layout, then go through WriteRaw. Failed reads and writes throw EOSError, whereas OpenKey
 * and DeleteValue return false.
 */
#include "platform/registry/registry_win.h"

#include "platform/os/sys_error_win.h"
#include "platform/text/wide_win.h"

namespace qv {

TRegistry::TRegistry(REGSAM access) : access_(access) {}

TRegistry::~TRegistry() {
  CloseKey();
}

void TRegistry::SetRootKey(HKEY root) {
  // The open key belongs to the old root, so it must not outlive the change.
  CloseKey();
  root_ = root;
}

bool TRegistry::OpenKey(std::string_view path, bool canCreate) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  HKEY key = nullptr;
  const std::wstring wpath = ToWide(path);
  LSTATUS rc;
  if (canCreate) {
    rc = RegCreateKeyExW(root_, wpath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access_,
                         nullptr, &key, nullptr);
  } else {
    rc = RegOpenKeyExW(root_, wpath.c_str(), 0, access_, &key);
  }
  if (rc != ERROR_SUCCESS) return false;
  // The old key is closed only after the new one is open, so a failed call leaves the cursor where
  // it was.
  CloseKey();
  current_ = key;
  return true;
}

void TRegistry::CloseKey() {
  if (current_) RegCloseKey(current_);
  current_ = nullptr;
}

std::optional<std::vector<uint8_t>> TRegistry::ReadRawData(std::string_view name) const {
  // Without an open key a read looks like a missing value, while WriteRaw throws.
  if (!current_) return std::nullopt;
  const std::wstring wname = ToWide(name);
  std::vector<uint8_t> data;
  for (;;) {
    DWORD size = 0;
    // A call without a buffer only reports the size; the second call fetches the data.
    LSTATUS rc = RegQueryValueExW(current_, wname.c_str(), nullptr, nullptr, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (rc != ERROR_SUCCESS) throw EOSError(static_cast<DWORD>(rc));
    data.assign(size, 0);
    rc = RegQueryValueExW(current_, wname.c_str(), nullptr, nullptr, data.data(), &size);
    if (rc == ERROR_MORE_DATA) continue;  // the value grew meanwhile
    // The value may have been deleted between the two calls.
    if (rc == ERROR_FILE_NOT_FOUND) return std::nullopt;
    if (rc != ERROR_SUCCESS) throw EOSError(static_cast<DWORD>(rc));
    // It may also have shrunk; `size` now holds the bytes really read.
    data.resize(size);
    return data;
  }
}

void TRegistry::WriteRaw(std::string_view name, DWORD type, const void* data, DWORD size) {
  if (!current_) throw EOSError(ERROR_INVALID_HANDLE);
  const LSTATUS rc =
      RegSetValueExW(current_, ToWide(name).c_str(), 0, type, static_cast<const BYTE*>(data), size);
  if (rc != ERROR_SUCCESS) throw EOSError(static_cast<DWORD>(rc));
}

void TRegistry::WriteInteger(std::string_view name, int32_t value) {
  WriteRaw(name, REG_DWORD, &value, sizeof value);
}

void TRegistry::WriteBool(std::string_view name, bool value) {
  WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
  const std::wstring w = ToWide(value);
  // The size is in bytes and includes the terminating null: "abc" is stored as (3 + 1) * 2 = 8
  // bytes.
  WriteRaw(name, REG_SZ, w.c_str(), static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
}

void TRegistry::WriteFloat(std::string_view name, double value) {
  WriteRaw(name, REG_BINARY, &value, sizeof value);
}

void TRegistry::WriteCurrency(std::string_view name, int64_t value) {
  WriteRaw(name, REG_BINARY, &value, sizeof value);
}

void TRegistry::WriteDateTime(std::string_view name, double value) {
  WriteRaw(name, REG_BINARY, &value, sizeof value);
}

bool TRegistry::DeleteValue(std::string_view name) {
  // False as well when no key is open or the value does not exist.
  return current_ && RegDeleteValueW(current_, ToWide(name).c_str()) == ERROR_SUCCESS;
}

}  // namespace qv
