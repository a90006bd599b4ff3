#pragma once
// Types shared by the recorder engine's units.

#include <cstdint>
#include <initializer_list>

#include "platform/ui/geometry.h"

namespace qv {

// A wait without a time limit.
inline constexpr uint32_t InfiniteTimeout = 0xFFFFFFFF;

enum TNotificationType {
  ntUnknown,
  ntClientAreaChanged,
  ntOutputSizeChanged,
  ntComponentLoaded,
  ntCheckFirstStatusOfRemovingFrames,
  ntCheckLastStatusOfRemovingFrames,
};

enum TRecorderModuleType { rmtUnknown, rmtRecorder, rmtGrabber, rmtOptimizer, rmtEncoder };

enum TRecorderErrorSection { resUnknown, resMainThread, resThread, resAnonymousThread };

// Where a frame's pixels end up; same order as TFrameSaveKind, from which it is taken.
enum TFrameStreamType : uint8_t { fstMemory, fstDisk };

enum TFrameSaveKind : uint8_t { fskToMemory, fskToDisk };

enum TFrameRemoveDirection : uint8_t {
  frdEachAfterEncodingFromDisk,
  frdEachAfterEncodingFromMemory,
  frdAllAfterEncodingFromDisk,
  frdAllAfterEncodingFromMemory,
};

// A set of TFrameRemoveDirection in one byte (bit n = the n-th member).
class TFrameRemoveDirections {
 public:
  constexpr TFrameRemoveDirections() = default;
  constexpr TFrameRemoveDirections(std::initializer_list<TFrameRemoveDirection> members) {
    for (TFrameRemoveDirection m : members) Include(m);
  }
  static constexpr TFrameRemoveDirections FromBits(uint8_t bits) {
    TFrameRemoveDirections s;
    s.FBits = bits & 0x0F;
    return s;
  }

  constexpr bool Contains(TFrameRemoveDirection m) const { return (FBits & Bit(m)) != 0; }
  constexpr void Include(TFrameRemoveDirection m) { FBits = static_cast<uint8_t>(FBits | Bit(m)); }
  constexpr void Exclude(TFrameRemoveDirection m) { FBits = static_cast<uint8_t>(FBits & ~Bit(m)); }
  constexpr uint8_t Bits() const { return FBits; }
  friend constexpr bool operator==(TFrameRemoveDirections, TFrameRemoveDirections) = default;

 private:
  static constexpr uint8_t Bit(TFrameRemoveDirection m) {
    return static_cast<uint8_t>(1u << static_cast<unsigned>(m));
  }
  uint8_t FBits = 0;
};

enum TOptimizerMode : uint8_t { omVFR, omCFR };

enum TFrameAccessKind : uint8_t { akFromMemory, akFromDisk, akAuto };

// estRealTime: the optimizer starts the encoder as frames flow and finalises it at the end;
// estSignal: the owner starts it after the recording and it finalises itself.
enum TEncoderStartTime : uint8_t { estRealTime, estSignal };

enum TFramePixelFormat : uint8_t { fpf8Bit, fpf16Bit, fpf24Bit, fpf32Bit };

// Bits per pixel of a frame bitmap in that format.
constexpr int FramePixelFormatBits(TFramePixelFormat f) {
  switch (f) {
    case fpf8Bit:
      return 8;
    case fpf16Bit:
      return 16;
    case fpf24Bit:
      return 24;
    case fpf32Bit:
      return 32;
  }
  return 32;
}

}  // namespace qv
