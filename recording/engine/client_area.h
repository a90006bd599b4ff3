#pragma once
// The screen rectangle a grabber captures. Every change notifies ntClientAreaChanged
// while the area's own lock is held, so a recipient's lock comes after this one.

#include <atomic>
#include <mutex>
#include <string>

#include "platform/ui/geometry.h"
#include "recording/engine/notifier.h"

namespace qv {

class TClientArea : public TNotifierPersistent, public ISyncLock {
 public:
  TClientArea() = default;

  std::string ClassName() const override { return "TClientArea"; }

  int Left() const { return FLeft.load(); }
  int Top() const { return FTop.load(); }
  int Width() const { return FWidth.load(); }
  int Height() const { return FHeight.load(); }
  void SetLeft(int value) { SetDimension(FLeft, value); }
  void SetTop(int value) { SetDimension(FTop, value); }
  void SetWidth(int value) { SetDimension(FWidth, value); }
  void SetHeight(int value) { SetDimension(FHeight, value); }
  void SetBounds(int left, int top, int width, int height);
  // Throws "<source class> is not TClientArea" for any other kind of source.
  void Assign(const TNotifierPersistent& source);

  TRect AsRect() const { return TRect::Bounds(Left(), Top(), Width(), Height()); }
  bool Equal(int left, int top, int width, int height) const {
    return Left() == left && Top() == top && Width() == width && Height() == height;
  }
  bool Equal(int width, int height) const { return Width() == width && Height() == height; }

  void Lock() override { SyncLock.lock(); }
  void UnLock() override { SyncLock.unlock(); }

 private:
  void SetDimension(std::atomic<int>& field, int value);

  std::atomic<int> FLeft{0};
  std::atomic<int> FWidth{0};
  std::atomic<int> FTop{0};
  std::atomic<int> FHeight{0};
  std::recursive_mutex SyncLock;
};

}  // namespace qv
