/*
 * Supplies both ends of a translation test: an SQLite file to read from and fake controls to write
 * into. A test lists the rows of each table and has them written, then fills a container with
 * children and gives them properties through chained calls. The container owns its children; the
 * references and pointers it hands out stay valid as more are added, because each child is
 * allocated on its own.
 */
#pragma once
// Small language files written for a test, and stand-ins for a form's containers.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/database.h"
#include "platform/text/ascii.h"
#include "platform/ui/translatable.h"

namespace qv::test {

struct TRow {
  std::string FN, CN, PN, TT;
};

// Tables in the language file's layout; table names are the test's constants.
inline void WriteLangFile(const std::string& path,
                          const std::vector<std::pair<std::string, std::vector<TRow>>>& tables) {
  TSqlDatabase db = TSqlDatabase::Open(path, TOpenMode::omReadWriteCreate);
  // One transaction for everything: otherwise SQLite would commit each insert separately, which is
  // slow for a file of many rows.
  db.Execute("BEGIN");
  for (const auto& [table, rows] : tables) {
    db.Execute("CREATE TABLE \"" + table + "\" (FN TEXT, CN TEXT, PN TEXT, TT TEXT)");
    TSqlStatement insert =
        db.Prepare("INSERT INTO \"" + table + "\" (FN, CN, PN, TT) VALUES (?1, ?2, ?3, ?4)");
    for (const TRow& row : rows) {
      insert.BindText(1, row.FN);
      insert.BindText(2, row.CN);
      insert.BindText(3, row.PN);
      insert.BindText(4, row.TT);
      insert.Step();
      // A statement that has been stepped must be reset before it can be bound and run for the
      // next row.
      insert.Reset();
    }
  }
  db.Execute("COMMIT");
}

// A control or menu item with named properties, as run-time type information
// would show them.
class TFakeControl : public ITranslatable {
 public:
  // The defaults describe an ordinary text property, so a test states just what differs.
  struct TProperty {
    TPropertyKind Kind = TPropertyKind::pkString;
    bool Readable = true;
    bool Writable = true;
    bool Throws = false;  // setting or reading it fails
    std::string Value;
  };

  explicit TFakeControl(std::string name) : FName(std::move(name)) {}
  TFakeControl& With(const std::string& property, TProperty value) {
    FProperties[property] = std::move(value);
    return *this;
  }
  // The property must exist, as the result of the search is used without a check.
  const std::string& Value(const std::string& property) const { return Find(property)->Value; }

  std::string Name() const override { return FName; }
  TPropertyInfo PropertyInfo(std::string_view property) const override {
    const TProperty* found = Find(property);
    if (found == nullptr) return {};
    return {found->Kind, found->Readable, found->Writable};
  }
  std::string GetStringProperty(std::string_view property) const override {
    const TProperty* found = Find(property);
    if (found == nullptr || found->Throws) throw std::runtime_error("cannot read");
    return found->Value;
  }
  void SetStringProperty(std::string_view property, const std::string& value) override {
    TProperty* found = Find(property);
    // Writable is deliberately not enforced: a caller that ignores it really changes the value,
    // and the test sees that.
    if (found == nullptr || found->Throws) throw std::runtime_error("cannot write");
    found->Value = value;
  }

 private:
  template <class Self>
  static auto* FindIn(Self& self, std::string_view property) {
    // Gives a pointer to const for a const control and a plain one otherwise, so both Find
    // overloads share this search.
    decltype(&self.FProperties.begin()->second) found = nullptr;
    for (auto& [name, value] : self.FProperties) {
      // Names that differ only in ASCII case are separate map entries; the first in map order
      // wins.
      if (found == nullptr && SameTextAscii(name, property)) found = &value;
    }
    return found;
  }
  const TProperty* Find(std::string_view property) const { return FindIn(*this, property); }
  TProperty* Find(std::string_view property) { return FindIn(*this, property); }

  std::string FName;
  std::map<std::string, TProperty> FProperties;
};

class TFakeContainer : public ITranslationContainer {
 public:
  explicit TFakeContainer(TContainerKind kind) : FKind(kind) {}
  TFakeControl& Add(std::string name) {
    FChildren.push_back(std::make_unique<TFakeControl>(std::move(name)));
    return *FChildren.back();
  }
  TFakeControl& At(size_t index) { return *FChildren[index]; }

  TContainerKind ContainerKind() const override { return FKind; }
  size_t ChildCount() const override { return FChildren.size(); }
  ITranslatable* Child(size_t index) override { return FChildren[index].get(); }

 private:
  TContainerKind FKind;
  std::vector<std::unique_ptr<TFakeControl>> FChildren;
};

inline TFakeControl::TProperty Text(std::string value) {
  return {.Value = std::move(value)};
}

}  // namespace qv::test
