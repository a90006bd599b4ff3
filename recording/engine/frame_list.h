#pragma once
// The thread-shared list of frame records: filled by one stage while the next one
// reads it. Every access to the items takes the list's lock (re-entrant); the first
// addition after creation, SetFirstAddMode or Clear fires OnFirstAdd, outside the
// lock, on the adding thread. The records themselves are never freed here.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/ui/component.h"
#include "recording/engine/frame_stream.h"

namespace qv {

class TFrameList : public TObject {
 public:
  enum TDirection { FromBeginning, FromEnd };

  TFrameList() = default;
  TFrameList(const TFrameList&) = delete;
  TFrameList& operator=(const TFrameList&) = delete;

  // Appends unless the list already holds that record.
  void Add(PFrameStream item);
  void SetFirstAddMode();
  // Empties the list and sets first-add mode.
  void Clear();

  int Count() const;
  // The item at `index`, nullptr when there is none.
  PFrameStream Get(int index) const;
  // Unguarded; for a count-and-read pair hold the lock with LockList/UnLockList.
  std::vector<PFrameStream>& List() { return FList; }
  std::vector<PFrameStream>& LockList();
  void UnLockList();

  // An idle reader's wait: until the list holds more than `count` items or `done` holds, at
  // most `timeOut` ms. Whoever makes `done` true calls Wake afterwards. One kernel wait: a
  // sleep of 1 ms lasts a system tick (about 15.6 ms) on Windows.
  void WaitForMore(int count, uint32_t timeOut, const std::function<bool()>& done) const;
  static constexpr uint32_t IdleWaitMs = 100;  // a lost wake costs no more
  void Wake() const;

  PFrameStream First() const;
  PFrameStream Last() const;
  PFrameStream PullBackFirstItem();
  PFrameStream PullBackLastItem();
  void Remove(PFrameStream item) { RemoveItem(item, FromBeginning); }
  void RemoveItem(PFrameStream item, TDirection direction);

  // Iteration by one thread.
  void ResetCurrent() { FIndex = -1; }
  bool MoveNext();
  // Throws std::out_of_range before the first MoveNext or past the end.
  PFrameStream Current() const;

  TNotifyEvent OnFirstAdd;

 private:
  std::vector<PFrameStream> FList;
  ptrdiff_t FIndex = -1;
  bool FFirstAddMode = true;
  mutable std::recursive_mutex FLock;
  mutable std::condition_variable_any FChanged;
};

// Releases every record of `list` (made with new) with whatever it still holds,
// its bitmap and its file name, then empties the list. Files on disk stay.
void FreeFrames(TFrameList& list);

}  // namespace qv
