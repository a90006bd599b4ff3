#pragma once
// A COM stream in memory for the encoders to write into. It keeps its bytes in blocks that
// grow with what it holds and never move: the system's HGLOBAL stream grows by what each
// write needs and copies everything again (a 34 MB PNG took ten times its encode).

#include <windows.h>

#include <objidl.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qv {

class TMemoryStream final : public IStream {
 public:
  // A new stream (one reference, the caller's), empty and at position 0.
  static Microsoft::WRL::ComPtr<TMemoryStream> New();

  uint64_t Size() const { return FSize; }
  // The bytes in order, block by block.
  void ForEachBlock(const std::function<void(std::span<const uint8_t>)>& take) const;
  // All the bytes in one vector; the stream is empty afterwards. Each block goes as it is
  // copied, so that no more than the bytes twice are held at any moment.
  std::vector<uint8_t> TakeBytes();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* got) override;
  HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override;
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                 ULARGE_INTEGER* position) override;
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                   ULARGE_INTEGER*) override;
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override;
  HRESULT STDMETHODCALLTYPE Revert() override;
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override;

 private:
  TMemoryStream() = default;
  ~TMemoryStream() = default;

  uint64_t Capacity() const { return FEnds.empty() ? 0 : FEnds.back(); }
  // Blocks until `size` bytes fit; false when memory ran out.
  bool Reserve(uint64_t size);
  // Calls `piece` for the stretches of [from, from + count) block by block.
  void Visit(uint64_t from, uint64_t count,
             const std::function<void(uint8_t* data, size_t count)>& piece);

  std::atomic<ULONG> FReferences{1};
  std::vector<std::vector<uint8_t>> FBlocks;  // zeroed when made, and where SetSize cut
  std::vector<uint64_t> FEnds;                // where each block ends in the stream
  uint64_t FSize = 0;
  uint64_t FPosition = 0;
};

}  // namespace qv
