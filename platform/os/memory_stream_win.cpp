/*
 * Keeps a stream's bytes in separately allocated blocks and maps stream positions onto them.
 * FBlocks and FEnds run in parallel: FEnds[i] is the offset just past block i, so the last entry
 * is the capacity, while FSize says how much of it is content. Write and a growing SetSize first
 * get capacity from Reserve; Visit then splits a byte range at the block borders for Write, and
 * does the same for Read. TakeBytes joins the blocks into one vector and empties the stream. Only
 * the reference count is atomic, so calls that touch the data must not overlap.
 */
#include "platform/os/memory_stream_win.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace qv {

namespace {

// The floor for a new block; it outweighs the eighth until more than 512 KB are held (524288 / 8 =
// 65536).
constexpr uint64_t kMinBlock = 64 * 1024;
// Each new block adds an eighth of what is held: few blocks, and little unused at the end.
constexpr uint64_t kGrowthDivisor = 8;
// What one process can address, with room to spare for the arithmetic.
constexpr uint64_t kMaxStreamSize = std::numeric_limits<ptrdiff_t>::max() / 2;

}  // namespace

Microsoft::WRL::ComPtr<TMemoryStream> TMemoryStream::New() {
  Microsoft::WRL::ComPtr<TMemoryStream> stream;
  // Its one reference taken over as it is (MinGW's Attach would add one more).
  *stream.ReleaseAndGetAddressOf() = new TMemoryStream();
  return stream;
}

// Spare capacity is not shown: with blocks ending at 65536 and 131072 and FSize at 70000, the
// spans are 65536 and 4464 bytes long.
void TMemoryStream::ForEachBlock(const std::function<void(std::span<const uint8_t>)>& take) const {
  uint64_t start = 0;
  for (size_t i = 0; i < FBlocks.size() && start < FSize; ++i) {
    const auto count = static_cast<size_t>(std::min<uint64_t>(FEnds[i], FSize) - start);
    take({FBlocks[i].data(), count});
    start = FEnds[i];
  }
}

std::vector<uint8_t> TMemoryStream::TakeBytes() {
  // One exactly full block is handed over without a copy, as after a single write of 100000 bytes
  // into a new stream, for which Reserve makes a block of just that size.
  if (FBlocks.size() == 1 && FBlocks[0].size() == FSize) {
    std::vector<uint8_t> bytes = std::move(FBlocks[0]);
    FBlocks.clear();
    FEnds.clear();
    FSize = FPosition = 0;
    return bytes;
  }
  // The unused end goes before the whole is allocated.
  while (FEnds.size() > 1 && FEnds[FEnds.size() - 2] >= FSize) {
    FBlocks.pop_back();
    FEnds.pop_back();
  }
  if (!FBlocks.empty()) {
    // Cuts the last block to its content, so that the block sizes add up to FSize and the copy
    // below fills the vector exactly. With FSize at 70000 and the block starting at 65536, 4464
    // bytes stay.
    const uint64_t start = FEnds.size() > 1 ? FEnds[FEnds.size() - 2] : 0;
    std::vector<uint8_t>& last = FBlocks.back();
    last.resize(static_cast<size_t>(std::min<uint64_t>(FSize - start, last.size())));
    last.shrink_to_fit();
    // Kept in step with the block because the allocation that follows can throw, and the stream
    // must still be readable then.
    FEnds.back() = start + last.size();
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(FSize));
  size_t done = 0;
  for (std::vector<uint8_t>& block : FBlocks) {
    std::memcpy(bytes.data() + done, block.data(), block.size());
    done += block.size();
    // Swapping with an empty temporary gives the memory back at once; clear() would keep the
    // capacity.
    std::vector<uint8_t>().swap(block);
  }
  FBlocks.clear();
  FEnds.clear();
  FSize = FPosition = 0;
  return bytes;
}

bool TMemoryStream::Reserve(uint64_t size) {
  if (size > kMaxStreamSize) return false;
  try {
    while (Capacity() < size) {
      // The largest of the three always covers what is missing, so one new block is enough.
      // Holding 800000 bytes and asked for 800001, it adds 100000 (an eighth), not 1.
      const uint64_t grow = std::max({kMinBlock, Capacity() / kGrowthDivisor, size - Capacity()});
      FBlocks.emplace_back(static_cast<size_t>(grow));
      FEnds.push_back(Capacity() + grow);
    }
  } catch (const std::bad_alloc&) {
    // The block goes in before its end is recorded; if recording the end is what failed, the block
    // is taken out again so that both lists keep the same length.
    if (FBlocks.size() > FEnds.size()) FBlocks.pop_back();
    return false;
  }
  return true;
}

// The range must lie within the capacity: whatever lies beyond the last block is skipped without a
// sign, so callers bound the range or call Reserve first.
void TMemoryStream::Visit(uint64_t from, uint64_t count,
                          const std::function<void(uint8_t* data, size_t count)>& piece) {
  // Finds the first block that ends after `from`. A position equal to an end belongs to the next
  // block: 65536 with ends 65536 and 131072 gives index 1, offset 0.
  auto i = static_cast<size_t>(std::upper_bound(FEnds.begin(), FEnds.end(), from) - FEnds.begin());
  while (count > 0 && i < FBlocks.size()) {
    const uint64_t start = i ? FEnds[i - 1] : 0;
    const auto offset = static_cast<size_t>(from - start);
    const auto n = static_cast<size_t>(std::min<uint64_t>(count, FEnds[i] - from));
    piece(FBlocks[i].data() + offset, n);
    from += n;
    count -= n;
    ++i;
  }
}

HRESULT STDMETHODCALLTYPE TMemoryStream::QueryInterface(REFIID id, void** object) {
  if (!object) return E_POINTER;
  if (id == IID_IUnknown || id == IID_ISequentialStream || id == IID_IStream) {
    *object = static_cast<IStream*>(this);
    // The pointer handed out carries a reference of its own, which the caller must release.
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TMemoryStream::AddRef() {
  return ++FReferences;
}

ULONG STDMETHODCALLTYPE TMemoryStream::Release() {
  // The count is kept in a local because the member is gone once the object has deleted itself.
  const ULONG left = --FReferences;
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE TMemoryStream::Read(void* buffer, ULONG count, ULONG* got) {
  if (got) *got = 0;
  if (!buffer && count) return STG_E_INVALIDPOINTER;
  // Seek may leave the position past the end; without the test the unsigned subtraction would wrap
  // to a huge count.
  const uint64_t n = FPosition < FSize ? std::min<uint64_t>(count, FSize - FPosition) : 0;
  auto* to = static_cast<uint8_t*>(buffer);
  Visit(FPosition, n, [&](uint8_t* data, size_t size) {
    std::memcpy(to, data, size);
    to += size;
  });
  FPosition += n;
  if (got) *got = static_cast<ULONG>(n);
  return S_OK;  // short at the end, as the system's memory streams read
}

HRESULT STDMETHODCALLTYPE TMemoryStream::Write(const void* buffer, ULONG count, ULONG* written) {
  if (written) *written = 0;
  if (!buffer && count) return STG_E_INVALIDPOINTER;
  // Cannot wrap: the position never exceeds kMaxStreamSize and the count has 32 bits.
  const uint64_t end = FPosition + count;
  if (!Reserve(end)) return STG_E_MEDIUMFULL;
  const auto* from = static_cast<const uint8_t*>(buffer);
  // When the position lies past FSize, the gap is left as it is and reads as zeros, since bytes
  // beyond the content are kept zeroed.
  Visit(FPosition, count, [&](uint8_t* data, size_t size) {
    std::memcpy(data, from, size);
    from += size;
  });
  FPosition = end;
  // Overwriting in the middle must not shorten the stream.
  FSize = std::max(FSize, end);
  if (written) *written = count;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TMemoryStream::Seek(LARGE_INTEGER move, DWORD origin,
                                              ULARGE_INTEGER* position) {
  int64_t base = 0;
  if (origin == STREAM_SEEK_CUR)
    base = static_cast<int64_t>(FPosition);
  else if (origin == STREAM_SEEK_END)
    base = static_cast<int64_t>(FSize);
  else if (origin != STREAM_SEEK_SET)
    return STG_E_INVALIDFUNCTION;
  int64_t to = 0;
  if (__builtin_add_overflow(base, move.QuadPart, &to) || to < 0 ||
      static_cast<uint64_t>(to) > kMaxStreamSize)
    return STG_E_INVALIDFUNCTION;
  // A position past the end is allowed and changes neither size nor capacity; a refused seek
  // leaves the old position.
  FPosition = static_cast<uint64_t>(to);
  if (position) position->QuadPart = FPosition;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TMemoryStream::SetSize(ULARGE_INTEGER size) {
  const uint64_t wanted = size.QuadPart;
  if (wanted < FSize) {
    // What a later growth shows again must read as zeros, as new bytes do.
    Visit(wanted, FSize - wanted, [](uint8_t* data, size_t count) { std::memset(data, 0, count); });
  } else if (!Reserve(wanted)) {
    return STG_E_MEDIUMFULL;
  }
  // Shrinking keeps the blocks for later writes, and the position stays put even if it is now past
  // the end.
  FSize = wanted;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TMemoryStream::Stat(STATSTG* stat, DWORD) {
  if (!stat) return STG_E_INVALIDPOINTER;
  *stat = STATSTG{};
  stat->type = STGTY_STREAM;
  stat->cbSize.QuadPart = FSize;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TMemoryStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                                ULARGE_INTEGER*) {
  return E_NOTIMPL;
}

// Writes land in the blocks directly, so there is nothing left to flush.
HRESULT STDMETHODCALLTYPE TMemoryStream::Commit(DWORD) {
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TMemoryStream::Revert() {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TMemoryStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
  return STG_E_INVALIDFUNCTION;
}

HRESULT STDMETHODCALLTYPE TMemoryStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
  return STG_E_INVALIDFUNCTION;
}

HRESULT STDMETHODCALLTYPE TMemoryStream::Clone(IStream**) {
  return E_NOTIMPL;
}

}  // namespace qv
