#pragma once
// The editor's current tool colours and widths, from the main form to the
// annotation objects. The colours are read at each call, so a change in the tool
// box reaches the next object without further notice.

#include <cstdint>
#include <functional>

namespace qv {

class TMainFormRunTimeValues {
 public:
  // A colour as the tool box holds it ($00BBGGRR).
  using TColorSource = std::function<uint32_t()>;

  TMainFormRunTimeValues() = delete;

  // The main form registers its two swatches at creation; the getters must not be
  // called before.
  static void SetColorObjects(TColorSource first, TColorSource second);
  static uint32_t GetFirstColor();
  static uint32_t GetSecondColor();
  static void SetLineWidth(uint8_t width) { LineWidth = width; }
  static void SetMarkerWidth(uint8_t width) { MarkerWidth = width; }

  static inline TColorSource FirstColorObj;
  static inline TColorSource SecondColorObj;
  static inline uint8_t LineWidth = 0;
  static inline uint8_t MarkerWidth = 0;
};

}  // namespace qv
