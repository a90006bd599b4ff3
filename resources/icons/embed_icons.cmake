# Writes OUTPUT: a C++ source holding the bytes of every PNG in ICON_DIR.
file(GLOB icons "${ICON_DIR}/*.png")
list(SORT icons)
set(body "")
set(table "")
foreach(icon IN LISTS icons)
  get_filename_component(name "${icon}" NAME_WE)
  file(READ "${icon}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const uint8_t k_${name}[] = {${bytes}};\n")
  string(APPEND table "    {\"${name}\", k_${name}, sizeof(k_${name})},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from resources/icons/*.png; do not edit.
#include \"resources/icons/icons.h\"

namespace qv {
namespace {
${body}
struct TIcon {
  std::string_view Name;
  const uint8_t* Bytes;
  size_t Size;
};
const TIcon kIcons[] = {
${table}};
}  // namespace

std::span<const uint8_t> IconPng(std::string_view name) {
  for (const TIcon& icon : kIcons)
    if (icon.Name == name) return {icon.Bytes, icon.Size};
  return {};
}

}  // namespace qv
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
