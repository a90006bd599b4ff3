#pragma once
// GDI+ start-up and shut-down (the application object owns one session; tests
// make their own) and the checks that turn a failed GDI+ status into an exception.

#include <windows.h>

#include <objidl.h>  // gdiplus.h needs it and does not include it

#include <gdiplus.h>

#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/graphics/dib_section_win.h"

namespace qv {

class TGdiPlusSession {
 public:
  TGdiPlusSession();
  ~TGdiPlusSession();
  TGdiPlusSession(const TGdiPlusSession&) = delete;
  TGdiPlusSession& operator=(const TGdiPlusSession&) = delete;

 private:
  ULONG_PTR FToken = 0;
};

class EGdiPlusError : public std::runtime_error {
 public:
  EGdiPlusError(const char* what, Gdiplus::Status status);
  // With a message of the caller's own.
  EGdiPlusError(Gdiplus::Status status, const std::string& message)
      : std::runtime_error(message), Status(status) {}
  Gdiplus::Status Status;
};

inline void CheckGdiPlus(Gdiplus::Status status, const char* what) {
  if (status != Gdiplus::Ok) throw EGdiPlusError(what, status);
}

// Decodes an image file held in memory (PNG, BMP, ...) into premultiplied pixels.
TDibSection DecodeImage(std::span<const uint8_t> bytes);

// Draws a copy of `source` with GDI+ into a new section of the same size.
TDibSection CopyToDibSection(Gdiplus::Image& source);

}  // namespace qv
