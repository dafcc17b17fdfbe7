# The x64 module beside the ARM64 one: an ARM64 build's bundles hold
# Contents/arm64-win/<module>.vst3 for native Arm hosts and
# Contents/x86_64-win/<module>.vst3 for x64 hosts (on x64 Windows, and
# emulated or built as ARM64EC on Windows on Arm). The x64 modules are those
# of the "windows" preset: a MinGW-w64 build of the bundles below this build
# folder (x86_64-win/), whose DLLs are copied into this build's bundles and
# installed with them. Included by windows.cmake in an ARM64 build.

include(${PROJECT_SOURCE_DIR}/cmake/MingwSubBuild.cmake)

set(kv_x64_build ${CMAKE_BINARY_DIR}/x86_64-win)
kv_add_mingw_sub_build(kv_x64_modules ${kv_x64_build}
  TARGETS kv_bundle_function kv_bundle_class
  ARGS -DKV_BUILD_TESTS=OFF)

foreach(flavour IN ITEMS function class)
  get_target_property(module kv_module_${flavour} OUTPUT_NAME)
  set(from ${kv_x64_build}/VST3/${module}.vst3/Contents/x86_64-win/${module}.vst3)
  set(contents ${CMAKE_BINARY_DIR}/VST3/${module}.vst3/Contents)
  # copy_if_different: the bundle's file keeps its time when the sub-build
  # made the same bytes.
  add_custom_target(kv_x64_module_${flavour}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${contents}/x86_64-win
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${from} ${contents}/x86_64-win/${module}.vst3
    DEPENDS kv_x64_modules
    COMMENT "Copying the x64 module of the ${flavour} flavour into its bundle"
    VERBATIM)
  add_dependencies(kv_bundle_${flavour} kv_x64_module_${flavour})
  install(FILES ${contents}/x86_64-win/${module}.vst3 DESTINATION \${kv_vst3_subdir}/${module}.vst3/Contents/x86_64-win)
endforeach()

# For the module checks of tests/windows: the x64 build's folder.
set_property(GLOBAL PROPERTY KV_X64_MODULES_BUILD ${kv_x64_build})
