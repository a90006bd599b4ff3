#pragma once
// The translator: applies the rows of one section of the language file to the
// controls of a form, or a message text to a variable. The language file holds one
// table per language code of LangList with the text columns FN (section), CN
// (control or key), PN (property) and TT (text).

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/database.h"
#include "platform/ui/translatable.h"

namespace qv {

// Every failure of the translator, carrying one of the three texts below. They are
// never translated.
class ELangError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr char LangFileNotFoundText[] = "Language file cannot be found";
inline constexpr char LangFileNotAccessibleText[] = "Unable to access the language file";
inline constexpr char LangFileNotOpenedText[] = "Language file cannot be opened";

// Texts longer than this, in bytes of UTF-8, are not taken; the built-in text stays.
inline constexpr size_t kMaxLangTextBytes = 4096;

class TLangManager {
 public:
  // Prepares the connection only; file and code come later through the setters.
  TLangManager();
  // Raises LangFileNotFoundText or LangFileNotAccessibleText.
  TLangManager(std::string langFile, std::string langCode);
  ~TLangManager();
  TLangManager(const TLangManager&) = delete;
  TLangManager& operator=(const TLangManager&) = delete;

  const std::string& LangFile() const { return FLangFile; }
  // A different path is checked and connected at once.
  void SetLangFile(const std::string& langFile);
  const std::string& LangCode() const { return FLangCode; }
  // Used by the next section query; nothing else happens.
  void SetLangCode(std::string langCode) { FLangCode = std::move(langCode); }

  // Applies section FN to the direct children of the container. A container takes
  // rows until as many have been applied as it has children.
  void AssignTranslationsToControls(std::string_view fn, ITranslationContainer* container);
  // The same for each non-null container, in order; each reruns the section query.
  void AssignTranslationsToControls(std::string_view fn,
                                    std::span<ITranslationContainer* const> containers);
  // DestVar := the text of section FN's first row with key CN; unchanged when none.
  void AssignTranslationsToVariable(std::string_view fn, std::string_view cn, std::string& destVar);
  // For maintainers writing a language file: one INSERT line per child with a
  // readable and writable string property PN. Shown, never executed.
  std::string ScanContainerAndCreateInsert(std::string_view langCode, std::string_view fn,
                                           std::string_view pn, ITranslationContainer* container);

 private:
  struct TLangRow {
    std::string CN, PN, TT;
  };

  void CheckLangFile(const std::string& path);
  void Connect();
  // The section's rows, or only those whose key is `cn` (ignoring ASCII case).
  std::vector<TLangRow> SelectSection(std::string_view fn,
                                      std::optional<std::string_view> cn = std::nullopt);
  static ITranslatable* FindControlByName(ITranslationContainer& container, std::string_view name);
  static ITranslatable* FindMenuItemByName(ITranslationContainer& container, std::string_view name);
  void CloseConnection();

  TSqlDatabase FBindConnection;
  std::string FLangFile;
  std::string FLangCode;
};

}  // namespace qv
