/*
 * Ownership is kept from both ends: a component enters its owner's list when it is made and leaves
 * it when it is destroyed, so neither side keeps a stale pointer. Deferred destruction goes
 * through one queue that notes the callback depth at each Release, and Drain deletes just the
 * entries noted deeper than the loop that calls it. FReleasePending tells whether a component is
 * in that queue, so the flag and the entry must change together.
 */
#include "platform/ui/component.h"

#include <algorithm>
#include <stdexcept>

#include "platform/text/ascii.h"

namespace qv {

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
  if (owner) owner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  // The owned components go while this object's list still exists, since each of them erases
  // itself from it.
  DestroyComponents();
  if (FReleasePending) TReleaseQueue::Instance().Forget(this);
  if (FOwner) {
    auto& siblings = FOwner->FComponents;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) delete FComponents.back();  // each removes itself
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  for (TComponent* c : FComponents)
    if (SameTextAscii(c->FName, name)) return c;
  return nullptr;
}

void TComponent::Release() {
  if (!FReleasePending) TReleaseQueue::Instance().Add(this);
}

bool SamePropertyName(std::string_view a, std::string_view b) {
  return SameTextAscii(a, b);
}

TPropertyInfo TComponent::PropertyInfo(std::string_view property) const {
  if (SamePropertyName(property, "Name")) return {TPropertyKind::pkString, true, true};
  if (SamePropertyName(property, "Tag")) return {TPropertyKind::pkOther, true, true};
  return {};
}

std::string TComponent::GetStringProperty(std::string_view property) const {
  if (SamePropertyName(property, "Name")) return FName;
  throw std::invalid_argument("No string property " + std::string(property));
}

void TComponent::SetStringProperty(std::string_view property, const std::string& value) {
  if (SamePropertyName(property, "Name")) {
    // Only "Name" is a string here; "Tag" is known to PropertyInfo but throws below.
    FName = value;
    return;
  }
  throw std::invalid_argument("No string property " + std::string(property));
}

// --- deferred release

namespace {
int GDepth = 0;  // main thread only, like everything that releases
}  // namespace

TReleaseQueue& TReleaseQueue::Instance() {
  static TReleaseQueue queue;
  return queue;
}

int TReleaseQueue::Depth() {
  return GDepth;
}
TReleaseQueue::TDepthGuard::TDepthGuard() {
  ++GDepth;
}
TReleaseQueue::TDepthGuard::~TDepthGuard() {
  --GDepth;
}

void TReleaseQueue::Add(TComponent* component) {
  // Outside any handler counts as one level deep, so that a loop started later by
  // a handler of the same component cannot delete it under that handler.
  FEntries.push_back({component, std::max(GDepth, 1)});
  component->FReleasePending = true;
  if (FWake) FWake();
}

void TReleaseQueue::Forget(TComponent* component) {
  std::erase_if(FEntries, [&](const TEntry& e) { return e.Component == component; });
  component->FReleasePending = false;
}

size_t TReleaseQueue::Drain(int loopDepth) {
  size_t count = 0;
  for (;;) {
    // A component released at depth 2 is deleted by Drain(1) and left by Drain(2); one released
    // outside any handler counts as 1, so Drain(0) takes it.
    auto it = std::find_if(FEntries.begin(), FEntries.end(),
                           [&](const TEntry& e) { return e.Depth > loopDepth; });
    if (it == FEntries.end()) return count;
    TComponent* component = it->Component;
    FEntries.erase(it);
    component->FReleasePending = false;
    delete component;  // may release or forget others: search again
    ++count;
  }
}

}  // namespace qv
