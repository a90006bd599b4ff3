/*
 * Copies the desktop picture of one monitor into a caller's buffer through DXGI desktop
 * duplication. Starting builds a device, a duplication and a CPU-readable staging texture for the
 * chosen monitor. A request acquires a frame, copies it into that texture on the GPU, then maps
 * the texture and writes the rows out. Lost duplication is rebuilt inside the request, which
 * resets the picture and delivery flags. A caller wanting the whole picture has to ask for the
 * dimensions first, because the request is checked against the size last reported.
 */
#include "dxgcapture/dxgi_manager_win.h"

#include <vector>

#include "dxgcapture/dxgcapture_api.h"

namespace qv::dxgcapture {

namespace {

// The first picture after a start is on its way within a few refreshes.
constexpr DWORD kFirstFrameWait = 500;

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
  return TRUE;
}

// Sources count from 1 in the order EnumDisplayMonitors gives: source 1 is monitors[0], and with
// two monitors 0, -1 and 3 all give null. The test for less than 1 comes first, so a negative
// number never reaches the cast to size_t.
HMONITOR MonitorOfSource(int32_t source) {
  std::vector<HMONITOR> monitors;
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
  if (source < 1 || static_cast<size_t>(source) > monitors.size()) return nullptr;
  return monitors[static_cast<size_t>(source) - 1];
}

}  // namespace

// The old duplication is released before the new one is requested, as the same output may be
// chosen again. FSource is kept even when the start fails, so the next frame request tries this
// source again.
bool TDXGIManager::SetSource(int32_t source) {
  Stop();
  FSource = source;
  return Start();
}

void TDXGIManager::Stop() {
  FStaging.Reset();
  FDuplication.Reset();
  FContext.Reset();
  FDevice.Reset();
  FHasPicture = false;
  FDelivered = false;
}

bool TDXGIManager::Start() {
  const HMONITOR monitor = MonitorOfSource(FSource);
  if (!monitor) return false;
  TComPtr<IDXGIFactory1> factory;
  if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(factory.Put()))))
    return false;
  TComPtr<IDXGIAdapter1> adapter;
  for (UINT a = 0; factory->EnumAdapters1(a, adapter.Put()) == S_OK; ++a) {
    TComPtr<IDXGIOutput> output;
    for (UINT o = 0; adapter->EnumOutputs(o, output.Put()) == S_OK; ++o) {
      DXGI_OUTPUT_DESC desc{};
      // Walks every output of every adapter until one shows the wanted monitor; the device must be
      // created on the adapter that owns that output.
      if (FAILED(output->GetDesc(&desc)) || desc.Monitor != monitor) continue;
      TComPtr<IDXGIOutput1> output1;
      if (FAILED(output->QueryInterface(__uuidof(IDXGIOutput1),
                                        reinterpret_cast<void**>(output1.Put()))))
        return false;
      // With an explicit adapter, Direct3D accepts only D3D_DRIVER_TYPE_UNKNOWN.
      if (FAILED(D3D11CreateDevice(adapter.Get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, nullptr, 0,
                                   D3D11_SDK_VERSION, FDevice.Put(), nullptr, FContext.Put())))
        return false;
      if (FAILED(output1->DuplicateOutput(FDevice.Get(), FDuplication.Put()))) {
        Stop();
        return false;
      }
      DXGI_OUTDUPL_DESC duplDesc{};
      FDuplication->GetDesc(&duplDesc);
      FWidth = static_cast<int32_t>(duplDesc.ModeDesc.Width);
      FHeight = static_cast<int32_t>(duplDesc.ModeDesc.Height);
      D3D11_TEXTURE2D_DESC texture{};
      texture.Width = duplDesc.ModeDesc.Width;
      texture.Height = duplDesc.ModeDesc.Height;
      texture.MipLevels = 1;
      texture.ArraySize = 1;
      // CopyResource needs matching size and compatible formats, so the texture takes the
      // duplication's mode size and the BGRA format of duplicated desktop images.
      texture.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
      texture.SampleDesc.Count = 1;
      texture.Usage = D3D11_USAGE_STAGING;
      texture.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
      if (FAILED(FDevice->CreateTexture2D(&texture, nullptr, FStaging.Put()))) {
        Stop();
        return false;
      }
      return true;
    }
  }
  return false;
}

void TDXGIManager::ReportDimensions(int32_t& width, int32_t& height) {
  width = FDuplication ? FWidth : 0;
  height = FDuplication ? FHeight : 0;
  FReportedWidth = width;
  FReportedHeight = height;
}

uint8_t TDXGIManager::Acquire(uint32_t timeout) {
  DXGI_OUTDUPL_FRAME_INFO info{};
  TComPtr<IDXGIResource> resource;
  const HRESULT hr = FDuplication->AcquireNextFrame(timeout, &info, resource.Put());
  if (hr == DXGI_ERROR_WAIT_TIMEOUT) return kCodeNoNewFrame;
  if (FAILED(hr)) return kCodeFailed;
  uint8_t code = kCodeNoNewFrame;
  // A frame that only moved the pointer carries no new desktop picture.
  if (info.LastPresentTime.QuadPart != 0) {
    TComPtr<ID3D11Texture2D> texture;
    if (SUCCEEDED(resource->QueryInterface(__uuidof(ID3D11Texture2D),
                                           reinterpret_cast<void**>(texture.Put())))) {
      FContext->CopyResource(FStaging.Get(), texture.Get());
      FHasPicture = true;
      code = kCodeNewFrame;
    }
  }
  // The acquired texture is valid only until this release, so the copy comes first; the next
  // AcquireNextFrame fails while a frame is still held.
  FDuplication->ReleaseFrame();
  return code;
}

// Access is lost on a mode change, a desktop switch or a full-screen program; the
// duplication is made again and the request served from the new one.
uint8_t TDXGIManager::AcquireWithRecovery() {
  if (!FDuplication && !Start()) return kCodeFailed;
  bool recovered = false;
  // The deadline is checked only between waits: a pointer-only frame after 100 ms loops into
  // another wait of up to 500 ms, so about 600 ms in all.
  DWORD deadline = GetTickCount() + kFirstFrameWait;
  for (;;) {
    // Until a picture has gone out the request waits for one, a bounded time.
    const bool first = !FDelivered;
    const uint8_t code = Acquire(first ? kFirstFrameWait : FTimeout);
    if (code == kCodeFailed) {
      Stop();
      // One rebuild per request: a second failure ends it instead of looping.
      if (recovered || !Start()) return kCodeFailed;
      recovered = true;
      deadline = GetTickCount() + kFirstFrameWait;
      continue;
    }
    if (code == kCodeNoNewFrame && first) {
      // An earlier request fetched this picture but could not deliver it; it is still in the
      // staging texture, so an unchanged screen does not hold it back.
      if (FHasPicture) return kCodeNewFrame;
      // The signed difference stays right when the tick count wraps past zero.
      if (static_cast<LONG>(GetTickCount() - deadline) < 0) continue;
    }
    return code;
  }
}

uint8_t TDXGIManager::Fill(uint8_t* buffer, const TCopyRect* rect) {
  if (!buffer || (rect && (rect->Right <= rect->Left || rect->Bottom <= rect->Top)))
    return kCodeBadRequest;
  const uint8_t code = AcquireWithRecovery();
  if (code != kCodeNewFrame) return code;
  // The caller sized its buffer from the last reported dimensions: a picture of another size
  // (the mode changed meanwhile) would not fit.
  if (!rect && (FWidth != FReportedWidth || FHeight != FReportedHeight)) return kCodeBadRequest;
  const TCopyRect whole{0, 0, FWidth, FHeight};
  D3D11_MAPPED_SUBRESOURCE mapped{};
  if (FAILED(FContext->Map(FStaging.Get(), 0, D3D11_MAP_READ, 0, &mapped))) return kCodeFailed;
  const bool written = CopyRectBottomUp(static_cast<const uint8_t*>(mapped.pData),
                                        static_cast<ptrdiff_t>(mapped.RowPitch), FWidth, FHeight,
                                        rect ? *rect : whole, buffer);
  // Unmapped before the result is looked at, since a mapped texture cannot be the target of the
  // next CopyResource.
  FContext->Unmap(FStaging.Get(), 0);
  if (!written) return kCodeBadRequest;
  // Set only after a successful write; from then on requests wait FTimeout and may answer
  // kCodeNoNewFrame.
  FDelivered = true;
  return kCodeNewFrame;
}

}  // namespace qv::dxgcapture
