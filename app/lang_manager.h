#pragma once
// The translator: applies the rows of one section of the language file to the
// controls of a form, or a message text to a variable. The language file holds one
// table per language code of LangList with the text columns FN (section), CN
// (control or key), PN (property) and TT (text).

#include <cstdint>
#include <functional>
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

// A message text's place in the language file: its section and key.
struct TLangKey {
  std::string_view FN;
  std::string_view CN;
};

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
  // For each key the text AssignTranslationsToVariable would give, or nothing; all read in
  // one query, however many keys and sections.
  std::vector<std::optional<std::string>> SelectTexts(std::span<const TLangKey> keys);
  // For maintainers writing a language file: one INSERT line per child with a
  // readable and writable string property PN. Shown, never executed.
  std::string ScanContainerAndCreateInsert(std::string_view langCode, std::string_view fn,
                                           std::string_view pn, ITranslationContainer* container);

  // How many queries have read the language table: what a translation costs grows with
  // them and the table's size.
  uint64_t TableQueries() const { return FTableQueries; }

 private:
  // A row's text is read only when asked for: nothing when it is NULL or too long.
  using TTextReader = std::function<std::optional<std::string>()>;
  using TRowVisitor =
      std::function<bool(const std::string& cn, const std::string& pn, const TTextReader& text)>;

  void CheckLangFile(const std::string& path);
  void Connect();
  bool TablesSound();
  // The language's table, checked; raises LangFileNotOpenedText.
  std::string CheckedTable();
  // Visits the section's rows, or only those whose key is `cn` (ignoring ASCII case), in
  // the database's order, until the visitor returns false.
  void SelectSection(std::string_view fn, std::optional<std::string_view> cn,
                     const TRowVisitor& visit);
  std::optional<std::string> ReadText(const std::string& table, const std::string& type,
                                      int64_t rowid, TSqlStatement& text);
  static ITranslatable* FindControlByName(ITranslationContainer& container, std::string_view name);
  static ITranslatable* FindMenuItemByName(ITranslationContainer& container, std::string_view name);
  void CloseConnection();

  TSqlDatabase FBindConnection;
  std::string FLangFile;
  std::string FLangCode;
  uint64_t FTableQueries = 0;
};

}  // namespace qv
