// The library's exports: plain cdecl functions on a TDXGIManager. Nothing thrown inside
// leaves through them.
#include "dxgcapture/dxgcapture_api.h"
#include "dxgcapture/dxgi_manager_win.h"

using qv::dxgcapture::TCopyRect;
using qv::dxgcapture::TDXGIManager;

namespace {

TDXGIManager* Manager(void* manager) {
  return static_cast<TDXGIManager*>(manager);
}

}  // namespace

extern "C" {

void* __cdecl create_dxgi_manager() {
  try {
    auto* manager = new TDXGIManager;
    if (manager->SetSource(1)) return manager;
    delete manager;
  } catch (...) {
  }
  return nullptr;
}

void __cdecl delete_dxgi_manager(void* manager) {
  delete Manager(manager);
}

void __cdecl set_timeout(void* manager, uint32_t milliseconds) {
  if (manager) Manager(manager)->SetTimeout(milliseconds);
}

void __cdecl get_output_dimensions(void* manager, int32_t* width, int32_t* height) {
  int32_t w = 0, h = 0;
  if (manager) Manager(manager)->ReportDimensions(w, h);
  if (width) *width = w;
  if (height) *height = h;
}

uint8_t __cdecl fill_frame_bytes(void* manager, uint8_t* buffer) {
  if (!manager) return qv::dxgcapture::kCodeBadRequest;
  try {
    return Manager(manager)->Fill(buffer, nullptr);
  } catch (...) {
    return qv::dxgcapture::kCodeFailed;
  }
}

uint8_t __cdecl fill_frame_bytes_with_rect(void* manager, uint8_t* buffer, int32_t left,
                                           int32_t top, int32_t right, int32_t bottom) {
  if (!manager) return qv::dxgcapture::kCodeBadRequest;
  try {
    const TCopyRect rect{left, top, right, bottom};
    return Manager(manager)->Fill(buffer, &rect);
  } catch (...) {
    return qv::dxgcapture::kCodeFailed;
  }
}

// A source that cannot be duplicated leaves the manager without duplication: its requests
// answer kCodeFailed until another source is set.
void __cdecl set_capture_source(void* manager, int32_t source) {
  if (!manager) return;
  try {
    Manager(manager)->SetSource(source);
  } catch (...) {
  }
}

int16_t __cdecl get_capture_source(void* manager) {
  return manager ? static_cast<int16_t>(Manager(manager)->Source()) : 0;
}

// Part of the library's interface, not used by the program: they do nothing.
void __cdecl init() {}
void __cdecl uninit() {}
void __cdecl get_frame_bytes() {}
void __cdecl fill_frame_bytes_with_rect2() {}
void __cdecl get_moved_rect() {}
void __cdecl get_dirty_rect() {}
void __cdecl get_moved_rect_count() {}
void __cdecl get_dirty_rect_count() {}

}  // extern "C"
