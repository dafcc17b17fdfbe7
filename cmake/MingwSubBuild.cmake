# kv_add_mingw_sub_build(NAME BINARY_DIR TARGETS target... [ARGS -D...])
# A MinGW-w64 build of this project inside the current build, as the
# "windows" preset makes it (Release, no tools), for what an MSVC-mode build
# cannot make itself: the target NAME builds TARGETS in BINARY_DIR, passing
# ARGS to its configure step. With Makefiles the sub-build shares this
# build's job slots.
include(ExternalProject)

function(kv_add_mingw_sub_build name binary_dir)
  cmake_parse_arguments(PARSE_ARGV 2 sub "" "" "TARGETS;ARGS")
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(build_program $(MAKE) ${sub_TARGETS})
  else()
    set(build_program ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${sub_TARGETS})
  endif()
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${binary_dir}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw-w64.cmake
      -DCMAKE_BUILD_TYPE=Release
      -DKV_BUILD_TOOLS=OFF
      ${sub_ARGS}
    BUILD_COMMAND ${build_program}
    # The sub-build itself knows what changed.
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
endfunction()
