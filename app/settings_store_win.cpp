/*
 * Moves typed values between variants and the Windows registry, and handles the user's interface
 * language, the start with Windows and the notice of a language change. The read and write
 * functions work on a registry object passed in by reference and empty the caller's pointer when
 * freeReg is set. TRegistrySettingsSource::Read goes through the shared AppRegistry and keeps it
 * open for the next call. Failure differs by direction: reading throws, writing returns false.
 */
#include "app/settings_store_win.h"

#include <stdexcept>

#include "app/lang_list.h"
#include "platform/text/ascii.h"

namespace qv {

// While this is null, TRegistrySettingsSource::Read answers with the caller's default.
std::unique_ptr<TRegistry> AppRegistry;

bool CreateRegistry(std::unique_ptr<TRegistry>& reg, HKEY rootKey) {
  try {
    reg = std::make_unique<TRegistry>(kSettingsAccess);
    reg->SetRootKey(rootKey);
    return true;
  } catch (const std::exception& e) {
    throw std::runtime_error(e.what());
  }
}

TVariant ReadRegistryValue(std::unique_ptr<TRegistry>& reg, std::string_view key,
                           std::string_view valueName, TVarType varType, const TVariant& def,
                           bool canCreate, bool freeReg) {
  TVariant result = def;
  try {
    if (reg && !IsBlank(key) && !IsBlank(valueName) && reg->OpenKey(key, canCreate)) {
      if (auto data = reg->ReadRawData(valueName)) {
        result = ConvertRegistryData(data->data(), data->size(), varType, def);
      }
    }
  } catch (const std::exception& e) {
    // The failing path empties the pointer too, so freeReg holds whether or not the read throws.
    if (freeReg) reg.reset();
    throw std::runtime_error(e.what());
  }
  if (freeReg) reg.reset();
  return result;
}

bool WriteRegistryValue(std::unique_ptr<TRegistry>& reg, std::string_view key,
                        std::string_view valueName, const TVariant& value, bool canCreate,
                        bool freeReg) {
  bool written = false;
  const TVarType t = value.Type;
  if (reg && t != TVarType::varEmpty && t != TVarType::varNull && t != TVarType::varError) {
    try {
      if (reg->OpenKey(key, canCreate)) {
        // Set ahead of the write and taken back below for a kind with no branch here, or in the
        // handler when a write throws.
        written = true;
        if (value.IsIntegerKind()) {
          reg->WriteInteger(valueName, static_cast<int32_t>(value.Int));
        } else if (value.IsFloatKind()) {
          reg->WriteFloat(valueName, value.Float);
        } else if (t == TVarType::varCurrency) {
          reg->WriteCurrency(valueName, value.Int);
        } else if (t == TVarType::varDate) {
          reg->WriteDateTime(valueName, value.Float);
        } else if (t == TVarType::varBoolean) {
          reg->WriteBool(valueName, value.Int != 0);
        } else if (value.IsStringKind()) {
          reg->WriteString(valueName, value.Str);
        } else {
          written = false;
        }
      }
    } catch (const std::exception&) {
      written = false;
    }
  }
  if (freeReg) reg.reset();
  return written;
}

TVariant TRegistrySettingsSource::Read(std::string_view name, TVarType type, const TVariant& def) {
  return ReadRegistryValue(AppRegistry, kSettingsKey, name, type, def, true, false);
}

std::string GetDefaultLangCode() {
  // Dropping the sublanguage makes regional variants share one entry: 0x0C07 (German, Austria)
  // becomes 0x07, the same as German in Germany.
  return LangCodeForPrimaryLanguage(PRIMARYLANGID(GetUserDefaultUILanguage()));
}

bool SetStartWithWindows(bool enabled, std::string_view programPath) {
  // A separate object, so the key AppRegistry has open is not disturbed.
  std::unique_ptr<TRegistry> reg;
  try {
    CreateRegistry(reg, HKEY_CURRENT_USER);
    if (!reg->OpenKey(kRunKey, true)) return false;
    if (!enabled) {
      reg->DeleteValue(kRunValueName);
      return true;
    }
    reg->WriteString(kRunValueName, "\"" + std::string(programPath) + "\"");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void NotifyRegisteredWindows() {
  for (intptr_t handle : NotifyWindows) {
    // SendMessageW returns after the window has handled the message, so a slow window delays those
    // behind it.
    SendMessageW(reinterpret_cast<HWND>(handle), WM_LANGUAGE_CHANGED, 0, 0);
  }
}

}  // namespace qv
