#pragma once
// Owners of GDI handles: each frees its handle exactly once, in its destructor.

#include <windows.h>

#include <utility>

namespace qv {

// HBITMAP, HFONT, HBRUSH, HPEN, HRGN: anything DeleteObject frees.
template <class THandle>
class TGdiObject {
 public:
  TGdiObject() = default;
  explicit TGdiObject(THandle handle) : FHandle(handle) {}
  ~TGdiObject() { Reset(); }
  TGdiObject(TGdiObject&& other) noexcept : FHandle(std::exchange(other.FHandle, nullptr)) {}
  TGdiObject& operator=(TGdiObject&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.FHandle, nullptr));
    return *this;
  }
  TGdiObject(const TGdiObject&) = delete;
  TGdiObject& operator=(const TGdiObject&) = delete;

  THandle Get() const { return FHandle; }
  explicit operator bool() const { return FHandle != nullptr; }
  void Reset(THandle handle = nullptr) {
    if (FHandle) DeleteObject(FHandle);
    FHandle = handle;
  }
  THandle Detach() { return std::exchange(FHandle, nullptr); }

 private:
  THandle FHandle = nullptr;
};

using TBitmapHandle = TGdiObject<HBITMAP>;
using TFontHandle = TGdiObject<HFONT>;
using TBrushHandle = TGdiObject<HBRUSH>;
using TPenHandle = TGdiObject<HPEN>;
using TRegionHandle = TGdiObject<HRGN>;

// A memory DC from CreateCompatibleDC.
class TMemoryDC {
 public:
  explicit TMemoryDC(HDC compatibleWith = nullptr) : FDC(CreateCompatibleDC(compatibleWith)) {}
  ~TMemoryDC() {
    if (FDC) DeleteDC(FDC);
  }
  TMemoryDC(const TMemoryDC&) = delete;
  TMemoryDC& operator=(const TMemoryDC&) = delete;
  HDC Get() const { return FDC; }
  explicit operator bool() const { return FDC != nullptr; }

 private:
  HDC FDC;
};

// GetDC / ReleaseDC of a window (null: the screen).
class TWindowDC {
 public:
  explicit TWindowDC(HWND window = nullptr) : FWindow(window), FDC(GetDC(window)) {}
  ~TWindowDC() {
    if (FDC) ReleaseDC(FWindow, FDC);
  }
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  HDC Get() const { return FDC; }
  explicit operator bool() const { return FDC != nullptr; }

 private:
  HWND FWindow;
  HDC FDC;
};

// GetWindowDC / ReleaseDC: the whole window, frame included.
class TWholeWindowDC {
 public:
  explicit TWholeWindowDC(HWND window) : FWindow(window), FDC(GetWindowDC(window)) {}
  ~TWholeWindowDC() {
    if (FDC) ReleaseDC(FWindow, FDC);
  }
  TWholeWindowDC(const TWholeWindowDC&) = delete;
  TWholeWindowDC& operator=(const TWholeWindowDC&) = delete;
  HDC Get() const { return FDC; }
  explicit operator bool() const { return FDC != nullptr; }

 private:
  HWND FWindow;
  HDC FDC;
};

// Selects an object into a DC and puts the previous one back.
class TSelectObject {
 public:
  TSelectObject(HDC dc, HGDIOBJ object) : FDC(dc), FOld(SelectObject(dc, object)) {}
  ~TSelectObject() {
    if (FOld && FOld != HGDI_ERROR) SelectObject(FDC, FOld);
  }
  TSelectObject(const TSelectObject&) = delete;
  TSelectObject& operator=(const TSelectObject&) = delete;

 private:
  HDC FDC;
  HGDIOBJ FOld;
};

// SaveDC / RestoreDC around changes of origin and clipping.
class TSavedDC {
 public:
  explicit TSavedDC(HDC dc) : FDC(dc), FState(SaveDC(dc)) {}
  ~TSavedDC() {
    if (FState) RestoreDC(FDC, FState);
  }
  TSavedDC(const TSavedDC&) = delete;
  TSavedDC& operator=(const TSavedDC&) = delete;

 private:
  HDC FDC;
  int FState;
};

}  // namespace qv
