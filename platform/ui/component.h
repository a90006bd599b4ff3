#pragma once
// The component tree: every component may have an owner, which destroys it, and a
// name by which the language manager finds it. Translation works through named
// string properties (platform/ui/translatable.h).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/translatable.h"

namespace qv {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

class TComponent : public TObject, public ITranslatable {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  // Destroys the owned components, last first.
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  // The class name as the design spells it; forms use it as their window class.
  virtual std::string ClassName() const { return "TComponent"; }

  TComponent* Owner() const { return FOwner; }
  size_t ComponentCount() const { return FComponents.size(); }
  TComponent* Components(size_t index) const { return FComponents.at(index); }
  // The first owned component of that name, letters compared without case.
  TComponent* FindComponent(std::string_view name) const;

  std::string Name() const override { return FName; }
  void SetName(std::string name) { FName = std::move(name); }
  intptr_t Tag = 0;

  // Destroys the component later, when the handler that is running now (and every
  // handler that called it) has returned. Only for components made with new.
  virtual void Release();
  bool ReleasePending() const { return FReleasePending; }

  // Named properties for the translator: "Name" (string) and "Tag" (not a string)
  // here; subclasses add theirs and pass other names on.
  TPropertyInfo PropertyInfo(std::string_view property) const override;
  std::string GetStringProperty(std::string_view property) const override;
  void SetStringProperty(std::string_view property, const std::string& value) override;

 protected:
  // Destroys the owned components now; destructors of windowed controls call it
  // first, while the whole object still exists.
  void DestroyComponents();

 private:
  friend class TReleaseQueue;
  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
  std::string FName;
  bool FReleasePending = false;
};

// A "class reference" for the class tests of the control helpers.
using TClass = bool (*)(const TComponent*);
template <class T>
bool InstanceOf(const TComponent* component) {
  return dynamic_cast<const T*>(component) != nullptr;
}

// Components waiting for their deferred destruction. Each remembers how deeply the
// window procedures were nested when Release was called; a message loop deletes it
// only from a level above that, so no handler of it is still on the stack.
class TReleaseQueue {
 public:
  static TReleaseQueue& Instance();

  // Nesting of the window procedures (and of other callbacks that may release).
  static int Depth();
  class TDepthGuard {
   public:
    TDepthGuard();
    ~TDepthGuard();
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;
  };

  // Told when something waits, so that the message loop wakes up.
  void SetWakeHandler(std::function<void()> wake) { FWake = std::move(wake); }
  void Add(TComponent* component);
  void Forget(TComponent* component);
  // Destroys the waiting components released above `loopDepth`; returns how many.
  size_t Drain(int loopDepth);
  bool Empty() const { return FEntries.empty(); }

 private:
  struct TEntry {
    TComponent* Component;
    int Depth;
  };
  std::vector<TEntry> FEntries;
  std::function<void()> FWake;
};

// Compares property names as the translator does (ASCII letters without case).
bool SamePropertyName(std::string_view a, std::string_view b);

}  // namespace qv
