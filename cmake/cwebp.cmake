# The external WebP encoder cwebp.exe (and dwebp.exe, which the tests decode with),
# built for the Windows presets from Debian's libwebp source with our toolchain,
# static, reading its input through WIC. Both land in bin/ beside every exe.
if(NOT (WIN32 AND CMAKE_CROSSCOMPILING))
  return()
endif()
if(NOT EXISTS "${DEPS_SOURCE_DIR}/libwebp/.ready")
  message(FATAL_ERROR "libwebp source missing in '${DEPS_SOURCE_DIR}': run scripts/setup")
endif()

include(ExternalProject)
set(_webp_build "${CMAKE_BINARY_DIR}/_deps/libwebp")
set(_webp_tools "")
foreach(_tool IN ITEMS BUILD_ANIM_UTILS BUILD_GIF2WEBP BUILD_IMG2WEBP BUILD_VWEBP BUILD_WEBPINFO
                       BUILD_WEBPMUX BUILD_LIBWEBPMUX BUILD_EXTRAS)
  list(APPEND _webp_tools "-DWEBP_${_tool}=OFF")
endforeach()
ExternalProject_Add(qv_libwebp
  SOURCE_DIR "${DEPS_SOURCE_DIR}/libwebp"
  BINARY_DIR "${_webp_build}"
  CMAKE_ARGS
    "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}"
    ${QV_LAUNCHER_ARGS}
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=OFF
    -DWEBP_BUILD_CWEBP=ON
    -DWEBP_BUILD_DWEBP=ON
    ${_webp_tools}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target cwebp dwebp
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS "${_webp_build}/cwebp.exe" "${_webp_build}/dwebp.exe")

set(_webp_bin "${CMAKE_BINARY_DIR}/bin")
add_custom_command(
  OUTPUT "${_webp_bin}/cwebp.exe" "${_webp_bin}/dwebp.exe"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${_webp_bin}"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_webp_build}/cwebp.exe" "${_webp_build}/dwebp.exe"
          "${_webp_bin}/"
  DEPENDS qv_libwebp "${_webp_build}/cwebp.exe" "${_webp_build}/dwebp.exe"
  COMMENT "Placing cwebp.exe and dwebp.exe in bin/"
  VERBATIM)
add_custom_target(qv_cwebp ALL DEPENDS "${_webp_bin}/cwebp.exe" "${_webp_bin}/dwebp.exe")
