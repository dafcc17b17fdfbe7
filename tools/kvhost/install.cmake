# Installation of kvhost beside the bundles, with a manual page made from
# its --help by help2man where that is found (its EXAMPLES from kvhost.h2m;
# its version the release's alone, so that the page names no commit). The place is chosen when
# installing, so that `cmake --install --prefix DIR` is followed: with the
# bundles in the default VST 3 folder, kvhost goes to ~/.local/bin and its
# page to ~/.local/share/man/man1; with --prefix DIR (the bundles then go to
# DIR/lib/vst3), to DIR/bin and DIR/share/man/man1. Included by
# tools/kvhost/CMakeLists.txt.

find_program(KV_HELP2MAN help2man)
set(kv_man_page "")
if(KV_HELP2MAN)
  set(kv_man_page ${CMAKE_CURRENT_BINARY_DIR}/kvhost.1)
  # help2man runs the program through the shell: named from its own folder,
  # a build path with a space in it does not split the command.
  add_custom_command(OUTPUT ${kv_man_page}
    COMMAND ${KV_HELP2MAN} --no-info --section 1 --version-string ${PROJECT_VERSION} --name "a command-line VST 3 host that renders and inspects plug-in bundles"
            --include ${CMAKE_CURRENT_SOURCE_DIR}/kvhost.h2m --output ${kv_man_page} ./$<TARGET_FILE_NAME:kvhost>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:kvhost>
    DEPENDS kvhost ${CMAKE_CURRENT_SOURCE_DIR}/kvhost.h2m
    COMMENT "Manual page kvhost.1 from kvhost --help"
    VERBATIM)
  add_custom_target(kvhost_man ALL DEPENDS ${kv_man_page})
else()
  message(STATUS "help2man not found (Debian: help2man): kvhost is installed without a manual page (kvhost --help has the same text)")
endif()

install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"${KV_DEFAULT_VST3_DIR}\" AND DEFINED ENV{HOME})
    set(kv_tool_root \"\$ENV{HOME}/.local\")
  else()
    set(kv_tool_root \"\${CMAKE_INSTALL_PREFIX}\")
  endif()
  file(INSTALL DESTINATION \"\${kv_tool_root}/bin\" TYPE PROGRAM FILES \"$<TARGET_FILE:kvhost>\")
  if(NOT \"${kv_man_page}\" STREQUAL \"\")
    file(INSTALL DESTINATION \"\${kv_tool_root}/share/man/man1\" TYPE FILE FILES \"${kv_man_page}\")
  endif()
")
