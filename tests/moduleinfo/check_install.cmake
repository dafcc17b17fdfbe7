# Installs a build into temporary folders and checks the layout:
#   cmake -DBUILD=<build dir> -DSOURCE=<source dir> -DWORK=<folder for scratch folders>
#         -DPREFIX=<the build's CMAKE_INSTALL_PREFIX> -DPLATFORM=<x86_64-linux|aarch64-linux>
#         -DMODULES=<name;name> -DTOOLS=<bin/kvhost;...> -DDEFAULT_DIR=<the per-user VST 3 folder>
#         -P check_install.cmake
# TOOLS are the files the tools install, relative to their root: the prefix
# with --prefix, ~/.local when the bundles go to the per-user folder.
cmake_minimum_required(VERSION 3.25)

# A scratch folder of this run's own below WORK: two test runs of one build
# tree at the same time each install into theirs (a failed run leaves its
# folder for a look).
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND mktemp -d ${WORK}/run-XXXXXX OUTPUT_VARIABLE run OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "no scratch folder below ${WORK}: ${rc}")
endif()
set(WORK ${run})

# The files an install must give below the VST 3 folder, and nothing else.
set(bundles_only)
foreach(m IN LISTS MODULES)
  list(APPEND bundles_only
    ${m}.vst3/Contents/${PLATFORM}/${m}.so
    ${m}.vst3/Contents/Resources/moduleinfo.json)
endforeach()
list(SORT bundles_only)

# check_tree(<root> <what> <bundles' folder below root, "" or ending in />
#            <tools>...): root holds the bundles there, the tools, nothing else.
function(check_tree root what vst3_dir)
  list(TRANSFORM bundles_only PREPEND "${vst3_dir}" OUTPUT_VARIABLE expected)
  list(APPEND expected ${ARGN})
  list(SORT expected)
  file(GLOB_RECURSE found RELATIVE ${root} ${root}/*)
  list(SORT found)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${what}: installed\n  ${found}\nexpected\n  ${expected}")
  endif()
  foreach(m IN LISTS MODULES)
    file(READ ${root}/${vst3_dir}${m}.vst3/Contents/Resources/moduleinfo.json json)
    string(JSON name GET "${json}" Name)
    if(NOT name STREQUAL m)
      message(FATAL_ERROR "${what}: moduleinfo.json of ${m} names ${name}")
    endif()
  endforeach()
endfunction()

# --prefix P: the usual prefix layout, the bundles in P/lib/vst3 and the
# tools in P/bin and P/share.
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/usr RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install --prefix failed: ${rc}")
endif()
check_tree(${WORK}/usr "--prefix" lib/vst3/ ${TOOLS})

# Without --prefix the build's prefix is used (seen here below DESTDIR); the
# tools go to ~/.local when that is the per-user folder.
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${WORK}/dest HOME=${WORK}/home ${CMAKE_COMMAND} --install ${BUILD}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install with DESTDIR failed: ${rc}")
endif()
if(PREFIX STREQUAL DEFAULT_DIR)
  foreach(tool IN LISTS TOOLS)
    if(NOT EXISTS ${WORK}/dest${WORK}/home/.local/${tool})
      message(FATAL_ERROR "the default install has no ~/.local/${tool}")
    endif()
  endforeach()
  check_tree(${WORK}/dest${PREFIX} "the per-user folder ${PREFIX}" "")
else()
  check_tree(${WORK}/dest${PREFIX} "the build's prefix ${PREFIX}" lib/vst3/ ${TOOLS})
endif()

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
