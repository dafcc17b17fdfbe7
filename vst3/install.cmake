# Installation: `cmake --install <build dir>` puts both bundles into the
# per-user VST 3 folder (Linux ~/.vst3, macOS ~/Library/Audio/Plug-Ins/VST3,
# Windows the common VST3 folder); with --prefix P they go into P/lib/vst3,
# the usual prefix layout (--prefix /usr gives /usr/lib/vst3, where Linux
# hosts look). Included by vst3/CMakeLists.txt after the module targets.

if(WIN32)
  if(DEFINED ENV{CommonProgramFiles})
    file(TO_CMAKE_PATH "$ENV{CommonProgramFiles}/VST3" kv_vst3_dir)
  else()
    set(kv_vst3_dir "C:/Program Files/Common Files/VST3")
  endif()
elseif(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "")
  if(APPLE)
    set(kv_vst3_dir "$ENV{HOME}/Library/Audio/Plug-Ins/VST3")
  else()
    set(kv_vst3_dir "$ENV{HOME}/.vst3")
  endif()
endif()
# The default prefix is that folder itself. The tools install beside the
# bundles: into ~/.local when the bundles go to this default folder (see
# tools/kvhost/install.cmake).
set(KV_DEFAULT_VST3_DIR "${kv_vst3_dir}" CACHE INTERNAL "the per-user (or common) VST 3 folder")
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND kv_vst3_dir)
  set(CMAKE_INSTALL_PREFIX "${kv_vst3_dir}" CACHE PATH "VST 3 folder the bundles are installed into; any other prefix P takes them into P/lib/vst3" FORCE)
endif()

# The bundles' folder below the prefix, decided when installing, so that
# `cmake --install --prefix P` is followed.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"${KV_DEFAULT_VST3_DIR}\")
    set(kv_vst3_subdir .)
  else()
    set(kv_vst3_subdir lib/vst3)
  endif()
")

foreach(flavour IN ITEMS function class)
  get_target_property(module kv_module_${flavour} OUTPUT_NAME)
  if(APPLE)
    # The bundle as built and signed: Info.plist, PkgInfo and the signature
    # belong with the module.
    install(DIRECTORY ${CMAKE_BINARY_DIR}/VST3/${module}.vst3 DESTINATION \${kv_vst3_subdir} USE_SOURCE_PERMISSIONS)
  else()
    install(TARGETS kv_module_${flavour} LIBRARY DESTINATION \${kv_vst3_subdir}/${module}.vst3/Contents/${kv_platform_dir})
    install(DIRECTORY ${CMAKE_BINARY_DIR}/VST3/${module}.vst3/Contents/Resources DESTINATION \${kv_vst3_subdir}/${module}.vst3/Contents)
  endif()
endforeach()
