#pragma once
// The C interface of DXGCapture.dll, shared by the library, the program's loader and the
// test library: cdecl functions on an opaque manager, result codes of the frame requests.

#include <cstdint>

namespace qv::dxgcapture {

// Frame requests answer with one of these.
inline constexpr uint8_t kCodeNewFrame = 0;
inline constexpr uint8_t kCodeFailed = 1;      // no duplication, or it could not be recovered
inline constexpr uint8_t kCodeBadRequest = 2;  // buffer, rectangle or size not as reported
inline constexpr uint8_t kCodeNoNewFrame = 4;  // nothing new since the last request

using TCreateDXGIManager = void*(__cdecl*)();
using TDeleteDXGIManager = void(__cdecl*)(void* manager);
using TSetTimeout = void(__cdecl*)(void* manager, uint32_t milliseconds);
using TGetOutputDimensions = void(__cdecl*)(void* manager, int32_t* width, int32_t* height);
using TFillFrameBytes = uint8_t(__cdecl*)(void* manager, uint8_t* buffer);
using TFillFrameBytesWithRect = uint8_t(__cdecl*)(void* manager, uint8_t* buffer, int32_t left,
                                                  int32_t top, int32_t right, int32_t bottom);
using TSetCaptureSource = void(__cdecl*)(void* manager, int32_t source);
using TGetCaptureSource = int16_t(__cdecl*)(void* manager);
// Resolved for completeness; the program never calls them.
using TUnusedProc = void(__cdecl*)();

}  // namespace qv::dxgcapture
