# What every module check looks for the same way, whatever the platform:
#   kv_fused_multiply_add_regex   a fused multiply-add in a disassembly
#                                 (x86's vfmadd…, AArch64's fmadd, fmsub,
#                                 fnmadd, fnmsub, fmla, fmls)
#   kv_check_no_crt_startup(failures OBJDUMP NM OBJECT)
#                                 appends to the list `failures` each section
#                                 and symbol of the module's object file that
#                                 needs the C runtime's start-up

set(kv_fused_multiply_add_regex "[ \t](v?fn?m(add|sub)[a-z0-9]*|fml[as])[ \t][^\n]*")

# Static constructors (.ctors, .init_array, MSVC's .CRT$XC* and .CRT$XI*),
# thread-local data (.tls, and TLS callbacks in .CRT$XL*) and what code with
# them calls: exit-time destructors, thread-safe statics, TLS access.
function(kv_check_no_crt_startup kv_failures_var objdump nm object)
  set(found ${${kv_failures_var}})
  execute_process(COMMAND ${objdump} -h ${object} OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump -h ${object} failed")
  endif()
  string(REGEX MATCHALL "\n *[0-9]+ (\\.ctors|\\.dtors|\\.init_array|\\.fini_array|\\.tls|\\.CRT\\$X[CIL])[^ \n]*" startup "${sections}")
  foreach(entry IN LISTS startup)
    string(REGEX REPLACE "^[\n ]*[0-9]+ " "" name "${entry}")
    list(APPEND found "section ${name} in the module's code needs the C runtime's start-up")
  endforeach()
  execute_process(COMMAND ${nm} -u ${object} OUTPUT_VARIABLE undefined RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm -u ${object} failed")
  endif()
  string(REGEX MATCHALL "U (__imp_)?(atexit|_onexit|__cxa_atexit|__dso_handle|_tls_index|_Init_thread_[a-z]+|__emutls_[a-z_]+)\n" startup "${undefined}")
  foreach(entry IN LISTS startup)
    string(REGEX REPLACE "^U |\n$" "" name "${entry}")
    list(APPEND found "the module's code uses ${name}, which needs the C runtime's start-up")
  endforeach()
  set(${kv_failures_var} ${found} PARENT_SCOPE)
endfunction()
