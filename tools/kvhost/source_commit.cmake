# Writes OUTPUT, a header that names the commit the source comes from:
# KV_SOURCE_COMMIT (40 hex digits, or "unknown") and KV_SOURCE_CHANGED (1 when
# the checkout's tracked files differ from that commit). Run at every build
# (tools/kvhost/CMakeLists.txt); the header is rewritten only when it changes.
#
#   cmake -DSOURCE_DIR=<source> -DOUTPUT=<header> -P source_commit.cmake
#
# A git checkout answers through git; an archive made by `git archive` (the
# release's source, a clean checkout's copy) has no .git folder, and there
# archive_commit.txt holds the commit, filled in by git archive
# (.gitattributes: export-subst).
set(commit unknown)
set(changed 0)
# Only reading: git status takes no lock on the index and writes nothing.
set(ENV{GIT_OPTIONAL_LOCKS} 0)
find_program(kv_git git)
if(kv_git AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${kv_git}" -C "${SOURCE_DIR}" rev-parse --verify -q "HEAD^{commit}"
    OUTPUT_VARIABLE head RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed AND head MATCHES "^[0-9a-f]+$")
    set(commit "${head}")
    execute_process(COMMAND "${kv_git}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
      OUTPUT_VARIABLE status RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT status STREQUAL "")
      set(changed 1)
    endif()
  endif()
endif()
if(commit STREQUAL "unknown" AND EXISTS "${SOURCE_DIR}/tools/kvhost/archive_commit.txt")
  file(STRINGS "${SOURCE_DIR}/tools/kvhost/archive_commit.txt" archived LIMIT_COUNT 1)
  if(archived MATCHES "^[0-9a-f]+$")
    set(commit "${archived}")
  endif()
endif()

set(text "// Written by tools/kvhost/source_commit.cmake at build time.
#define KV_SOURCE_COMMIT \"${commit}\"
#define KV_SOURCE_CHANGED ${changed}
")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
