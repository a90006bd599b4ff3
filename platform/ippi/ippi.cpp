/*
 * Resizes 8-bit images of 1, 3 or 4 interleaved channels by nearest or linear interpolation. The
 * work is split in two: an init call computes, for each destination column and row, the source
 * index and (linear) a weight, and stores them in a spec block the caller owns; a resize call then
 * only reads those tables. Callers ask for the spec size, initialise the spec, ask for the work
 * buffer size, and then resize. The layout functions are the single source of every offset, so
 * sizing, filling and reading agree. The row kernels come from an include compiled once or twice,
 * and a template parameter selects the set.
 */
#include "platform/ippi/ippi.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>

// GCC vectorises at -O2 only loops whose trip count fits the vector width; the
// row kernels are plain loops over a row and need the -O3 cost model to become
// vector code. Clang vectorises them at -O2 already.
#if defined(__GNUC__) && !defined(__clang__)
#define QV_IPPI_KERNEL __attribute__((optimize("O3")))
#else
#define QV_IPPI_KERNEL
#endif

// 32-bit x86 builds assume no SSE2; the kernels are built a second time with it
// and chosen when the processor has it (every one that runs Windows 8 does).
#if defined(__i386__) && defined(__GNUC__) && !defined(__clang__)
#define QV_IPPI_SSE2_KERNELS 1
#endif

namespace qv {

// Header at the start of the caller's block, with the tables behind it at the offsets LayoutFor
// gives. Magic and Interpolation let later calls reject a block that was not initialised or was
// made for the other method.
struct IppiResizeSpec_32f {
  uint32_t Magic;
  int32_t Interpolation;
  IppiSize Src;
  IppiSize Dst;
};

namespace {

constexpr uint32_t kSpecMagic = 0x51565253;  // "QVRS"
// Alignment of each table and buffer part relative to the start of its block, and of the blocks
// ippsMalloc_8u returns. Memory from elsewhere may be less aligned; the checks demand only what
// the element types need.
constexpr size_t kAlign = 64;

// Fixed-point weights: the horizontal pass has 11 fraction bits, the vertical pass
// 8, so the vertical pass stays within 16-bit lanes (255 * 256 fits) and the
// horizontal products (65280 * 2048) within 32 bits.
constexpr int kXBits = 11;
constexpr int kYBits = 8;
constexpr uint32_t kXOne = 1u << kXBits;
constexpr uint32_t kYOne = 1u << kYBits;
// Fraction bits a sample carries after both passes: 11 + 8 = 19.
constexpr int kShift = kXBits + kYBits;

namespace portable {
#include "platform/ippi/ippi_kernels.inc"
}  // namespace portable

#ifdef QV_IPPI_SSE2_KERNELS
#pragma GCC push_options
#pragma GCC target("sse2")
namespace sse2 {
#include "platform/ippi/ippi_kernels.inc"
}  // namespace sse2
#pragma GCC pop_options

bool HasSSE2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
}
#endif

// Rounds up to a multiple of 64: 64 stays 64, 65 becomes 128.
constexpr size_t AlignUp(size_t n) {
  return (n + kAlign - 1) / kAlign * kAlign;
}

// Where the tables lie behind the header; the same arithmetic sizes and reads them.
struct TSpecLayout {
  size_t X = 0;   // int32_t per destination column: source column
  size_t WX = 0;  // uint16_t per destination column (linear): weight of the right neighbour
  size_t Y = 0;   // int32_t per destination row: source row
  size_t WY = 0;  // uint16_t per destination row (linear): weight of the next row
  // Bytes of the whole block, header included. WX and WY stay 0 for nearest, which has no weights.
  size_t Size = 0;
};

// Places the tables one after another, each on a 64-byte boundary. With a header of at most 64
// bytes, a linear 100 x 50 destination gives X = 64, WX = 512 (64 + 400 rounded up), Y = 768, WY =
// 1024 and Size = 1152. The source size plays no part, since there is one entry per destination
// column or row.
TSpecLayout LayoutFor(int32_t interpolation, IppiSize dst) {
  TSpecLayout l;
  size_t at = AlignUp(sizeof(IppiResizeSpec_32f));
  const size_t w = static_cast<size_t>(dst.width);
  const size_t h = static_cast<size_t>(dst.height);
  l.X = at;
  at = AlignUp(at + w * sizeof(int32_t));
  if (interpolation == ippLinear) {
    l.WX = at;
    at = AlignUp(at + w * sizeof(uint16_t));
  }
  l.Y = at;
  at = AlignUp(at + h * sizeof(int32_t));
  if (interpolation == ippLinear) {
    l.WY = at;
    at = AlignUp(at + h * sizeof(uint16_t));
  }
  l.Size = at;
  return l;
}

// The work buffer of the linear resize: one vertically blended source row (with
// one repeated pixel at its end, so the right neighbour always exists), the
// gathered left and right neighbours of every destination sample, and their weights.
struct TBufferLayout {
  size_t Row = 0, Left = 0, Right = 0, WLeft = 0, WRight = 0, Size = 0;
};

// Offsets depend on the channel count, so a buffer must be sized for at least as many channels as
// the resize call uses. For a source 10 wide, a destination 20 wide and 3 channels, the row takes
// 33 values (66 bytes, rounded to 128) and each of the other four parts 120 bytes rounded to 128,
// so Size is 640. Heights do not matter, because the buffer is reused for each row.
TBufferLayout BufferLayoutFor(IppiSize src, IppiSize dst, size_t channels) {
  TBufferLayout b;
  const size_t rowElems = (static_cast<size_t>(src.width) + 1) * channels;
  const size_t dstElems = static_cast<size_t>(dst.width) * channels;
  size_t at = 0;
  b.Row = at;
  at = AlignUp(at + rowElems * sizeof(uint16_t));
  for (size_t* part : {&b.Left, &b.Right, &b.WLeft, &b.WRight}) {
    *part = at;
    at = AlignUp(at + dstElems * sizeof(uint16_t));
  }
  b.Size = at;
  return b;
}

bool ValidSize(IppiSize s) {
  return s.width > 0 && s.height > 0;
}

// Sizes beyond this would overflow the 32-bit sizes of the interface.
bool SizesFit(IppiSize src, IppiSize dst, size_t channels) {
  constexpr size_t kMax = static_cast<size_t>(std::numeric_limits<int>::max());
  const size_t bytes = BufferLayoutFor(src, dst, channels).Size;
  // The linear layout is tested even for a nearest spec; it is the larger of the two, so one test
  // covers both.
  return LayoutFor(ippLinear, dst).Size <= kMax && bytes <= kMax;
}

template <class T>
T* At(const IppiResizeSpec_32f* spec, size_t offset) {
  // The offset counts bytes from the start of the header and must come from the layout of the same
  // interpolation and destination size. The const is cast away so that one helper serves both the
  // init code, which writes the tables, and the resize code, which keeps them behind pointers to
  // const.
  return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(const_cast<IppiResizeSpec_32f*>(spec)) +
                              offset);
}

// Enlarging 2 to 4 gives 0, 0, 1, 1; shrinking 4 to 2 gives 1, 3. The largest numerator is (2 *
// dstLen - 1) * srcLen, so the index stays below srcLen, and the indices never decrease.
void FillNearestAxis(int32_t srcLen, int32_t dstLen, int32_t* index) {
  // floor((d + 0.5) * src / dst), exactly: the centre that lies closest.
  for (int32_t d = 0; d < dstLen; ++d)
    index[d] = static_cast<int32_t>((2 * static_cast<int64_t>(d) + 1) * srcLen / (2 * dstLen));
}

// Leaves each weight in 0 to one - 1 and gives the last source index a weight of 0. Enlarging 2 to
// 4 with 11 bits has den = 8: d = 0 gives num = -2, so index 0 and weight 0; d = 1 gives num = 2
// and weight (2 * 2048 + 4) / 8 = 512, a quarter; d = 2 gives 1536; d = 3 gives num = 10, so index
// 1 with weight 0.
void FillLinearAxis(int32_t srcLen, int32_t dstLen, int bits, int32_t* index, uint16_t* weight) {
  const int64_t den = 2 * static_cast<int64_t>(dstLen);
  const int64_t one = int64_t{1} << bits;
  for (int32_t d = 0; d < dstLen; ++d) {
    // The sampling position (d + 0.5) * src / dst - 0.5, as num / den.
    const int64_t num = (2 * static_cast<int64_t>(d) + 1) * srcLen - dstLen;
    int64_t i = 0;
    int64_t w = 0;
    // A position at or before the first pixel centre keeps index 0 and weight 0, which repeats the
    // edge pixel. It also keeps negative values out of the division and remainder, which truncate
    // toward zero.
    if (num > 0) {
      i = num / den;
      w = ((num % den) * one + dstLen) / den;  // rounded
      // Rounding can lift a fraction just under 1 to the full weight; with 8 bits, 511/512 already
      // becomes 256. That is carried over as the next pixel with weight 0.
      if (w == one) {
        ++i;
        w = 0;
      }
    }
    if (i >= srcLen - 1) {  // beyond the last centre: the edge pixel repeats
      i = srcLen - 1;
      w = 0;
    }
    index[d] = static_cast<int32_t>(i);
    weight[d] = static_cast<uint16_t>(w);
  }
}

// Every check comes before the first write, so a failed call leaves the block untouched. The block
// must have the size ippiResizeGetSize_8u reported for the same destination and interpolation; its
// real length cannot be checked here.
IppStatus InitSpec(IppiSize src, IppiSize dst, int32_t interpolation, IppiResizeSpec_32f* spec) {
  if (!spec) return ippStsNullPtrErr;
  if (!ValidSize(src) || !ValidSize(dst)) return ippStsSizeErr;
  // The channel count is not known yet, so the test assumes 4, the most any resize entry point
  // uses.
  if (!SizesFit(src, dst, 4)) return ippStsSizeErr;
  if (reinterpret_cast<uintptr_t>(spec) % alignof(int32_t) != 0) return ippStsBadArgErr;
  spec->Magic = kSpecMagic;
  spec->Interpolation = interpolation;
  spec->Src = src;
  spec->Dst = dst;
  const TSpecLayout l = LayoutFor(interpolation, dst);
  if (interpolation == ippNearest) {
    FillNearestAxis(src.width, dst.width, At<int32_t>(spec, l.X));
    FillNearestAxis(src.height, dst.height, At<int32_t>(spec, l.Y));
  } else {
    // Columns get 11-bit weights and rows 8-bit ones. ResizeLinearWith relies on this split when
    // it subtracts column weights from kXOne, so the two must change together.
    FillLinearAxis(src.width, dst.width, kXBits, At<int32_t>(spec, l.X), At<uint16_t>(spec, l.WX));
    FillLinearAxis(src.height, dst.height, kYBits, At<int32_t>(spec, l.Y),
                   At<uint16_t>(spec, l.WY));
  }
  return ippStsNoErr;
}

// Shared gate of the resize functions; no pixel is read or written before it succeeds. The null
// test must come first because the later ones read the spec. The buffer has to be non-null even
// for nearest, which does not use it.
IppStatus CheckCall(const uint8_t* src, int32_t srcStep, const uint8_t* dst, int32_t dstStep,
                    IppiPoint dstOffset, IppiSize dstSize, const IppiResizeSpec_32f* spec,
                    const uint8_t* buffer, int32_t interpolation, int channels) {
  if (!src || !dst || !spec || !buffer) return ippStsNullPtrErr;
  if (spec->Magic != kSpecMagic || spec->Interpolation != interpolation)
    return ippStsContextMatchErr;
  // The destination is produced whole: no offset is accepted, and the size must equal the one the
  // spec was made for.
  if (dstOffset.x != 0 || dstOffset.y != 0) return ippStsOutOfRangeErr;
  if (dstSize.width != spec->Dst.width || dstSize.height != spec->Dst.height) return ippStsSizeErr;
  // A step may be larger than the row, to allow padding, but not smaller: 10 pixels of 3 channels
  // need at least 30. Negative steps fail here too. The product is taken in 64 bits so that a
  // large width cannot overflow it.
  if (srcStep < static_cast<int64_t>(spec->Src.width) * channels ||
      dstStep < static_cast<int64_t>(spec->Dst.width) * channels)
    return ippStsStepErr;
  if (reinterpret_cast<uintptr_t>(buffer) % alignof(uint16_t) != 0) return ippStsBadArgErr;
  return ippStsNoErr;
}

// C is the number of interleaved channels and K the kernel set. Rows are made top to bottom, and
// that order matters because a repeated row is copied from the output row above it.
template <int C, class K>
IppStatus ResizeNearestWith(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                            IppiPoint dstOffset, IppiSize dstSize, const IppiResizeSpec_32f* pSpec,
                            uint8_t* pBuffer) {
  const IppStatus s =
      CheckCall(pSrc, srcStep, pDst, dstStep, dstOffset, dstSize, pSpec, pBuffer, ippNearest, C);
  if (s != ippStsNoErr) return s;
  const TSpecLayout l = LayoutFor(ippNearest, pSpec->Dst);
  const int32_t* xs = At<int32_t>(pSpec, l.X);
  const int32_t* ys = At<int32_t>(pSpec, l.Y);
  const size_t rowBytes = static_cast<size_t>(dstSize.width) * C;
  for (int32_t y = 0; y < dstSize.height; ++y) {
    uint8_t* out = pDst + static_cast<ptrdiff_t>(y) * dstStep;
    // Equal source rows are always neighbours, as the index table never decreases. For 2 rows
    // enlarged to 4 the table is 0, 0, 1, 1, so rows 1 and 3 are copies. Only rowBytes are copied,
    // which leaves any padding between rows alone.
    if (y > 0 && ys[y] == ys[y - 1]) {  // enlarging: the row repeats
      std::memcpy(out, out - dstStep, rowBytes);
      continue;
    }
    K::template NearestRow<C>(pSrc + static_cast<ptrdiff_t>(ys[y]) * srcStep, xs, out,
                              dstSize.width);
  }
  return ippStsNoErr;
}

// Works one destination row at a time: the two source rows are blended vertically into 16-bit
// values, the left and right neighbours of each sample are gathered, and the horizontal blend
// writes the output. Doing the vertical pass first means only one intermediate row is held, at the
// cost of blending the source rows afresh for each output row.
template <int C, class K>
IppStatus ResizeLinearWith(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                           IppiPoint dstOffset, IppiSize dstSize, IppiBorderType border,
                           const IppiResizeSpec_32f* pSpec, uint8_t* pBuffer) {
  const IppStatus s =
      CheckCall(pSrc, srcStep, pDst, dstStep, dstOffset, dstSize, pSpec, pBuffer, ippLinear, C);
  if (s != ippStsNoErr) return s;
  if (border != ippBorderRepl) return ippStsBorderErr;
  const IppiSize src = pSpec->Src;
  const TSpecLayout l = LayoutFor(ippLinear, pSpec->Dst);
  const int32_t* xs = At<int32_t>(pSpec, l.X);
  const uint16_t* wx = At<uint16_t>(pSpec, l.WX);
  const int32_t* ys = At<int32_t>(pSpec, l.Y);
  const uint16_t* wy = At<uint16_t>(pSpec, l.WY);

  // Must use the same source size and channel count as the buffer size query, or the parts would
  // run past the caller's buffer.
  const TBufferLayout b = BufferLayoutFor(src, dstSize, C);
  auto* row = reinterpret_cast<uint16_t*>(pBuffer + b.Row);
  auto* left = reinterpret_cast<uint16_t*>(pBuffer + b.Left);
  auto* right = reinterpret_cast<uint16_t*>(pBuffer + b.Right);
  auto* wLeft = reinterpret_cast<uint16_t*>(pBuffer + b.WLeft);
  auto* wRight = reinterpret_cast<uint16_t*>(pBuffer + b.WRight);
  // The column weights are the same for each row, so they are spread out once, repeated for every
  // channel. This lets the horizontal pass treat the row as a flat run of samples. A table weight
  // of 512 becomes 512 on the right and 1536 on the left, so each pair adds up to 2048.
  for (int32_t x = 0; x < dstSize.width; ++x) {
    for (int c = 0; c < C; ++c) {
      wRight[x * C + c] = wx[x];
      wLeft[x * C + c] = static_cast<uint16_t>(kXOne - wx[x]);
    }
  }

  const size_t srcElems = static_cast<size_t>(src.width) * C;
  const size_t dstElems = static_cast<size_t>(dstSize.width) * C;
  for (int32_t y = 0; y < dstSize.height; ++y) {
    const uint8_t* upper = pSrc + static_cast<ptrdiff_t>(ys[y]) * srcStep;
    // The last source row always has weight 0, so this branch also keeps the code from forming and
    // reading a row below the image.
    if (wy[y] == 0) {
      K::WidenRow(upper, row, srcElems);
    } else {
      // A non-zero weight means the position lies before the last row.
      K::BlendRows(upper, upper + srcStep, row, srcElems, wy[y]);
    }
    // Repeats the last pixel in the spare slot of the row: with 10 pixels of 3 channels, values 27
    // to 29 are copied to 30 to 32. Index src.width - 1 has weight 0, but its right neighbour is
    // still gathered and must hold a defined value.
    std::memcpy(row + srcElems, row + srcElems - C, C * sizeof(uint16_t));
    K::template GatherNeighbours<C>(row, xs, left, right, dstSize.width);
    K::InterpolateRow(left, right, wLeft, wRight, pDst + static_cast<ptrdiff_t>(y) * dstStep,
                      dstElems);
  }
  return ippStsNoErr;
}

template <int C>
IppStatus ResizeNearest(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                        IppiPoint dstOffset, IppiSize dstSize, const IppiResizeSpec_32f* pSpec,
                        uint8_t* pBuffer) {
#ifdef QV_IPPI_SSE2_KERNELS
  // The processor is asked once for each channel count; C++ makes the initialisation of a local
  // static thread-safe.
  static const bool withSSE2 = HasSSE2();
  if (withSSE2)
    return ResizeNearestWith<C, sse2::TKernels>(pSrc, srcStep, pDst, dstStep, dstOffset, dstSize,
                                                pSpec, pBuffer);
#endif
  return ResizeNearestWith<C, portable::TKernels>(pSrc, srcStep, pDst, dstStep, dstOffset, dstSize,
                                                  pSpec, pBuffer);
}

// Picks the kernel set as ResizeNearest does. The border value is ignored because the only border
// type accepted repeats the edge pixels.
template <int C>
IppStatus ResizeLinear(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                       IppiPoint dstOffset, IppiSize dstSize, IppiBorderType border,
                       const uint8_t* /*pBorderValue*/, const IppiResizeSpec_32f* pSpec,
                       uint8_t* pBuffer) {
#ifdef QV_IPPI_SSE2_KERNELS
  static const bool withSSE2 = HasSSE2();
  if (withSSE2)
    return ResizeLinearWith<C, sse2::TKernels>(pSrc, srcStep, pDst, dstStep, dstOffset, dstSize,
                                               border, pSpec, pBuffer);
#endif
  return ResizeLinearWith<C, portable::TKernels>(pSrc, srcStep, pDst, dstStep, dstOffset, dstSize,
                                                 border, pSpec, pBuffer);
}

}  // namespace

// Returns null both for a length below 1 and when memory runs out, and does not throw. The block
// must be released with ippsFree, since aligned new needs the matching aligned delete.
uint8_t* ippsMalloc_8u(int len) {
  if (len < 1) return nullptr;
  return static_cast<uint8_t*>(
      ::operator new(static_cast<size_t>(len), std::align_val_t(kAlign), std::nothrow));
}

// The alignment must equal the one used in ippsMalloc_8u. Null is allowed and does nothing.
void ippsFree(void* ptr) {
  if (ptr) ::operator delete(ptr, std::align_val_t(kAlign));
}

// The results are written only on success. The size limits match those of InitSpec, so sizes
// accepted here pass there as well. The init buffer size is always 0, because the init functions
// take no such buffer.
IppStatus ippiResizeGetSize_8u(IppiSize srcSize, IppiSize dstSize,
                               IppiInterpolationType interpolation, uint32_t antialiasing,
                               int* pSpecSize, int* pInitBufSize) {
  if (!pSpecSize || !pInitBufSize) return ippStsNullPtrErr;
  if (interpolation != ippNearest && interpolation != ippLinear) return ippStsInterpolationErr;
  if (antialiasing != 0) return ippStsBadArgErr;
  if (!ValidSize(srcSize) || !ValidSize(dstSize) || !SizesFit(srcSize, dstSize, 4))
    return ippStsSizeErr;
  *pSpecSize = static_cast<int>(LayoutFor(interpolation, dstSize).Size);
  *pInitBufSize = 0;
  return ippStsNoErr;
}

IppStatus ippiResizeNearestInit_8u(IppiSize srcSize, IppiSize dstSize, IppiResizeSpec_32f* pSpec) {
  return InitSpec(srcSize, dstSize, ippNearest, pSpec);
}

IppStatus ippiResizeLinearInit_8u(IppiSize srcSize, IppiSize dstSize, IppiResizeSpec_32f* pSpec) {
  return InitSpec(srcSize, dstSize, ippLinear, pSpec);
}

// A dstSize smaller than the spec's is accepted, but the answer is still for the full destination,
// as the resize calls accept no other size. Pass the channel count of the resize function to be
// used; a linear buffer sized for 1 channel is too small for 4 once the rows outgrow the rounding.
IppStatus ippiResizeGetBufferSize_8u(const IppiResizeSpec_32f* pSpec, IppiSize dstSize,
                                     uint32_t numChannels, int* pBufSize) {
  if (!pSpec || !pBufSize) return ippStsNullPtrErr;
  if (pSpec->Magic != kSpecMagic) return ippStsContextMatchErr;
  if (numChannels == 0) return ippStsNumChannelsErr;
  if (!ValidSize(dstSize) || dstSize.width > pSpec->Dst.width || dstSize.height > pSpec->Dst.height)
    return ippStsSizeErr;
  // Initialisation tested the sizes for 4 channels only, so they are tested again for the count
  // asked for here.
  if (numChannels > 255 || !SizesFit(pSpec->Src, pSpec->Dst, numChannels)) return ippStsSizeErr;
  // Nearest needs no buffer, but a buffer of 0 bytes cannot be allocated.
  const size_t bytes = pSpec->Interpolation == ippLinear
                           ? BufferLayoutFor(pSpec->Src, pSpec->Dst, numChannels).Size
                           : kAlign;
  *pBufSize = static_cast<int>(bytes);
  return ippStsNoErr;
}

// The nearest entry points differ only in the channel count they fix at compile time. Steps are in
// bytes, not pixels.
IppStatus ippiResizeNearest_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                   int32_t dstStep, IppiPoint dstOffset, IppiSize dstSize,
                                   const IppiResizeSpec_32f* pSpec, uint8_t* pBuffer) {
  return ResizeNearest<1>(pSrc, srcStep, pDst, dstStep, dstOffset, dstSize, pSpec, pBuffer);
}

IppStatus ippiResizeNearest_8u_C3R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                   int32_t dstStep, IppiPoint dstOffset, IppiSize dstSize,
                                   const IppiResizeSpec_32f* pSpec, uint8_t* pBuffer) {
  return ResizeNearest<3>(pSrc, srcStep, pDst, dstStep, dstOffset, dstSize, pSpec, pBuffer);
}

IppStatus ippiResizeNearest_8u_C4R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                   int32_t dstStep, IppiPoint dstOffset, IppiSize dstSize,
                                   const IppiResizeSpec_32f* pSpec, uint8_t* pBuffer) {
  return ResizeNearest<4>(pSrc, srcStep, pDst, dstStep, dstOffset, dstSize, pSpec, pBuffer);
}

// The linear entry points need a spec from ippiResizeLinearInit_8u; one made for nearest yields
// ippStsContextMatchErr. Any border other than ippBorderRepl yields ippStsBorderErr, and
// pBorderValue is never read, so it may be null.
IppStatus ippiResizeLinear_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                  int32_t dstStep, IppiPoint dstOffset, IppiSize dstSize,
                                  IppiBorderType border, const uint8_t* pBorderValue,
                                  const IppiResizeSpec_32f* pSpec, uint8_t* pBuffer) {
  return ResizeLinear<1>(pSrc, srcStep, pDst, dstStep, dstOffset, dstSize, border, pBorderValue,
                         pSpec, pBuffer);
}

IppStatus ippiResizeLinear_8u_C3R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                  int32_t dstStep, IppiPoint dstOffset, IppiSize dstSize,
                                  IppiBorderType border, const uint8_t* pBorderValue,
                                  const IppiResizeSpec_32f* pSpec, uint8_t* pBuffer) {
  return ResizeLinear<3>(pSrc, srcStep, pDst, dstStep, dstOffset, dstSize, border, pBorderValue,
                         pSpec, pBuffer);
}

IppStatus ippiResizeLinear_8u_C4R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst,
                                  int32_t dstStep, IppiPoint dstOffset, IppiSize dstSize,
                                  IppiBorderType border, const uint8_t* pBorderValue,
                                  const IppiResizeSpec_32f* pSpec, uint8_t* pBuffer) {
  return ResizeLinear<4>(pSrc, srcStep, pDst, dstStep, dstOffset, dstSize, border, pBorderValue,
                         pSpec, pBuffer);
}

}  // namespace qv
