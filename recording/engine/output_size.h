#pragma once
// The size of the frames a grabber makes. Every change notifies
// ntOutputSizeChanged while the size's own lock is held, so a recipient that takes
// its own lock takes it after this one.

#include <atomic>
#include <mutex>
#include <string>

#include "recording/engine/notifier.h"

namespace qv {

class TOutputSize : public TNotifierPersistent, public ISyncLock, public IOutputSize {
 public:
  TOutputSize() = default;

  std::string ClassName() const override { return "TOutputSize"; }

  int Width() const override { return FWidth.load(); }
  int Height() const override { return FHeight.load(); }
  void SetWidth(int value) { SetDimension(FWidth, value); }
  void SetHeight(int value) { SetDimension(FHeight, value); }
  void SetSize(int width, int height);
  bool Equal(int width, int height) const { return Width() == width && Height() == height; }
  // Throws "<source class> is not TOutputSize" for any other kind of source.
  void Assign(const TNotifierPersistent& source);

  void Lock() override { SyncLock.lock(); }
  void UnLock() override { SyncLock.unlock(); }

 private:
  void SetDimension(std::atomic<int>& field, int value);

  std::atomic<int> FWidth{0};
  std::atomic<int> FHeight{0};
  std::recursive_mutex SyncLock;
};

}  // namespace qv
