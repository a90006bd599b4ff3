/*
 * Guards a vector of frame pointers with one re-entrant lock and wakes waiting readers when a
 * record is added. Single operations lock for themselves; a longer sequence goes between LockList
 * and UnLockList, called on the same thread. Removing an item only drops its pointer, while
 * FreeFrames deletes the records too.
 */
#include "recording/engine/frame_list.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "platform/text/format.h"

namespace qv {

// The search covers the whole list, so a second nullptr is dropped like any other duplicate. A
// duplicate still ends first-add mode and wakes the readers.
void TFrameList::Add(PFrameStream item) {
  bool first;
  {
    std::lock_guard lock(FLock);
    first = FFirstAddMode;
    FFirstAddMode = false;
    if (std::find(FList.begin(), FList.end(), item) == FList.end()) FList.push_back(item);
  }
  FChanged.notify_all();
  if (first && OnFirstAdd) OnFirstAdd(this);
}

void TFrameList::SetFirstAddMode() {
  std::lock_guard lock(FLock);
  FFirstAddMode = true;
}

void TFrameList::Clear() {
  std::lock_guard lock(FLock);
  FList.clear();
  FFirstAddMode = true;
}

int TFrameList::Count() const {
  std::lock_guard lock(FLock);
  return static_cast<int>(FList.size());
}

PFrameStream TFrameList::Get(int index) const {
  std::lock_guard lock(FLock);
  if (index < 0 || static_cast<size_t>(index) >= FList.size()) return nullptr;
  return FList[static_cast<size_t>(index)];
}

// Call it without holding LockList: the wait gives up one level of the lock, and an outer level
// would keep adders out. The done test runs under the lock.
void TFrameList::WaitForMore(int count, uint32_t timeOut, const std::function<bool()>& done) const {
  std::unique_lock lock(FLock);
  FChanged.wait_for(lock, std::chrono::milliseconds(timeOut),
                    [&] { return static_cast<int64_t>(FList.size()) > count || done(); });
}

void TFrameList::Wake() const {
  { std::lock_guard lock(FLock); }  // a waiter between its test and its wait sees the change
  FChanged.notify_all();
}

std::vector<PFrameStream>& TFrameList::LockList() {
  FLock.lock();
  return FList;
}

void TFrameList::UnLockList() {
  FLock.unlock();
}

PFrameStream TFrameList::First() const {
  std::lock_guard lock(FLock);
  return FList.empty() ? nullptr : FList.front();
}

PFrameStream TFrameList::Last() const {
  std::lock_guard lock(FLock);
  return FList.empty() ? nullptr : FList.back();
}

PFrameStream TFrameList::PullBackFirstItem() {
  std::lock_guard lock(FLock);
  if (FList.empty()) return nullptr;
  const PFrameStream item = FList.front();
  // The later items move down one place, so an index held elsewhere then names the next record.
  FList.erase(FList.begin());
  return item;
}

PFrameStream TFrameList::PullBackLastItem() {
  std::lock_guard lock(FLock);
  if (FList.empty()) return nullptr;
  const PFrameStream item = FList.back();
  FList.pop_back();
  return item;
}

void TFrameList::RemoveItem(PFrameStream item, TDirection direction) {
  std::lock_guard lock(FLock);
  if (direction == FromBeginning) {
    const auto found = std::find(FList.begin(), FList.end(), item);
    if (found != FList.end()) FList.erase(found);
  } else {
    const auto found = std::find(FList.rbegin(), FList.rend(), item);
    // A reverse iterator's base is one place past its item: for a match at index 2 the base is 3,
    // and advancing first gives 2, the item to erase.
    if (found != FList.rend()) FList.erase(std::next(found).base());
  }
}

bool TFrameList::MoveNext() {
  std::lock_guard lock(FLock);
  // With 2 items the index goes from -1 to 0 and 1; the next call returns false and stays on 1.
  if (FIndex + 1 >= static_cast<ptrdiff_t>(FList.size())) return false;
  ++FIndex;
  return true;
}

PFrameStream TFrameList::Current() const {
  std::lock_guard lock(FLock);
  if (FIndex < 0 || FIndex >= static_cast<ptrdiff_t>(FList.size()))
    throw std::out_of_range(FormatText("List index out of bounds (%d)", {FIndex}));
  return FList[static_cast<size_t>(FIndex)];
}

// Holds the lock throughout, so no locked reader meets a deleted record; pointers fetched earlier
// become invalid. Unlike Clear, it leaves first-add mode as it was.
void FreeFrames(TFrameList& list) {
  std::vector<PFrameStream>& items = list.LockList();
  for (PFrameStream frame : items) {
    if (!frame) continue;
    frame->ReleaseFileName();
    frame->FrameBitmap.reset();
    delete frame;
  }
  items.clear();
  list.UnLockList();
}

}  // namespace qv
