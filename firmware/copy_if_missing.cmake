# cmake -DSOURCE=file -DTARGET=file -P copy_if_missing.cmake: copies SOURCE to TARGET unless
# TARGET exists, so a disk image that has been written to is kept.
if(NOT EXISTS "${TARGET}")
  configure_file("${SOURCE}" "${TARGET}" COPYONLY)
endif()
