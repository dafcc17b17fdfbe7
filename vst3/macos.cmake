# The macOS side of the bundle: Contents/Info.plist and Contents/PkgInfo,
# written from the descriptor by tools/infoplist, and an ad hoc signature of
# the whole bundle where codesign exists (on a Mac). Included by
# vst3/CMakeLists.txt after the module targets, on macOS only; appends its
# files to kv_bundle_files_<flavour> (or, in the cross build, makes the
# module depend on them).
#
# On Linux the `macos` preset cross-builds and checks this (tests/macos);
# there is no codesign there.

find_program(KV_CODESIGN codesign)

# kv_add_macos_bundle_files(<flavour> <KV_FLAVOUR_CLASS value>)
function(kv_add_macos_bundle_files flavour class)
  set(generator kv_info_plist_${flavour})
  kv_add_descriptor_tool(${generator} ${PROJECT_SOURCE_DIR}/tools/infoplist/info_plist.cpp ${class})

  get_target_property(module kv_module_${flavour} OUTPUT_NAME)
  set(bundle ${CMAKE_BINARY_DIR}/VST3/${module}.vst3)
  set(plist ${bundle}/Contents/Info.plist)
  set(pkginfo ${bundle}/Contents/PkgInfo)
  add_custom_command(OUTPUT ${plist} ${pkginfo}
    COMMAND ${${generator}_COMMAND} ${CMAKE_OSX_DEPLOYMENT_TARGET} ${plist} ${pkginfo}
    DEPENDS ${${generator}_DEPENDS}
    COMMENT "Writing Info.plist and PkgInfo of the ${flavour} flavour"
    VERBATIM)
  set(files ${kv_bundle_files_${flavour}} ${plist} ${pkginfo})
  if(KV_CODESIGN)
    # The signature seals the module and every other file of the bundle, so
    # it comes last. Signing rewrites the module, which would make the files
    # that depend on it look stale: they are touched after it.
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${module}.signed)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${KV_CODESIGN} --force --sign - --timestamp=none ${bundle}
      COMMAND ${CMAKE_COMMAND} -E touch_nocreate ${files}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS kv_module_${flavour} ${files}
      COMMENT "Signing ${module}.vst3 (ad hoc)"
      VERBATIM)
    list(APPEND files ${stamp})
  else()
    # The cross build on Linux: the linker's ad hoc signature of the arm64
    # code is the one that ships. The toolchain's linker wrapper gives it the
    # identifier of Info.plist, as codesign would, so Info.plist is written
    # before the module is linked (and relinks it when it changes).
    add_custom_target(kv_bundle_plist_${flavour} DEPENDS ${plist} ${pkginfo})
    add_dependencies(kv_module_${flavour} kv_bundle_plist_${flavour})
    set_property(TARGET kv_module_${flavour} APPEND PROPERTY LINK_DEPENDS ${plist})
    set_property(TARGET kv_module_${flavour} PROPERTY
      RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env KV_CODESIGN_INFO_PLIST=${plist}")
    list(REMOVE_ITEM files ${plist} ${pkginfo})
  endif()
  set(kv_bundle_files_${flavour} ${files} PARENT_SCOPE)
endfunction()

kv_add_macos_bundle_files(function 0)
kv_add_macos_bundle_files(class 1)
