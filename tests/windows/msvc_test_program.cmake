# The Windows test program for the MSVC-mode build (cmake/toolchain-clang-cl.cmake).
# Included by tests/windows/CMakeLists.txt.
#
# The program is C++ on GoogleTest and needs a C++ library, which this build
# lacks: a MinGW-w64 build of the project inside this build folder makes it,
# the very program the "windows" preset runs, and it runs here under Wine on
# this build's modules and probe, named by its environment. All of its tests
# are one test here; its output names each failing case.

include(ExternalProject)

set(mingw_build ${CMAKE_CURRENT_BINARY_DIR}/mingw-tests)
# With Makefiles the sub-build shares this build's job slots.
if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(build_program $(MAKE) windows_tests)
else()
  set(build_program ${CMAKE_COMMAND} --build <BINARY_DIR> --target windows_tests)
endif()
ExternalProject_Add(kv_mingw_windows_tests
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${mingw_build}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-mingw-w64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DKV_BUILD_TESTS=ON
    -DKV_BUILD_TOOLS=OFF
    -DKV_WINE_PREFIX=${KV_WINE_PREFIX}
  BUILD_COMMAND ${build_program}
  # The sub-build itself knows what changed.
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")
if(TARGET kv_wine_prefix)
  add_dependencies(kv_mingw_windows_tests kv_wine_prefix)
endif()

if(KV_WINE)
  add_test(NAME windows.msvc.tests
    COMMAND ${wine_env} ${KV_WINE} ${mingw_build}/tests/windows/windows_tests.exe)
  set_tests_properties(windows.msvc.tests PROPERTIES
    ENVIRONMENT "${kv_test_files}"
    FIXTURES_REQUIRED wine_server)
endif()
