#pragma once
// Our own nearest and linear resize of 8-bit images with 1, 3 or 4 interleaved
// channels, called the way the recorder calls the imaging library: a specification
// is sized and built once for a pair of sizes, a work buffer is sized for it, and
// each resize then runs without allocating.
//
// Geometry is that of square pixels: destination pixel d samples the source at
// (d + 0.5) * source / destination - 0.5. Nearest takes the pixel whose centre is
// closest (a tie goes to the right, or to the later row); linear interpolates the
// two neighbours on each axis and repeats the edge pixels beyond the image.
// Rows are processed in memory order, so a caller that hands in the bottom row of
// a bottom-up bitmap first with a positive step gets an upright picture.

#include <cstdint>

namespace qv {

using IppStatus = int;
// Non-zero means failure; the values only tell the failures apart.
inline constexpr IppStatus ippStsNoErr = 0;
inline constexpr IppStatus ippStsBadArgErr = -5;
inline constexpr IppStatus ippStsSizeErr = -6;
inline constexpr IppStatus ippStsNullPtrErr = -8;
inline constexpr IppStatus ippStsOutOfRangeErr = -11;
inline constexpr IppStatus ippStsContextMatchErr = -13;
inline constexpr IppStatus ippStsStepErr = -14;
inline constexpr IppStatus ippStsInterpolationErr = -22;
inline constexpr IppStatus ippStsNumChannelsErr = -53;
inline constexpr IppStatus ippStsBorderErr = -225;

struct IppiSize {
  int32_t width = 0;
  int32_t height = 0;
};

struct IppiPoint {
  int32_t x = 0;
  int32_t y = 0;
};

enum IppiInterpolationType : int { ippNearest = 1, ippLinear = 2 };
enum IppiBorderType : int { ippBorderRepl = 1 };

// Lives in memory from ippsMalloc_8u of the size ippiResizeGetSize_8u reports.
struct IppiResizeSpec_32f;

// Memory aligned for vector loads; ippsMalloc_8u returns nullptr for len < 1 or
// when memory runs out.
uint8_t* ippsMalloc_8u(int len);
void ippsFree(void* ptr);

// antialiasing must be 0. The initialisation-buffer size is always 0.
IppStatus ippiResizeGetSize_8u(IppiSize srcSize, IppiSize dstSize,
                               IppiInterpolationType interpolation, uint32_t antialiasing,
                               int* pSpecSize, int* pInitBufSize);
IppStatus ippiResizeNearestInit_8u(IppiSize srcSize, IppiSize dstSize, IppiResizeSpec_32f* pSpec);
IppStatus ippiResizeLinearInit_8u(IppiSize srcSize, IppiSize dstSize, IppiResizeSpec_32f* pSpec);
// Any positive channel count is sized; the resize routines exist for 1, 3 and 4.
IppStatus ippiResizeGetBufferSize_8u(const IppiResizeSpec_32f* pSpec, IppiSize dstSize,
                                     uint32_t numChannels, int* pBufSize);

// The whole destination in one call: dstOffset must be (0, 0) and dstSize the
// specification's destination size. Steps are bytes from one row to the next and
// at least a row's bytes.
IppStatus ippiResizeNearest_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                   int32_t dstStep, IppiPoint dstOffset, IppiSize dstSize,
                                   const IppiResizeSpec_32f* pSpec, uint8_t* pBuffer);
IppStatus ippiResizeNearest_8u_C3R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                   int32_t dstStep, IppiPoint dstOffset, IppiSize dstSize,
                                   const IppiResizeSpec_32f* pSpec, uint8_t* pBuffer);
IppStatus ippiResizeNearest_8u_C4R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                   int32_t dstStep, IppiPoint dstOffset, IppiSize dstSize,
                                   const IppiResizeSpec_32f* pSpec, uint8_t* pBuffer);
// border must be ippBorderRepl; pBorderValue is not used.
IppStatus ippiResizeLinear_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                  int32_t dstStep, IppiPoint dstOffset, IppiSize dstSize,
                                  IppiBorderType border, const uint8_t* pBorderValue,
                                  const IppiResizeSpec_32f* pSpec, uint8_t* pBuffer);
IppStatus ippiResizeLinear_8u_C3R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                  int32_t dstStep, IppiPoint dstOffset, IppiSize dstSize,
                                  IppiBorderType border, const uint8_t* pBorderValue,
                                  const IppiResizeSpec_32f* pSpec, uint8_t* pBuffer);
IppStatus ippiResizeLinear_8u_C4R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                  int32_t dstStep, IppiPoint dstOffset, IppiSize dstSize,
                                  IppiBorderType border, const uint8_t* pBorderValue,
                                  const IppiResizeSpec_32f* pSpec, uint8_t* pBuffer);

}  // namespace qv
