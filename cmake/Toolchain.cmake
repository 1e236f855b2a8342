# Compiler launcher, linker and sanitizer settings shared by every target.
if(NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(KRUX_CCACHE ccache)
  if(KRUX_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${KRUX_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${KRUX_CCACHE})
  endif()
endif()

find_program(KRUX_MOLD mold)
if(KRUX_MOLD)
  add_link_options(-fuse-ld=mold)
  set(KRUX_LINKER_IS_MOLD ON)
endif()

add_link_options(LINKER:--as-needed)
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# The test command builds with this on, so a new warning fails it; a player's build with a
# newer compiler is not stopped by a warning that compiler adds.
option(KRUX_WERROR "Treat compiler warnings as errors" OFF)
if(KRUX_WERROR)
  add_compile_options(-Werror)
endif()
# Sized operator delete as g++ has it by default (clang 14 leaves it off): the port's sized
# operators are then the ones called, and tests may call them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-fsized-deallocation)
endif()
# Game logic must replay the same from the same seed: no fused multiply-adds.
add_compile_options(-ffp-contract=off)
# Each function in a section of its own, so that the dropped-function check's link can tell
# which functions the game never reaches (tools/dropped-functions).
add_compile_options(-ffunction-sections)

# clang's static ThreadSanitizer runtime brings an operator new and delete of its own (its C++
# part) that clash with ours at link time, and its shared runtime starts after our static
# initialisers have already allocated. So the runtime goes in without its C++ part, linked
# whole, exporting the interface its .syms file lists (as clang itself does).
function(krux_clang_tsan_link)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} --print-runtime-dir
                  OUTPUT_VARIABLE runtime_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(runtime ${runtime_dir}/libclang_rt.tsan-x86_64.a)
  if(NOT EXISTS ${runtime} OR NOT EXISTS ${runtime}.syms)
    message(FATAL_ERROR "ThreadSanitizer runtime not found: ${runtime}")
  endif()
  add_link_options(-fsanitize=thread -fno-sanitize-link-runtime
                   LINKER:--whole-archive ${runtime} LINKER:--no-whole-archive
                   LINKER:--dynamic-list=${runtime}.syms -lpthread -ldl -lrt -lm)
endfunction()

string(TOLOWER "${KRUX_SANITIZE}" KRUX_SANITIZE_KIND)
if(KRUX_SANITIZE_KIND STREQUAL "thread")
  # ThreadSanitizer. The port's global operator new and delete (port/runtime) stay ours: they
  # take their blocks from calloc and free, which TSan intercepts, so it sees every access.
  # g++ links the shared libtsan, whose operators ours override; clang's static runtime defines
  # them too, so there the runtime goes in without its C++ part (krux_clang_tsan_link).
  add_compile_options(-O1 -g1 -fsanitize=thread -fno-omit-frame-pointer)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    krux_clang_tsan_link()
  else()
    add_link_options(-fsanitize=thread)
  endif()
elseif(KRUX_SANITIZE)
  add_compile_options(-O1 -g1 -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

if(KRUX_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
