#pragma once
// One desktop duplication of one monitor: D3D11 device, IDXGIOutputDuplication and a staging
// texture that keeps the last acquired picture, so that the first request after a (re)start
// always delivers the current desktop and a lost duplication is recreated in place.

#include <d3d11.h>
#include <dxgi1_2.h>
#include <windows.h>

#include <cstdint>

#include "dxgcapture/frame_copy.h"

namespace qv::dxgcapture {

template <class T>
class TComPtr {
 public:
  TComPtr() = default;
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;
  ~TComPtr() { Reset(); }
  T* Get() const { return FPtr; }
  T* operator->() const { return FPtr; }
  T** Put() {
    Reset();
    return &FPtr;
  }
  explicit operator bool() const { return FPtr != nullptr; }
  void Reset() {
    if (FPtr) FPtr->Release();
    FPtr = nullptr;
  }

 private:
  T* FPtr = nullptr;
};

class TDXGIManager {
 public:
  // Duplicates monitor `source` (1-based, in the order of EnumDisplayMonitors). False when
  // duplication cannot start (no such output, not supported, remote session).
  bool SetSource(int32_t source);
  int32_t Source() const { return FSource; }
  void SetTimeout(uint32_t milliseconds) { FTimeout = milliseconds; }
  // The size last reported; only a picture of this size is ever written.
  void ReportDimensions(int32_t& width, int32_t& height);
  // Whole monitor when `rect` is null.
  uint8_t Fill(uint8_t* buffer, const TCopyRect* rect);

 private:
  bool Start();
  void Stop();
  // kCodeNewFrame, kCodeNoNewFrame or kCodeFailed.
  uint8_t Acquire(uint32_t timeout);
  uint8_t AcquireWithRecovery();

  int32_t FSource = 1;
  uint32_t FTimeout = 0;
  int32_t FWidth = 0, FHeight = 0;  // of the duplicated output
  int32_t FReportedWidth = -1, FReportedHeight = -1;
  bool FHasPicture = false;  // the staging texture holds a picture
  bool FDelivered = false;   // a picture went out since the last (re)start
  TComPtr<ID3D11Device> FDevice;
  TComPtr<ID3D11DeviceContext> FContext;
  TComPtr<IDXGIOutputDuplication> FDuplication;
  TComPtr<ID3D11Texture2D> FStaging;
};

}  // namespace qv::dxgcapture
