# moduleinfo.json in each bundle: Contents/Resources/moduleinfo.json, written
# after every link of the module by a small program compiled from the same
# descriptor headers as the module (tools/moduleinfo). Included by
# vst3/CMakeLists.txt after the module targets.

# kv_add_moduleinfo(<flavour> <KV_FLAVOUR_CLASS value>)
function(kv_add_moduleinfo flavour class)
  set(generator kv_moduleinfo_${flavour})
  add_executable(${generator} ${PROJECT_SOURCE_DIR}/tools/moduleinfo/moduleinfo.cpp)
  target_include_directories(${generator} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${generator} PRIVATE KV_FLAVOUR_CLASS=${class})
  target_link_libraries(${generator} PRIVATE kv_bitexact)

  get_target_property(emulator ${generator} CROSSCOMPILING_EMULATOR)
  if(CMAKE_CROSSCOMPILING AND NOT emulator)
    message(STATUS "moduleinfo.json for ${flavour}: not written (cross-compiling without an emulator to run the generator)")
    return()
  endif()
  add_dependencies(kv_module_${flavour} ${generator})
  add_custom_command(TARGET kv_module_${flavour} POST_BUILD
    COMMAND ${generator} $<TARGET_FILE_DIR:kv_module_${flavour}>/../Resources/moduleinfo.json
    COMMENT "Writing moduleinfo.json of the ${flavour} flavour"
    VERBATIM)
endfunction()

kv_add_moduleinfo(function 0)
kv_add_moduleinfo(class 1)
