/*
 * Turns two rectangles into sizes, strides and start addresses for IPP and runs the matching IPP
 * routine on them. SetInitParameter clips the rectangles and works out the strides, Init allocates
 * the tables and picks a ResizeWith instance, and Resize checks both bitmaps before it calls that
 * instance. The order matters: Init reads the clipped sizes, and Resize refuses when they have
 * changed since. These methods take the recursive CSection, so they can call each other and can
 * run between Lock and UnLock.
 */
#include "recording/engine/ippi_resizer.h"

#include <stdexcept>

namespace qv {

namespace {

// Rows and stride of one rectangle in its bitmap; the rectangle is clipped to it.
bool PrepareRectangle(TSize host, IppiPoint point, IppiSize& size, uint8_t numChannels,
                      int& rowIndex, int& step) {
  // A rectangle that starts before its bitmap would make the start address lie
  // before the pixels.
  if (point.x < 0 || point.y < 0) return false;
  // The sum is made in 64 bits, as two large ints would overflow. With host.cy 100, point.y 80 and
  // a height of 50, bottom is 130, so the height is cut to 20 and rowIndex is 100. With point.y
  // 100 nothing is left of those 50 rows, and the rectangle is refused.
  const int64_t bottom = static_cast<int64_t>(point.y) + size.height;
  if (host.cy < bottom) {
    rowIndex = host.cy;
    size.height = host.cy - point.y;
    if (size.height < 1) return false;
  } else {
    rowIndex = static_cast<int>(bottom);
  }
  if (host.cx < static_cast<int64_t>(point.x) + size.width) {
    size.width = host.cx - point.x;
    if (size.width < 1) return false;
  }
  // Rows are padded to 4 bytes as in TImageView::DIBStride: 3 channels and a width of 5 make 120
  // bits, rounded up to 128, which is 16 bytes.
  const int64_t bits = static_cast<int64_t>(numChannels) * 8 * host.cx;
  const int64_t stride = ((bits + 31) & ~int64_t{31}) / 8;
  // IPP takes the step as an int, so a longer row cannot be described to it.
  if (stride > 0x7FFFFFFF) return false;
  step = static_cast<int>(stride);
  return true;
}

bool SameSize(IppiSize a, IppiSize b) {
  return a.width == b.width && a.height == b.height;
}

}  // namespace

// ---- TIPPICustomResizer ----

TIPPICustomResizer::~TIPPICustomResizer() {
  // A virtual call from a destructor reaches only this class's level; the qualified name says so.
  TIPPICustomResizer::ReleaseInit();
}

bool TIPPICustomResizer::SetInitParameter(int srcHostWidth, int srcHostHeight, TSize srcSize,
                                          TPoint srcPoint, int dstHostWidth, int dstHostHeight,
                                          TSize dstSize, TPoint dstPoint, uint8_t numChannels) {
  std::lock_guard lock(CSection);
  FSrcHostSize = {srcHostWidth, srcHostHeight};
  FSrcSize = srcSize;
  FSrcPoint = srcPoint;
  FDstHostSize = {dstHostWidth, dstHostHeight};
  FDstSize = dstSize;
  FDstPoint = dstPoint;
  FNumChannels = numChannels;
  return false;
}

bool TIPPICustomResizer::Resize(const TImageView&, const TImageView&) {
  return false;
}

void TIPPICustomResizer::ReleaseInit() {
  std::lock_guard lock(CSection);
  ippsFree(BufPtr);
  BufPtr = nullptr;
}

// ---- TIPPIResizer ----

TIPPIResizer::~TIPPIResizer() {
  TIPPIResizer::ReleaseInit();
}

bool TIPPIResizer::SetInitParameter(int srcHostWidth, int srcHostHeight, TSize srcSize,
                                    TPoint srcPoint, int dstHostWidth, int dstHostHeight,
                                    TSize dstSize, TPoint dstPoint, uint8_t numChannels) {
  std::lock_guard lock(CSection);
  // The result is ignored, since the base only stores; success is decided by PrepareRectangle
  // below.
  TIPPICustomResizer::SetInitParameter(srcHostWidth, srcHostHeight, srcSize, srcPoint, dstHostWidth,
                                       dstHostHeight, dstSize, dstPoint, numChannels);
  SrcIppiSize = ToIppiSize(srcSize);
  SrcIppiPoint = ToIppiPoint(srcPoint);
  DstIppiSize = ToIppiSize(dstSize);
  DstIppiPoint = ToIppiPoint(dstPoint);
  // Each rectangle is clipped on its own, so a cut destination gets the whole source squeezed into
  // what remains. When the source fails, the destination is not prepared and keeps its previous
  // row index and step.
  return PrepareRectangle(FSrcHostSize, SrcIppiPoint, SrcIppiSize, FNumChannels, SrcRowIndex,
                          SrcStep) &&
         PrepareRectangle(FDstHostSize, DstIppiPoint, DstIppiSize, FNumChannels, DstRowIndex,
                          DstStep);
}

bool TIPPIResizer::SetInitParameter(TSize srcSize, TPoint srcPoint, TSize dstSize, TPoint dstPoint,
                                    uint8_t numChannels) {
  // The bitmap is taken to be as large as the rectangle, so any offset cuts it: a width of 100
  // with X 10 leaves 90 columns.
  return SetInitParameter(srcSize.cx, srcSize.cy, srcSize, srcPoint, dstSize.cx, dstSize.cy,
                          dstSize, dstPoint, numChannels);
}

bool TIPPIResizer::Init() {
  std::lock_guard lock(CSection);
  // Everything old goes first, and ResizeFilterProc is set again only after the last step that can
  // return False. A failure on the way therefore leaves Resize refusing, and what was allocated by
  // then stays in the members until the next ReleaseInit.
  ReleaseInit();
  IppiInterpolationType interpolation;
  IppStatus (*init)(IppiSize, IppiSize, IppiResizeSpec_32f*);
  switch (FFilter) {
    case fNearest:
      interpolation = ippNearest;
      init = ippiResizeNearestInit_8u;
      break;
    case fLinear:
      interpolation = ippLinear;
      init = ippiResizeLinearInit_8u;
      break;
    default:
      throw std::invalid_argument("Seçili filtre henüz desteklenmiyor");
  }
  int specSize = 0;
  int initBufSize = 0;
  // initBufSize has to be passed but is not used, because the nearest and linear init routines
  // take no work buffer.
  if (IsFailed(ippiResizeGetSize_8u(SrcIppiSize, DstIppiSize, interpolation, 0, &specSize,
                                    &initBufSize)))
    return false;
  SpecPtr = reinterpret_cast<IppiResizeSpec_32f*>(ippsMalloc_8u(specSize));
  if (!SpecPtr) return false;
  if (IsFailed(init(SrcIppiSize, DstIppiSize, SpecPtr))) return false;
  int bufSize = 0;
  // The buffer size is read from the spec, so this must follow init.
  if (IsFailed(ippiResizeGetBufferSize_8u(SpecPtr, DstIppiSize, FNumChannels, &bufSize)))
    return false;
  BufPtr = ippsMalloc_8u(bufSize);
  if (!BufPtr) return false;
  const bool linear = interpolation == ippLinear;
  // Channel count and filter are template arguments of ResizeWith, so the choice is made here once
  // and not for each frame.
  switch (FNumChannels) {
    case 1:
      ResizeFilterProc =
          linear ? &TIPPIResizer::ResizeWith<1, true> : &TIPPIResizer::ResizeWith<1, false>;
      break;
    case 3:
      ResizeFilterProc =
          linear ? &TIPPIResizer::ResizeWith<3, true> : &TIPPIResizer::ResizeWith<3, false>;
      break;
    case 4:
      ResizeFilterProc =
          linear ? &TIPPIResizer::ResizeWith<4, true> : &TIPPIResizer::ResizeWith<4, false>;
      break;
    default:
      throw std::invalid_argument("Geçersiz NumChannels değeri");
  }
  // Resize compares these with the present values. Points and bitmap sizes are not kept, as the
  // tables do not depend on them: a rectangle may move by SetInitParameter alone while its clipped
  // size stays the same.
  InitSrcSize = SrcIppiSize;
  InitDstSize = DstIppiSize;
  InitNumChannels = FNumChannels;
  return true;
}

void TIPPIResizer::ReleaseInit() {
  std::lock_guard lock(CSection);
  // Without this, a failed re-Init would leave a routine that reads freed tables.
  ResizeFilterProc = nullptr;
  TIPPICustomResizer::ReleaseInit();
  ippsFree(SpecPtr);
  SpecPtr = nullptr;
}

bool TIPPIResizer::Fits(const TImageView& bitmap, TSize host, int step) const {
  return bitmap.Bits && bitmap.Width == host.cx && bitmap.Height == host.cy &&
         bitmap.BitsPerPixel == FNumChannels * 8 && bitmap.BottomUp && bitmap.Stride == step;
}

bool TIPPIResizer::Resize(const TImageView& srcBitmap, const TImageView& dstBitmap) {
  std::lock_guard lock(CSection);
  if (!ResizeFilterProc) return false;
  if (!SameSize(SrcIppiSize, InitSrcSize) || !SameSize(DstIppiSize, InitDstSize) ||
      FNumChannels != InitNumChannels)
    return false;
  // The addresses come from the stored sizes: a bitmap of any other shape would be
  // read or written out of bounds.
  if (!Fits(srcBitmap, FSrcHostSize, SrcStep) || !Fits(dstBitmap, FDstHostSize, DstStep))
    return false;
  SrcPtr = srcBitmap.ScanLine(SrcRowIndex - 1) + FSrcPoint.X * FNumChannels;
  DstPtr = dstBitmap.ScanLine(DstRowIndex - 1) + FDstPoint.X * FNumChannels;
  return (this->*ResizeFilterProc)();
}

template <int C, bool Linear>
bool TIPPIResizer::ResizeWith() {
  // DstPtr already points at the rectangle and the whole of it is done in one call, so the offset
  // within the destination is zero.
  constexpr IppiPoint kOrigin{0, 0};
  IppStatus status;
  if constexpr (Linear) {
    constexpr auto routine = C == 1   ? ippiResizeLinear_8u_C1R
                             : C == 3 ? ippiResizeLinear_8u_C3R
                                      : ippiResizeLinear_8u_C4R;
    // Linear filtering also needs pixels next to the edge; ippBorderRepl repeats the edge pixels
    // for them, and the null border value is not needed in that mode.
    status = routine(SrcPtr, SrcStep, DstPtr, DstStep, kOrigin, DstIppiSize, ippBorderRepl, nullptr,
                     SpecPtr, BufPtr);
  } else {
    constexpr auto routine = C == 1   ? ippiResizeNearest_8u_C1R
                             : C == 3 ? ippiResizeNearest_8u_C3R
                                      : ippiResizeNearest_8u_C4R;
    status = routine(SrcPtr, SrcStep, DstPtr, DstStep, kOrigin, DstIppiSize, SpecPtr, BufPtr);
  }
  // An IPP warning counts as failure too, since only ippStsNoErr is success.
  return IsSuccess(status);
}

}  // namespace qv
