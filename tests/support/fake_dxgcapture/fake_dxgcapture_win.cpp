// A stand-in for DXGCapture.dll for the grabber's tests: the same exports over one fake
// monitor whose pictures the test chooses, plus fake_* exports to choose them and to see
// what the grabber asked for.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "dxgcapture/frame_copy.h"

namespace {

struct TFake {
  int32_t Width = 64, Height = 48;
  uint32_t Seed = 0;
  bool Uniform = false;
  bool Pending = false;
  int32_t Source = 1;
  int32_t SourceCalls = 0;
  int32_t LastKind = 0;  // 1 whole monitor, 2 rectangle
  qv::dxgcapture::TCopyRect LastRect;
  int32_t Calls = 0;
  uint8_t FailWith = 0;  // every request answers this code when set
};
TFake Fake;
int ManagerToken;

// Pixel (x, y) of picture `seed`: blue = x, green = y, red = seed; or one colour.
uint8_t Fill(uint8_t* buffer, const qv::dxgcapture::TCopyRect& rect) {
  ++Fake.Calls;
  if (Fake.FailWith) return Fake.FailWith;
  if (!Fake.Pending) return 4;
  std::vector<uint32_t> picture(static_cast<size_t>(Fake.Width) * Fake.Height);
  for (int32_t y = 0; y < Fake.Height; ++y)
    for (int32_t x = 0; x < Fake.Width; ++x)
      picture[static_cast<size_t>(y) * Fake.Width + x] =
          Fake.Uniform ? Fake.Seed
                       : 0xFF000000u | (Fake.Seed & 0xFF) << 16 | (y & 0xFF) << 8 | (x & 0xFF);
  if (!qv::dxgcapture::CopyRectBottomUp(reinterpret_cast<const uint8_t*>(picture.data()),
                                        ptrdiff_t{Fake.Width} * 4, Fake.Width, Fake.Height, rect,
                                        buffer))
    return 2;
  Fake.Pending = false;
  return 0;
}

}  // namespace

extern "C" {

void* __cdecl create_dxgi_manager() {
  return &ManagerToken;
}
void __cdecl delete_dxgi_manager(void*) {}
void __cdecl set_timeout(void*, uint32_t) {}
void __cdecl get_output_dimensions(void*, int32_t* width, int32_t* height) {
  *width = Fake.Width;
  *height = Fake.Height;
}
uint8_t __cdecl fill_frame_bytes(void*, uint8_t* buffer) {
  Fake.LastKind = 1;
  Fake.LastRect = {0, 0, Fake.Width, Fake.Height};
  return Fill(buffer, Fake.LastRect);
}
uint8_t __cdecl fill_frame_bytes_with_rect(void*, uint8_t* buffer, int32_t left, int32_t top,
                                           int32_t right, int32_t bottom) {
  Fake.LastKind = 2;
  Fake.LastRect = {left, top, right, bottom};
  return Fill(buffer, Fake.LastRect);
}
void __cdecl set_capture_source(void*, int32_t source) {
  Fake.Source = source;
  ++Fake.SourceCalls;
}
int16_t __cdecl get_capture_source(void*) {
  return static_cast<int16_t>(Fake.Source);
}
void __cdecl init() {}
void __cdecl uninit() {}
void __cdecl get_frame_bytes() {}
void __cdecl fill_frame_bytes_with_rect2() {}
void __cdecl get_moved_rect() {}
void __cdecl get_dirty_rect() {}
void __cdecl get_moved_rect_count() {}
void __cdecl get_dirty_rect_count() {}

// The test's side.
void __cdecl fake_reset(int32_t width, int32_t height) {
  Fake = TFake{};
  Fake.Width = width;
  Fake.Height = height;
}
// The next request delivers picture `seed` (one colour $AARRGGBB when `uniform`).
void __cdecl fake_new_picture(uint32_t seed, int32_t uniform) {
  Fake.Seed = seed;
  Fake.Uniform = uniform != 0;
  Fake.Pending = true;
}
// From now on every request answers `code` (a lost duplication), until the next reset.
void __cdecl fake_fail_with(int32_t code) {
  Fake.FailWith = static_cast<uint8_t>(code);
}
void __cdecl fake_set_source(int32_t source) {
  Fake.Source = source;
}
// Kind (1 whole, 2 rectangle), rectangle, requests and set_capture_source calls.
void __cdecl fake_last_request(int32_t* out) {
  const int32_t values[] = {Fake.LastKind,       Fake.LastRect.Left,   Fake.LastRect.Top,
                            Fake.LastRect.Right, Fake.LastRect.Bottom, Fake.Calls,
                            Fake.SourceCalls};
  for (int32_t v : values) *out++ = v;
}

}  // extern "C"
