#pragma once
// COM on the calling thread for as long as the scope lives. A thread that already has COM
// in another model keeps it, and the scope then leaves it alone.

#include <windows.h>

#include <objbase.h>

namespace qv {

class TComScope {
 public:
  explicit TComScope(DWORD model) : FResult(CoInitializeEx(nullptr, model)) {}
  ~TComScope() {
    if (SUCCEEDED(FResult)) CoUninitialize();
  }
  TComScope(const TComScope&) = delete;
  TComScope& operator=(const TComScope&) = delete;

 private:
  HRESULT FResult;
};

}  // namespace qv
