# moduleinfo.json in each bundle: Contents/Resources/moduleinfo.json, written
# by a small program compiled from the same descriptor headers as the module
# (tools/moduleinfo). The file depends on the program and on the module, so
# an incremental build rewrites it when either changes. Included by
# vst3/CMakeLists.txt after the module targets; appends the file to
# kv_bundle_files_<flavour>.

# kv_add_moduleinfo(<flavour> <KV_FLAVOUR_CLASS value>)
function(kv_add_moduleinfo flavour class)
  set(generator kv_moduleinfo_${flavour})
  kv_add_descriptor_tool(${generator} ${PROJECT_SOURCE_DIR}/tools/moduleinfo/moduleinfo.cpp ${class})

  get_target_property(module kv_module_${flavour} OUTPUT_NAME)
  set(json ${CMAKE_BINARY_DIR}/VST3/${module}.vst3/Contents/Resources/moduleinfo.json)
  add_custom_command(OUTPUT ${json}
    COMMAND ${${generator}_COMMAND} ${json}
    DEPENDS ${${generator}_DEPENDS} kv_module_${flavour}
    COMMENT "Writing moduleinfo.json of the ${flavour} flavour"
    VERBATIM)
  set(kv_bundle_files_${flavour} ${kv_bundle_files_${flavour}} ${json} PARENT_SCOPE)
endfunction()

kv_add_moduleinfo(function 0)
kv_add_moduleinfo(class 1)
