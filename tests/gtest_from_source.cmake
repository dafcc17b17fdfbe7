# GoogleTest built from its sources with the cross compiler, for the cross
# builds whose target has no GoogleTest installed (Windows, aarch64 Linux),
# and the kv_test_support target the test groups link to. Included by the
# groups that a cross build runs.

set(KV_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for the cross-built test programs")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KV_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

add_library(kv_test_support INTERFACE)
target_include_directories(kv_test_support INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(kv_test_support INTERFACE kv_bitexact gtest gtest_main)
