# Installation and the Debian package. `cmake --install BUILD` puts the programs and the
# kelvaron-demo launcher in bin/, our firmware and demo disk in share/kelvaron/, a man page for
# each program, a desktop entry and its icon; `cpack` (in BUILD) makes kelvaron_VERSION_ARCH.deb.
include(GNUInstallDirs)

install(TARGETS kelvaron kelvaron-headless kelvaron-6502 kelvaron-disk
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/kelvaron-demo
  DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES
  ${CMAKE_BINARY_DIR}/firmware/iip.img
  ${CMAKE_BINARY_DIR}/firmware/dsk.img
  ${CMAKE_BINARY_DIR}/firmware/ser.img
  ${CMAKE_BINARY_DIR}/firmware/demo.dsk
  DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvaron)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kelvaron.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kelvaron.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The README with every document and picture it links to, at the same relative places, so the
# links work in the installed doc folder too.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/save-state.md ${PROJECT_SOURCE_DIR}/docs/debugging.md
  ${PROJECT_SOURCE_DIR}/docs/demo-menu.png
  ${PROJECT_SOURCE_DIR}/docs/demo-mixed.png ${PROJECT_SOURCE_DIR}/docs/demo-hires.png
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${PROJECT_SOURCE_DIR}/firmware/README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/firmware)

# Man pages, compressed as Debian keeps them.
find_program(GZIP gzip REQUIRED)
set(man_pages kelvaron kelvaron-demo kelvaron-headless kelvaron-disk kelvaron-6502)
set(compressed_pages)
foreach(page ${man_pages})
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.1)
  set(output ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${GZIP} -9n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "gzip ${page}.1")
  list(APPEND compressed_pages ${output})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvaron)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Apple ][+ emulator with its own firmware and demo disk")
set(CPACK_PACKAGE_DESCRIPTION
  "Kelvaron emulates the Apple ][+ with a Language Card and a Disk II controller. It ships\
 stand-in firmware of its own and a demo disk, so kelvaron-demo boots at once; users with\
 dumps of the real ROMs supply those. Disk images: .dsk, .do, .po, .d13, .nib, .2mg, .woz.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kelvaron developers <kelvaron@invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
