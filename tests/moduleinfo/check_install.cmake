# Installs a build into temporary folders and checks the layout:
#   cmake -DBUILD=<build dir> -DSOURCE=<source dir> -DWORK=<scratch dir>
#         -DPREFIX=<the build's CMAKE_INSTALL_PREFIX> -DPLATFORM=<x86_64-linux|aarch64-linux>
#         -DMODULES=<name;name> -DTOOLS=<bin/kvhost;...> -DDEFAULT_DIR=<the per-user VST 3 folder>
#         -P check_install.cmake
# TOOLS are the files the tools install, relative to their root: PREFIX/..
# with --prefix, ~/.local when the bundles go to the per-user folder.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# The files an install must give below the VST 3 folder, and nothing else.
set(expected)
foreach(m IN LISTS MODULES)
  list(APPEND expected
    ${m}.vst3/Contents/${PLATFORM}/${m}.so
    ${m}.vst3/Contents/Resources/moduleinfo.json)
endforeach()
list(SORT expected)
set(bundles_only ${expected})
list(APPEND expected ${TOOLS})
list(SORT expected)

function(check_tree root what)
  file(GLOB_RECURSE found RELATIVE ${root} ${root}/*)
  list(SORT found)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${what}: installed\n  ${found}\nexpected\n  ${expected}")
  endif()
  foreach(m IN LISTS MODULES)
    file(READ ${root}/${m}.vst3/Contents/Resources/moduleinfo.json json)
    string(JSON name GET "${json}" Name)
    if(NOT name STREQUAL m)
      message(FATAL_ERROR "${what}: moduleinfo.json of ${m} names ${name}")
    endif()
  endforeach()
endfunction()

# --prefix puts the bundles straight into that folder.
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/vst3 RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install --prefix failed: ${rc}")
endif()
check_tree(${WORK}/vst3 "--prefix")

# Without --prefix the build's prefix is used (seen here below DESTDIR); the
# tools go to ~/.local when that is the per-user folder.
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${WORK}/dest HOME=${WORK}/home ${CMAKE_COMMAND} --install ${BUILD}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install with DESTDIR failed: ${rc}")
endif()
if(PREFIX STREQUAL DEFAULT_DIR)
  set(expected ${bundles_only})
  foreach(tool IN LISTS TOOLS)
    if(NOT EXISTS ${WORK}/dest${WORK}/home/.local/${tool})
      message(FATAL_ERROR "the default install has no ~/.local/${tool}")
    endif()
  endforeach()
endif()
check_tree(${WORK}/dest${PREFIX} "the build's prefix ${PREFIX}")

# A fresh configure puts that prefix at the per-user VST 3 folder.
execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${WORK}/home
                        ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/configure -DKV_BUILD_TOOLS=OFF
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring ${SOURCE} failed: ${rc}")
endif()
file(STRINGS ${WORK}/configure/CMakeCache.txt line REGEX "^CMAKE_INSTALL_PREFIX:")
if(NOT line STREQUAL "CMAKE_INSTALL_PREFIX:PATH=${WORK}/home/.vst3")
  message(FATAL_ERROR "default install prefix: ${line}, expected ${WORK}/home/.vst3")
endif()

file(REMOVE_RECURSE ${WORK})
message(STATUS "install layout ok")
