# The build's own tools (the font converter, the disk maker) run on the build machine. A
# native build compiles them; the web build cannot (emscripten would make them WebAssembly),
# so it takes them from the native build folder that KELVARON_HOST_TOOLS names.
#
# kelvaron_host_tool(<name> <folder in the build tree> <sources>...)
function(kelvaron_host_tool name folder)
  if(KELVARON_WEB)
    set(tool ${KELVARON_HOST_TOOLS}/${folder}/${name})
    if(NOT EXISTS ${tool})
      message(FATAL_ERROR "${tool} not found: build the native tree in KELVARON_HOST_TOOLS first")
    endif()
    add_executable(${name} IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${tool})
  else()
    add_executable(${name} ${ARGN})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  endif()
endfunction()
