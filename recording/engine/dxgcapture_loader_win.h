#pragma once
// Loading DXGCapture.dll, the desktop-duplication library, and resolving its 16 exports.
// Module state: the handle and one procedure per export, all null while it is not loaded.

#include <windows.h>

#include <string>

#include "dxgcapture/dxgcapture_api.h"

namespace qv {

struct TDXGCaptureProcs {
  dxgcapture::TCreateDXGIManager create_dxgi_manager = nullptr;
  dxgcapture::TUnusedProc init = nullptr;
  dxgcapture::TUnusedProc uninit = nullptr;
  dxgcapture::TDeleteDXGIManager delete_dxgi_manager = nullptr;
  dxgcapture::TUnusedProc get_frame_bytes = nullptr;
  dxgcapture::TFillFrameBytes fill_frame_bytes = nullptr;
  dxgcapture::TFillFrameBytesWithRect fill_frame_bytes_with_rect = nullptr;
  dxgcapture::TUnusedProc fill_frame_bytes_with_rect2 = nullptr;
  dxgcapture::TGetOutputDimensions get_output_dimensions = nullptr;
  dxgcapture::TSetTimeout set_timeout = nullptr;
  dxgcapture::TUnusedProc get_moved_rect = nullptr;
  dxgcapture::TUnusedProc get_dirty_rect = nullptr;
  dxgcapture::TUnusedProc get_moved_rect_count = nullptr;
  dxgcapture::TUnusedProc get_dirty_rect_count = nullptr;
  dxgcapture::TSetCaptureSource set_capture_source = nullptr;
  dxgcapture::TGetCaptureSource get_capture_source = nullptr;
};

// Written on the main thread at start-up and shutdown only.
extern TDXGCaptureProcs DXGCapture;
bool DXGCaptureLoaded();

// "DXGCapture.dll" in the program's own folder.
std::wstring DXGCaptureFileName();
// Loads the library at `fileName`, which must be a full path: it and its dependencies are
// looked for only in its folder and in the system folder, never in the current folder or
// along PATH. A missing library is no error (false, nothing resolved); a missing export
// throws "<name> not found" and leaves the library unloaded.
bool LoadDXGCapture(const std::wstring& fileName = DXGCaptureFileName());
// Throws "<name> not found".
template <class TProc>
void GetDXGCaptureProc(TProc& proc, const char* name);
void UnloadDXGCapture();

// The module's start: the library is loaded on Windows 8 or later only
// (TPlatformHelper::IsWindows8OrGreater).
void DXGCaptureModuleStart(bool windows8OrGreater);

}  // namespace qv
