# The Windows side of the module build: MinGW-w64 (cmake/toolchain-mingw-w64.cmake)
# or an MSVC-style compiler (cl.exe, or clang-cl as in
# cmake/toolchain-clang-cl.cmake), for x64 or ARM64. Included by
# vst3/CMakeLists.txt after the module targets, on Windows only.
#
# Each module is a DLL named <module>.vst3 in <module>.vst3/Contents/x86_64-win
# (arm64-win for ARM64) whose module-definition file (exports/windows.def)
# exports DllMain as ordinal 1 and GetPluginFactory as ordinal 2 and nothing
# else. It may need only Windows system DLLs and the C runtime (msvcrt.dll
# from MinGW, the Universal C runtime from MSVC): the C++ code uses no C++
# runtime, and libgcc and anything else the compiler needs is linked in
# statically. tests/windows checks both on the built files.
#
# An ARM64 cross build's bundles also carry the x64 module, built by a
# MinGW-w64 build of its own below this one (windows_x64_modules.cmake;
# KV_WINDOWS_X64_MODULES): one bundle serves native Arm hosts and x64 hosts,
# emulated ones too.

# Import libraries made here from module-definition files, where the
# toolchain names them (KV_IMPORT_DEFINITIONS: the ARM64 build, for which
# Wine ships none). Each one lists the functions the modules call.
set(kv_import_libraries "")
foreach(definitions IN LISTS KV_IMPORT_DEFINITIONS)
  get_filename_component(name ${definitions} NAME_WE)
  set(library ${CMAKE_BINARY_DIR}/import-libraries/${name}.lib)
  add_custom_command(OUTPUT ${library}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/import-libraries
    COMMAND ${KV_LLVM_DLLTOOL} -m ${KV_DLLTOOL_MACHINE} -d ${definitions} -l ${library}
    DEPENDS ${definitions}
    COMMENT "Making the import library ${name}.lib"
    VERBATIM)
  list(APPEND kv_import_libraries ${library})
endforeach()
if(kv_import_libraries)
  add_custom_target(kv_import_libraries DEPENDS ${kv_import_libraries})
  set_target_properties(kv_import_libraries PROPERTIES KV_FILES "${kv_import_libraries}")
endif()

# kv_windows_module_link(<target>): the link settings of a module DLL.
function(kv_windows_module_link target)
  if(MINGW)
    # The linker would write the time of the link into the PE header and the
    # export directory; without it two builds of the same source give the
    # same bytes.
    target_link_options(${target} PRIVATE -static -static-libgcc -Wl,--no-insert-timestamp)
  elseif(MSVC)
    # The module has no static constructors and no thread-local storage
    # (tests/windows checks), so it needs none of the C runtime's start-up:
    # the loader calls DllMain itself. /Brepro writes a hash of the image
    # where the time of the link would go; no manifest; the import library a
    # DLL with exports brings goes into the build folder, not the bundle.
    target_link_options(${target} PRIVATE /ENTRY:DllMain /Brepro /MANIFEST:NO
                        /IMPLIB:${CMAKE_CURRENT_BINARY_DIR}/${target}.lib)
    target_sources(${target} PRIVATE ${KV_MSVC_STAND_IN_SOURCES})
    if(TARGET kv_import_libraries)
      get_target_property(libraries kv_import_libraries KV_FILES)
      target_link_libraries(${target} PRIVATE ${libraries})
      add_dependencies(${target} kv_import_libraries)
    endif()
  endif()
endfunction()

# The DLL in the bundle is stripped after the link: a host needs only its
# export table, and the symbol table would treble its size. The tests under
# Wine load that file, the one that ships; the unstripped link stays beside
# the build's objects as <module>.vst3.unstripped, for a debugger and for the
# DLL checks that look at which routines went in. strip writes a time stamp
# into the PE header, the current time unless SOURCE_DATE_EPOCH says
# otherwise: 0, as the link wrote it. (An MSVC-style link writes no symbol
# table to strip.)
foreach(flavour IN ITEMS function class)
  kv_windows_module_link(kv_module_${flavour})
  if(MINGW)
    add_custom_command(TARGET kv_module_${flavour} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kv_module_${flavour}>
              ${CMAKE_CURRENT_BINARY_DIR}/$<TARGET_FILE_NAME:kv_module_${flavour}>.unstripped
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_STRIP} --strip-all $<TARGET_FILE:kv_module_${flavour}>
      VERBATIM)
  endif()
endforeach()

# Programs this build runs under Wine share one prefix in the build tree;
# creating it first keeps its one-time set-up out of the build steps and
# tests that run Windows programs.
if(CMAKE_CROSSCOMPILING AND KV_WINE)
  set(stamp ${CMAKE_BINARY_DIR}/wine-prefix.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    # A 64-bit-only Wine reports, while it sets the prefix up, that it has no
    # 32-bit rundll32.exe (status c0000135); nothing here needs one, so that
    # line is dropped and everything else it says is passed on.
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${KV_WINE_PREFIX} WINEDEBUG=-all
            sh -c [=[out=$("$1" wineboot.exe --init 2>&1); s=$?; printf '%s\n' "$out" | grep -v -e 'rundll32.exe.*c0000135' -e '^$' >&2; exit $s]=]
            sh ${KV_WINE}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    COMMENT "Creating the Wine prefix ${KV_WINE_PREFIX}"
    VERBATIM)
  add_custom_target(kv_wine_prefix DEPENDS ${stamp})
  foreach(flavour IN ITEMS function class)
    if(TARGET kv_moduleinfo_${flavour})
      add_dependencies(kv_moduleinfo_${flavour} kv_wine_prefix)
    endif()
  endforeach()
endif()

option(KV_WINDOWS_X64_MODULES "An ARM64 build's bundles also get the x64 modules, from a MinGW-w64 build of their own"
       ${CMAKE_HOST_UNIX})
if(kv_platform_dir STREQUAL "arm64-win" AND KV_WINDOWS_X64_MODULES)
  include(windows_x64_modules.cmake)
endif()
