# The Windows test program for the MSVC-mode build (cmake/toolchain-clang-cl.cmake).
# Included by tests/windows/CMakeLists.txt.
#
# The program is C++ on GoogleTest and needs a C++ library, which this build
# lacks: a MinGW-w64 build of the project inside this build folder makes it,
# the very program the "windows" preset runs, and it runs here under Wine on
# this build's modules and probe, named by its environment. All of its tests
# are one test here; its output names each failing case.

include(${PROJECT_SOURCE_DIR}/cmake/MingwSubBuild.cmake)

set(mingw_build ${CMAKE_CURRENT_BINARY_DIR}/mingw-tests)
kv_add_mingw_sub_build(kv_mingw_windows_tests ${mingw_build}
  TARGETS windows_tests
  ARGS -DKV_BUILD_TESTS=ON -DKV_WINE_PREFIX=${KV_WINE_PREFIX})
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
