#pragma once
// What the language manager needs of forms, controls and menus: named children
// and string properties found by name, as run-time type information gives them.

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

enum class TPropertyKind { pkNone, pkString, pkOther };

struct TPropertyInfo {
  TPropertyKind Kind = TPropertyKind::pkNone;  // pkNone: the class has no such property
  bool Readable = false;
  bool Writable = false;
};

// A control or menu item. Property names compare case-insensitively.
class ITranslatable {
 public:
  virtual ~ITranslatable() = default;
  virtual std::string Name() const = 0;
  virtual TPropertyInfo PropertyInfo(std::string_view property) const = 0;
  // May throw; the translator skips that row.
  virtual std::string GetStringProperty(std::string_view property) const = 0;
  virtual void SetStringProperty(std::string_view property, const std::string& value) = 0;
};

enum class TContainerKind { ckOther, ckControl, ckMenu };

// A windowed control (its direct child controls) or a menu (its top-level items).
class ITranslationContainer {
 public:
  virtual ~ITranslationContainer() = default;
  virtual TContainerKind ContainerKind() const = 0;
  virtual size_t ChildCount() const = 0;
  virtual ITranslatable* Child(size_t index) = 0;
};

}  // namespace qv
