# Installation: `cmake --install <build dir>` puts both bundles into the
# per-user VST 3 folder (Linux ~/.vst3, macOS ~/Library/Audio/Plug-Ins/VST3,
# Windows the common VST3 folder), or into the folder --prefix names
# (e.g. /usr/lib/vst3): the prefix is the VST 3 folder itself. Included by
# vst3/CMakeLists.txt after the module targets.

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
# The tools install beside the bundles: into ~/.local when the bundles go to
# this default folder (see tools/kvhost/install.cmake).
set(KV_DEFAULT_VST3_DIR "${kv_vst3_dir}" CACHE INTERNAL "the per-user (or common) VST 3 folder")
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND kv_vst3_dir)
  set(CMAKE_INSTALL_PREFIX "${kv_vst3_dir}" CACHE PATH "VST 3 folder the bundles are installed into" FORCE)
endif()

foreach(flavour IN ITEMS function class)
  get_target_property(module kv_module_${flavour} OUTPUT_NAME)
  if(APPLE)
    # The bundle as built and signed: Info.plist, PkgInfo and the signature
    # belong with the module.
    install(DIRECTORY ${CMAKE_BINARY_DIR}/VST3/${module}.vst3 DESTINATION . USE_SOURCE_PERMISSIONS)
  else()
    install(TARGETS kv_module_${flavour} LIBRARY DESTINATION ${module}.vst3/Contents/${kv_platform_dir})
    install(DIRECTORY ${CMAKE_BINARY_DIR}/VST3/${module}.vst3/Contents/Resources DESTINATION ${module}.vst3/Contents)
  endif()
endforeach()
