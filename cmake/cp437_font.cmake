# The code page 437 glyphs of the emulated adapter, converted from GNU Unifont (Debian package
# unifont) at build time into an array initialiser that src/adapter/font.cpp includes.
# Not under the web build's sysroot: the font is the build machine's.
find_file(UNIFONT_HEX unifont.hex PATHS /usr/share/unifont NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT UNIFONT_HEX)
  message(FATAL_ERROR "unifont.hex not found: install the Debian package unifont")
endif()

kelvaron_host_tool(make_cp437_font src ${PROJECT_SOURCE_DIR}/cmake/make_cp437_font.cpp
                   ${PROJECT_SOURCE_DIR}/src/platform/cp437.cpp)

set(cp437_font_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(cp437_font_data ${cp437_font_dir}/cp437_font_data.inc)
add_custom_command(OUTPUT ${cp437_font_data}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${cp437_font_dir}
  COMMAND make_cp437_font ${UNIFONT_HEX} ${cp437_font_data}
  DEPENDS make_cp437_font ${UNIFONT_HEX}
  COMMENT "Converting code page 437 glyphs from unifont" VERBATIM)
target_sources(kelvaron_core PRIVATE ${cp437_font_data})
target_include_directories(kelvaron_core PRIVATE ${cp437_font_dir})
