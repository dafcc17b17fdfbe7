# Build-time programs compiled from the descriptor headers, which write the
# bundle's descriptive files (moduleinfo.json, and Info.plist on macOS).
# Included by vst3/CMakeLists.txt.
#
# They run on the build machine: built by the project's compiler when it
# targets this machine or when the cross build has an emulator to run its
# programs (Wine for Windows); otherwise (the macOS cross-check on Linux)
# built by the build machine's own C++ compiler. What they write depends only
# on the descriptor, never on the platform they run on.

# kv_add_descriptor_tool(<name> <source> <KV_FLAVOUR_CLASS value>)
# Sets <name>_COMMAND to the command that runs the program and <name>_DEPENDS
# to what a rule running it must depend on (its target or its file).
function(kv_add_descriptor_tool name source class)
  get_filename_component(source ${source} ABSOLUTE)
  if(NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR)
    add_executable(${name} ${source})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${name} PRIVATE KV_FLAVOUR_CLASS=${class})
    target_link_libraries(${name} PRIVATE kv_bitexact)
    set(${name}_COMMAND ${name} PARENT_SCOPE)
    set(${name}_DEPENDS ${name} PARENT_SCOPE)
    return()
  endif()

  find_program(KV_BUILD_MACHINE_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH REQUIRED
    DOC "C++ compiler of the build machine, for build-time programs of a cross build")
  set(program ${CMAKE_CURRENT_BINARY_DIR}/build-machine/${name})
  add_custom_command(OUTPUT ${program}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/build-machine
    COMMAND ${KV_BUILD_MACHINE_CXX} -std=c++17 -I${PROJECT_SOURCE_DIR} -DKV_FLAVOUR_CLASS=${class}
      -MD -MT ${program} -MF ${program}.d -o ${program} ${source}
    DEPFILE ${program}.d
    DEPENDS ${source}
    COMMENT "Building ${name} for the build machine"
    VERBATIM)
  set(${name}_COMMAND ${program} PARENT_SCOPE)
  set(${name}_DEPENDS ${program} PARENT_SCOPE)
endfunction()
