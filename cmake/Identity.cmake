# The product's identity as the descriptor gives it (descriptor/identity.h,
# descriptor/identity_<flavour>.h), for the build and the tests: the names are
# written once, in the C++ headers, and read from there.

# kv_identity_text(<header> <constant> <out var>): the text of
# `inline constexpr char <constant>[] = "...";` in descriptor/<header>.
function(kv_identity_text header constant out)
  set(file ${PROJECT_SOURCE_DIR}/descriptor/${header})
  file(STRINGS ${file} line REGEX "char ${constant}\\[\\] = \"")
  # The line's ";" would make it a list: match up to the closing quote only.
  if(NOT line MATCHES "= \"([^\"]*)\"")
    message(FATAL_ERROR "${file}: no ${constant}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endfunction()
