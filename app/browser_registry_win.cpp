/*
 * Reads the browser list from the registry for the settings dialog. Each call opens its own key
 * through TKey, which closes it again when the call ends, so no handle or state is kept between
 * calls. A key that cannot be opened gives nothing, while a key without usable text gives an empty
 * string.
 */
#include "app/browser_registry_win.h"

#include <windows.h>

#include "platform/text/wide_win.h"

namespace qv {

namespace {

class TKey {
 public:
  TKey(HKEY root, std::string_view path) {
    // Key paths are relative to the root, so the leading backslash of kStartMenuInternetKey has to
    // go.
    std::wstring wide = ToWide(std::string(path));
    while (!wide.empty() && wide.front() == L'\\') wide.erase(0, 1);
    if (RegOpenKeyExW(root, wide.c_str(), 0, KEY_READ, &FKey) != ERROR_SUCCESS) FKey = nullptr;
  }
  ~TKey() {
    if (FKey) RegCloseKey(FKey);
  }
  // A copy would close the same handle twice.
  TKey(const TKey&) = delete;
  TKey& operator=(const TKey&) = delete;
  HKEY Get() const { return FKey; }

 private:
  HKEY FKey = nullptr;
};

}  // namespace

std::optional<std::string> TRegistryBrowserSource::DefaultValue(bool localMachine,
                                                                std::string_view key) {
  const TKey k(localMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, key);
  if (!k.Get()) return std::nullopt;
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(k.Get(), nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return std::string();  // the key exists without a text value
  // One extra character keeps the text terminated, since registry strings may be stored without a
  // final zero.
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  size = DWORD(text.size() * sizeof(wchar_t));
  if (RegQueryValueExW(k.Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                       &size) != ERROR_SUCCESS)
    return std::string();
  text.resize(wcsnlen(text.c_str(), size / sizeof(wchar_t)));
  return FromWide(text);
}

std::optional<std::vector<std::string>> TRegistryBrowserSource::SubKeyNames(std::string_view key) {
  const TKey k(HKEY_LOCAL_MACHINE, key);
  if (!k.Get()) return std::nullopt;
  DWORD count = 0, longest = 0;
  if (RegQueryInfoKeyW(k.Get(), nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return std::nullopt;
  std::vector<std::string> names;
  for (DWORD i = 0; i < count; ++i) {
    // The reported longest name excludes the terminator, which RegEnumKeyExW needs room for.
    std::wstring name(size_t(longest) + 2, L'\0');
    DWORD length = DWORD(name.size());
    if (RegEnumKeyExW(k.Get(), i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      continue;  // one unreadable entry does not hide the others
    name.resize(length);
    names.push_back(FromWide(name));
  }
  return names;
}

}  // namespace qv
