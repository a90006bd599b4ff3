#pragma once
// The shared icon pictures, built into the program from the PNG files beside this
// header (make_icons.sh draws them).

#include <cstdint>
#include <span>
#include <string_view>

namespace qv {

// The PNG bytes of an icon by file name without extension ("open_folder"); empty
// for an unknown name.
std::span<const uint8_t> IconPng(std::string_view name);

}  // namespace qv
