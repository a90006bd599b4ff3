#pragma once
// A periodic clock that ticks only when the test says so, on the test's thread, and a
// factory that keeps the clocks it made findable by their rate.

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/clock/clock_gen.h"

namespace qv::test {

class TFakeClocks;

class TFakeClockGen : public TCustomClockGen {
 public:
  explicit TFakeClockGen(TFakeClocks* owner) : FOwner(owner) {}
  ~TFakeClockGen() override;

  double Rate() const override { return FRate; }
  void SetRate(double value) override {
    if (!(value > 0)) throw std::invalid_argument("Invalid clock rate");
    FRate = value;
  }
  bool Enabled() const override { return FEnabled; }
  void SetEnabled(bool value) override { FEnabled = value; }

  // One tick, when enabled; true when it was delivered.
  bool Tick() {
    if (!FEnabled || !OnClock) return false;
    OnClock(this);
    return true;
  }

 private:
  TFakeClocks* FOwner;
  double FRate = 1;
  bool FEnabled = false;
};

class TFakeClocks {
 public:
  std::unique_ptr<TCustomClockGen> Make() {
    if (FailAt > 0 && ++FMade == FailAt) throw std::runtime_error("no clock");
    auto clock = std::make_unique<TFakeClockGen>(this);
    FClocks.push_back(clock.get());
    return clock;
  }
  void Forget(TFakeClockGen* clock) {
    FClocks.erase(std::remove(FClocks.begin(), FClocks.end(), clock), FClocks.end());
  }
  // The enabled clock of that rate, or nullptr.
  TFakeClockGen* Find(double rate) const {
    for (TFakeClockGen* c : FClocks)
      if (c->Rate() == rate && c->Enabled()) return c;
    return nullptr;
  }
  size_t Count() const { return FClocks.size(); }
  int FailAt = 0;  // the n-th clock made (from 1) throws

 private:
  std::vector<TFakeClockGen*> FClocks;
  int FMade = 0;
};

inline TFakeClockGen::~TFakeClockGen() {
  FOwner->Forget(this);
}

}  // namespace qv::test
