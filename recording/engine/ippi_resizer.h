#pragma once
// Scales a rectangle of one bitmap into a rectangle of another, nearest or linear,
// for 8-bit images of 1, 3 or 4 channels laid out as bottom-up device-independent
// bitmaps. Parameters are set and the resize tables built once (SetInitParameter,
// Init, both under Lock); Resize then runs once per frame without allocating.

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/ippi/ippi.h"
#include "platform/ui/geometry.h"
#include "recording/engine/image_view.h"
#include "recording/engine/recorder_types.h"

namespace qv {

enum TIPPIFilter : uint8_t { fNearest, fLinear };

inline IppiSize ToIppiSize(TSize s) {
  return {s.cx, s.cy};
}
inline IppiPoint ToIppiPoint(TPoint p) {
  return {p.X, p.Y};
}

class TIPPIBase {
 public:
  static bool IsFailed(IppStatus status) { return status != ippStsNoErr; }
  static bool IsSuccess(IppStatus status) { return status == ippStsNoErr; }
};

class TIPPICustomResizer : public TIPPIBase {
 public:
  TIPPICustomResizer() = default;
  virtual ~TIPPICustomResizer();
  TIPPICustomResizer(const TIPPICustomResizer&) = delete;
  TIPPICustomResizer& operator=(const TIPPICustomResizer&) = delete;

  // Stores the parameters only and returns False; the resizer's override prepares them.
  virtual bool SetInitParameter(int srcHostWidth, int srcHostHeight, TSize srcSize, TPoint srcPoint,
                                int dstHostWidth, int dstHostHeight, TSize dstSize, TPoint dstPoint,
                                uint8_t numChannels);
  // The long form with the rectangles' sizes as the bitmaps' sizes.
  virtual bool SetInitParameter(TSize srcSize, TPoint srcPoint, TSize dstSize, TPoint dstPoint,
                                uint8_t numChannels) = 0;
  virtual bool Resize(const TImageView& srcBitmap, const TImageView& dstBitmap);
  virtual bool Init() = 0;
  virtual void ReleaseInit();

  void Lock() { CSection.lock(); }
  void UnLock() { CSection.unlock(); }

  std::string DebugName() const { return FDebugName; }
  void SetDebugName(std::string value) { FDebugName = std::move(value); }

 protected:
  uint8_t FNumChannels = 0;
  TSize FSrcHostSize, FSrcSize;
  TPoint FSrcPoint;
  TSize FDstHostSize, FDstSize;
  TPoint FDstPoint;
  TIPPIFilter FFilter = fNearest;
  std::recursive_mutex CSection;
  std::string FDebugName;
  // The row just below each rectangle (its bottom edge, counted from the top),
  // the bitmaps' strides and where the resize starts.
  int SrcRowIndex = 0, SrcStep = 0;
  const uint8_t* SrcPtr = nullptr;
  int DstRowIndex = 0, DstStep = 0;
  uint8_t* DstPtr = nullptr;
  uint8_t* BufPtr = nullptr;
};

class TIPPIResizer : public TIPPICustomResizer {
 public:
  TIPPIResizer() = default;
  ~TIPPIResizer() override;

  // False when a rectangle starts before its bitmap or does not overlap it; a
  // rectangle that reaches beyond its bitmap is clipped to it.
  bool SetInitParameter(int srcHostWidth, int srcHostHeight, TSize srcSize, TPoint srcPoint,
                        int dstHostWidth, int dstHostHeight, TSize dstSize, TPoint dstPoint,
                        uint8_t numChannels) override;
  bool SetInitParameter(TSize srcSize, TPoint srcPoint, TSize dstSize, TPoint dstPoint,
                        uint8_t numChannels) override;
  // Builds the tables for the current sizes and Filter. False when they cannot be
  // built; throws for a filter or channel count it has no routine for.
  bool Init() override;
  // False unless initialised for the present sizes and channels (SetInitParameter without
  // a new Init leaves tables made for others), and both bitmaps are what the parameters
  // describe (their sizes, NumChannels bytes per pixel, bottom-up rows).
  bool Resize(const TImageView& srcBitmap, const TImageView& dstBitmap) override;
  void ReleaseInit() override;

  uint8_t NumChannels() const { return FNumChannels; }
  TSize SrcHostSize() const { return FSrcHostSize; }
  TSize SrcSize() const { return FSrcSize; }
  TPoint SrcPoint() const { return FSrcPoint; }
  TSize DstHostSize() const { return FDstHostSize; }
  TSize DstSize() const { return FDstSize; }
  TPoint DstPoint() const { return FDstPoint; }
  // Applied by the next Init.
  TIPPIFilter Filter() const { return FFilter; }
  void SetFilter(TIPPIFilter value) { FFilter = value; }

  // The prepared values, for the owner's checks.
  int SourceRowIndex() const { return SrcRowIndex; }
  int SourceStep() const { return SrcStep; }
  int DestinationRowIndex() const { return DstRowIndex; }
  int DestinationStep() const { return DstStep; }
  IppiSize ClippedSrcSize() const { return SrcIppiSize; }
  IppiSize ClippedDstSize() const { return DstIppiSize; }
  bool Initialized() const { return ResizeFilterProc != nullptr; }

 private:
  using TResizeFilterProc = bool (TIPPIResizer::*)();
  template <int C, bool Linear>
  bool ResizeWith();
  bool Fits(const TImageView& bitmap, TSize host, int step) const;

  IppiSize SrcIppiSize;
  IppiPoint SrcIppiPoint;
  IppiSize DstIppiSize;
  IppiPoint DstIppiPoint;
  IppiResizeSpec_32f* SpecPtr = nullptr;
  TResizeFilterProc ResizeFilterProc = nullptr;
  // What the tables and the routine were made for.
  IppiSize InitSrcSize, InitDstSize;
  uint8_t InitNumChannels = 0;
};

}  // namespace qv
