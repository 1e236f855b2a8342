# Lists the dynamic symbols krux defines itself (SDL's are imported, not defined).
cmake_policy(SET CMP0057 NEW) # if(... IN_LIST ...) in script mode
execute_process(COMMAND nm -D --defined-only ${KRUX} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${KRUX}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
# A sanitizer runtime linked statically (clang's) exports each function it intercepts twice:
# as __interceptor_<name> and as <name>. Both belong to the runtime.
set(intercepted)
foreach(l IN LISTS lines)
  if(l MATCHES " __interceptor_([A-Za-z0-9_]+)$")
    list(APPEND intercepted ${CMAKE_MATCH_1})
  endif()
endforeach()
set(names)
foreach(l IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" n "${l}")
  if(n MATCHES "^__interceptor_" OR n IN_LIST intercepted)
    continue()
  endif()
  # Sanitizer runtimes and the C runtime add their own entry points; so do the C++ runtime's
  # interposed allocation operators and copy-relocated type information. Keep ours.
  if(n MATCHES "^_Z(nw|na|dl|da|T[IVS]St)")
    continue()
  endif()
  # Library data copied into the executable (versioned names such as stdout@GLIBC_2.2.5, and
  # GLEW's entry-point variables) and standard library code instantiated here that libstdc++
  # also exports.
  if(n MATCHES "@" OR n MATCHES "^(__glew|_ZN?K?St)")
    continue()
  endif()
  if(n MATCHES "^(__asan|__ubsan|__sanitizer|__lsan|__tsan|__sancov|_init$|_fini$|_IO_stdin_used|__data_start|data_start|_edata|_end|__bss_start|__libc|__dso_handle|_start)")
    continue()
  endif()
  list(APPEND names ${n})
endforeach()
list(SORT names)
set(expected RtlEnterCriticalSection RtlInitializeCriticalSection RtlLeaveCriticalSection
    _aligned_free _aligned_malloc _aligned_realloc)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "krux exports [${names}], expected [${expected}]")
endif()
