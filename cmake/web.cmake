# The web build: the core as WebAssembly through Debian's emscripten, for the page in web/.
#
#   cmake -S . -B build -G Ninja && cmake --build build        # the native tools first
#   emcmake cmake -S . -B build-web -G Ninja -DKELVARON_WEB=ON -DKELVARON_HOST_TOOLS=$PWD/build
#   cmake --build build-web
#
# No SDL, zlib or libpng (emscripten's ports need the network) and no threads (those would need
# cross-origin isolation of the page). ca65 and ld65 are the build machine's own.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "KELVARON_WEB needs emscripten's compiler: configure with emcmake cmake")
endif()
if(NOT KELVARON_HOST_TOOLS)
  message(FATAL_ERROR "KELVARON_WEB needs KELVARON_HOST_TOOLS, a native build folder")
endif()
get_filename_component(KELVARON_HOST_TOOLS ${KELVARON_HOST_TOOLS} ABSOLUTE)

# A fatal start-up error and a refused save state are exceptions caught by the core: the
# WebAssembly instructions for them, which every current browser and node have, and which need
# neither JavaScript glue around each call that may throw nor its code in the module.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# The page has no debugger and no bare processor: the dispatch loop is built without their
# instantiations.
add_compile_definitions(KELVARON_PLAIN_DISPATCH)

add_subdirectory(firmware)
add_subdirectory(src)

# What runs now and then (start-up, panels, the debugger, save states, image files) is built
# for size; the processor, the bus, the display and the drives' tracks stay built for speed.
set(cold_sources)
foreach(pattern shell/*.cpp panels/*.cpp debug/*.cpp machine/save_state.cpp machine/state_*.cpp
        machine/start_errors.cpp machine/rom_files.cpp machine/apple_devices.cpp
        cards/disk/image_*.cpp cards/disk/woz.cpp cards/disk/disk_image.cpp
        cards/disk/moved_image.cpp cards/disk/drives.cpp)
  file(GLOB matched CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${pattern})
  list(APPEND cold_sources ${matched})
endforeach()
set_source_files_properties(${cold_sources} DIRECTORY ${PROJECT_SOURCE_DIR}/src
                            PROPERTIES COMPILE_OPTIONS -Os)

# build-web/web/ is the page to serve: its static files beside the module.
set(page_files ${PROJECT_SOURCE_DIR}/web/index.html ${PROJECT_SOURCE_DIR}/web/kelvaron-page.js)
set(page_copies)
foreach(file ${page_files})
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/web/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${file} ${CMAKE_BINARY_DIR}/web/${name}
    DEPENDS ${file} VERBATIM)
  list(APPEND page_copies ${CMAKE_BINARY_DIR}/web/${name})
endforeach()
add_custom_target(web_page ALL DEPENDS ${page_copies})

# The page's module: the browser host and the core, with our firmware and demo disk in its
# file system under /kelvaron. MODULARIZE gives one factory, createKelvaron(), that node and the
# page call alike; node passes the .wasm bytes itself (wasmBinary), as its fetch cannot load a
# file beside the script. The machine allocates only at start-up and for files, so the smaller
# of emscripten's allocators serves.
file(GLOB web_host_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/hosts/web/*.cpp)
set(firmware_dir ${CMAKE_BINARY_DIR}/firmware)
add_executable(kelvaron_web ${web_host_sources}
               ${PROJECT_SOURCE_DIR}/src/hosts/common/speaker_renderer.cpp)
target_link_libraries(kelvaron_web PRIVATE kelvaron_core)
set_target_properties(kelvaron_web PROPERTIES OUTPUT_NAME kelvaron
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/web)
add_dependencies(kelvaron_web system_rom disk_rom serial_rom demo_disk)
# (SHELL: keeps CMake from folding the repeated --embed-file into one.)
target_link_options(kelvaron_web PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=createKelvaron -sENVIRONMENT=web,node
  -sALLOW_MEMORY_GROWTH=1 -sMALLOC=emmalloc
  -sEXPORTED_FUNCTIONS=_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,stringToUTF8,lengthBytesUTF8
  "SHELL:--embed-file ${firmware_dir}/iip.img@/kelvaron/iip.img"
  "SHELL:--embed-file ${firmware_dir}/dsk.img@/kelvaron/dsk.img"
  "SHELL:--embed-file ${firmware_dir}/ser.img@/kelvaron/ser.img"
  "SHELL:--embed-file ${firmware_dir}/demo.dsk@/kelvaron/demo.dsk")
