/*
 * Keeps two callbacks instead of colour values; each getter calls its own, so an empty one throws
 * std::bad_function_call.
 */
#include "app/main_form_run_time_values.h"

#include <utility>

namespace qv {

void TMainFormRunTimeValues::SetColorObjects(TColorSource first, TColorSource second) {
  FirstColorObj = std::move(first);
  SecondColorObj = std::move(second);
}

uint32_t TMainFormRunTimeValues::GetFirstColor() {
  return FirstColorObj();
}

uint32_t TMainFormRunTimeValues::GetSecondColor() {
  return SecondColorObj();
}

}  // namespace qv
