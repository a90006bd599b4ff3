/*
 * Loads the capture library, fills the DXGCapture table with its entry points and clears both on
 * unloading. FHandle is the mark of a loaded library: a load that finds the file either fills the
 * whole table or unloads again and throws. The table's pointers may be called only while the
 * library stays loaded.
 */
#include "recording/engine/dxgcapture_loader_win.h"

#include <stdexcept>

namespace qv {

TDXGCaptureProcs DXGCapture;

namespace {

HMODULE FHandle = nullptr;

}  // namespace

bool DXGCaptureLoaded() {
  return FHandle != nullptr;
}

std::wstring DXGCaptureFileName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A length equal to the buffer size means the path was cut, so the buffer doubles, from 260 to
    // 520 and so on. Zero means failure, and LoadDXGCapture refuses the empty name.
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  // The executable's name is cut after the last backslash: C:\App\x.exe gives
  // C:\App\DXGCapture.dll.
  const size_t slash = path.find_last_of(L'\\');
  path.resize(slash == std::wstring::npos ? 0 : slash + 1);
  path.append(L"DXGCapture.dll");
  return path;
}

template <class TProc>
void GetDXGCaptureProc(TProc& proc, const char* name) {
  proc = reinterpret_cast<TProc>(reinterpret_cast<void*>(GetProcAddress(FHandle, name)));
  if (!proc) throw std::runtime_error(std::string(name) + " not found");
}

bool LoadDXGCapture(const std::wstring& fileName) {
  UnloadDXGCapture();
  if (fileName.empty()) return false;
  // The search flags refuse a relative name, so the library can only come from where it
  // was asked for.
  FHandle = LoadLibraryExW(fileName.c_str(), nullptr,
                           LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!FHandle) return false;
  try {
    TDXGCaptureProcs& p = DXGCapture;
    GetDXGCaptureProc(p.create_dxgi_manager, "create_dxgi_manager");
    GetDXGCaptureProc(p.init, "init");
    GetDXGCaptureProc(p.uninit, "uninit");
    GetDXGCaptureProc(p.delete_dxgi_manager, "delete_dxgi_manager");
    GetDXGCaptureProc(p.get_frame_bytes, "get_frame_bytes");
    GetDXGCaptureProc(p.fill_frame_bytes, "fill_frame_bytes");
    GetDXGCaptureProc(p.fill_frame_bytes_with_rect, "fill_frame_bytes_with_rect");
    GetDXGCaptureProc(p.fill_frame_bytes_with_rect2, "fill_frame_bytes_with_rect2");
    GetDXGCaptureProc(p.get_output_dimensions, "get_output_dimensions");
    GetDXGCaptureProc(p.set_timeout, "set_timeout");
    GetDXGCaptureProc(p.get_moved_rect, "get_moved_rect");
    GetDXGCaptureProc(p.get_dirty_rect, "get_dirty_rect");
    GetDXGCaptureProc(p.get_moved_rect_count, "get_moved_rect_count");
    GetDXGCaptureProc(p.get_dirty_rect_count, "get_dirty_rect_count");
    GetDXGCaptureProc(p.set_capture_source, "set_capture_source");
    GetDXGCaptureProc(p.get_capture_source, "get_capture_source");
  } catch (...) {
    // No half-filled table is left: DXGCaptureLoaded is false again before the exception goes on.
    UnloadDXGCapture();
    throw;
  }
  return true;
}

void UnloadDXGCapture() {
  if (!FHandle) return;
  FreeLibrary(FHandle);
  FHandle = nullptr;
  // The old pointers lead into unmapped code; cleared, they can be tested for null, as the
  // grabber's destructor does.
  DXGCapture = TDXGCaptureProcs{};
}

void DXGCaptureModuleStart(bool windows8OrGreater) {
  // A library that fails to load does not stop the start here, but a missing entry point throws to
  // the caller.
  if (windows8OrGreater) LoadDXGCapture();
}

}  // namespace qv
